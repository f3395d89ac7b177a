#pragma once

// What the shared parts of the platform (the window shell, the program) ask of the desktop they
// run on. Each system's folder gives all of it: x11/ on Linux, win32/ on Windows; CMake builds
// the one of the target system.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "main/app/app.hpp"
#include "main/app/clipboard.hpp"
#include "main/app/interface_queue.hpp"
#include "main/app/usage.hpp"
#include "main/screen/screen_capture.hpp"
#include "main/settings/settings.hpp"

struct GLFWwindow;

namespace glimtra {

// The program's arguments as UTF-8 (Windows hands main() its ANSI code page instead). On Windows
// the program opens no console of its own; its standard output and error then reach the console
// that started it, if one did and they were not redirected.
std::vector<std::string> process_arguments(int argc, char** argv);

// Called first, before any other thread starts.
void prepare_process_for_desktop();

// Once the window exists, before its first frame.
void prepare_window_for_desktop(GLFWwindow* window);

// The system clipboard as the program uses it: pictures and text for the App, and what the
// shell's paste key and text fields ask. Interface thread only.
class DesktopClipboard : public Clipboard {
public:
    // Whether another program offers a picture, or the clipboard holds text; both answer within
    // a short wait, whatever the clipboard's owner does.
    virtual bool offers_image() = 0;
    virtual bool offers_text() = 0;
    // The clipboard's text as UTF-8; empty when there is none or its owner does not answer.
    virtual std::string get_text() = 0;
    // At exit: the text the program put on the clipboard stays there after it ends, as far as the
    // desktop lets it. `serve` runs the window's events meanwhile; waits at most `deadline`.
    virtual void keep_text_after_exit(const std::function<void()>& serve, std::chrono::milliseconds deadline) = 0;
};
std::shared_ptr<DesktopClipboard> make_desktop_clipboard();

// Capture of screen regions: the keys, the overlay and reads of the screen, reporting to the
// interface thread through `queue`. The program's own `window` is never in a read.
std::unique_ptr<ScreenCapture> make_desktop_screen_capture(GLFWwindow* window, std::shared_ptr<InterfaceQueue> queue);

// Follows the desktop's scale where GLFW reads it only at start, posting `changed` (pixels per
// point) to the interface thread; where GLFW reports the change itself this watches nothing.
class ScaleWatch {
public:
    virtual ~ScaleWatch() = default;
};
std::unique_ptr<ScaleWatch> watch_desktop_scale(std::shared_ptr<InterfaceQueue> queue,
                                                std::function<void(float scale)> changed);

// While it lives, the end of the desktop session (or the process asked to end) ends the window's
// loop, so that the settings are saved as after a normal close.
class SessionWatch {
public:
    virtual ~SessionWatch() = default;
    virtual bool end_requested() const = 0;
    // After every frame: the settings that an abrupt end of the session would still save.
    virtual void publish_settings(const Settings& settings) = 0;
};
std::unique_ptr<SessionWatch> watch_session_end(GLFWwindow* window, const App& app,
                                                std::shared_ptr<InterfaceQueue> queue);

// The diagonal resize cursor over the window until the next cursor change: GLFW 3.3 has none,
// and the toolkit's backend shows the arrow instead.
class ResizeCursor {
public:
    virtual ~ResizeCursor() = default;
    virtual void show() = 0;
};
std::unique_ptr<ResizeCursor> make_resize_cursor(GLFWwindow* window);

// Moves and resizes that the desktop carries out itself.
enum class DragKind { Move, ResizeBottomRight };
// Starts one from `press` (the screen pixel where the left button went down); false when the
// desktop offers none, and the shell moves the window itself.
bool start_desktop_drag(GLFWwindow* window, DragKind kind, std::pair<int, int> press);
// While the desktop's drag runs, it may keep the button's release from us: whether it is held.
bool left_button_held(GLFWwindow* window);

// Brings a minimized window back without taking the keyboard focus from the program that has it;
// nothing when the window shows.
void show_without_focus(GLFWwindow* window);

// The one running copy of the program per user and settings folder, found by its name
// (running_copy_name): while this lives, the commands of later starts come to the interface thread.
class RunningCopy {
public:
    virtual ~RunningCopy() = default;
};
// Makes this process the running copy of `name`; `received` gets each later start's command on the
// interface thread (posted through `queue`). Null when another process is the running copy; an
// error when the desktop offers no private place for the channel (the program then runs alone).
PlatformResult<std::unique_ptr<RunningCopy>> claim_running_copy(const std::string& name,
                                                                std::shared_ptr<InterfaceQueue> queue,
                                                                std::function<void(LaunchCommand)> received);

enum class HandOff {
    Taken,    // the running copy has the command
    NoCopy,   // no copy listens (none runs, or it is still starting or just ended)
    Refused,  // something answered that is not a running copy of this user
};
// Gives `command` to the running copy of `name`, waiting at most `patience` for its answer. On a
// desktop that lets only the foreground program give the focus away, the running copy is allowed
// to take it.
HandOff hand_to_running_copy(const std::string& name, LaunchCommand command, std::chrono::milliseconds patience);

}  // namespace glimtra
