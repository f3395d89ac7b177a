#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/app/clipboard.hpp"
#include "main/app/conversation.hpp"
#include "main/app/follow.hpp"
#include "main/app/status.hpp"
#include "main/app/window_shell.hpp"
#include "main/screen/picture_part.hpp"
#include "main/screen/screen_capture.hpp"
#include "main/screen/screen_region.hpp"
#include "main/settings/daily_usage.hpp"
#include "main/settings/settings.hpp"
#include "main/text/locale.hpp"

namespace glimtra {

struct AppJobs;  // main/app/jobs.hpp

enum class Mode { Screen, Reply };

// Alpha of the main panel's background for a BackgroundOpacity: 0.93 gives 237, 0.1 gives 25.
constexpr std::uint8_t panel_background_alpha(float opacity) {
    const float alpha = opacity * 255.0f;
    if (!(alpha > 0.0f)) return 0;
    if (alpha >= 255.0f) return 255;
    return static_cast<std::uint8_t>(alpha);
}

constexpr std::string_view mode_name(Mode mode) { return mode == Mode::Screen ? "screen" : "reply"; }

// The paste request that the paste-key hook leaves for the next frame.
struct PasteSignal {
    bool paste_requested = false;
    // The message box had the keyboard focus in the frame last drawn: there Ctrl + V pastes the
    // clipboard's text when it offers some, though it offers a picture too.
    bool text_field_focused = false;
    RepaintHandle repaint;  // empty until the App exists
};

// The one object that owns the running program's state.
struct App {
    App();
    ~App();

    std::unique_ptr<Texture> preview_texture;
    Settings settings;
    std::string reply_input;
    std::string reply_translation;
    std::string recognized_text;
    std::string screen_translation;
    Status status{"Ready", {}};
    std::optional<std::vector<std::string>> status_note;
    std::optional<std::filesystem::path> smoke_image_path;
    LocaleTable locale_table;
    std::shared_ptr<PasteSignal> paste_signal;
    std::uint64_t reply_request_counter = 0;
    std::unique_ptr<Clipboard> clipboard;
    bool screenshot_requested = false;
    Mode mode = Mode::Screen;
    bool settings_panel_open = false;

    // The last pasted or captured picture, kept until the next one so that a part of it can be
    // read; absent for a picture too large to hold. `picture_part` is the part read last.
    std::shared_ptr<const ScreenImage> picture;
    std::optional<PicturePart> picture_part;
    // Whether the recognized-text box had the keyboard focus in the last frame: Ctrl + Enter
    // there translates the corrected text instead of the reply.
    bool recognized_text_focused = false;
    // The user corrected the recognized text since it was read or last translated.
    bool recognized_text_edited = false;

    // How this App reaches the platform. The jobs (the services they use, the job in flight) sit
    // behind a pointer so that the interface, which only asks busy(), sees none of their types.
    std::unique_ptr<AppJobs> jobs;
    std::function<std::unique_ptr<Clipboard>()> make_clipboard;
    RepaintHandle repaint;
    std::vector<std::string> process_args;
    // A smoke run whose screenshot could not be written says so here, in the system's words.
    std::function<void(std::string)> report_smoke_failure;

    // Region capture by hotkey; absent where the platform offers none.
    std::unique_ptr<ScreenCapture> screen_capture;
    std::optional<ScreenRegion> last_region;
    FollowState follow;

    // What was translated in this run, never written anywhere.
    Conversation conversation;
    // Characters sent to the service today; stored through `store_daily_usage` where one is set.
    DailyUsage daily_usage;
    std::function<void(const DailyUsage&)> store_daily_usage;
    std::vector<std::string> taken_hotkeys;  // as last reported

    bool busy() const;  // a job is in flight
    // A job is in flight that the user waits for: the spinner turns and frames keep coming. A
    // reading of the followed chat runs quietly.
    bool shows_progress() const;
    bool workers_running() const;  // also a job given up on whose worker has not ended yet
};

// The interface texts in the language the user chose.
const LocaleTexts& interface_texts(const App& app);

// The status becomes `key` without arguments, and the fallback note goes away.
void set_status(App& app, std::string key);
// Key and arguments are replaced together; the note stays.
void set_status(App& app, const Failure& failure);

// After the user picked another source or target language for the current mode: the texts that
// no longer match are emptied (a reply still on its way becomes stale) and the status is "Ready".
void change_languages(App& app, bool source_changed);

// The longest message, in characters, that the message box takes: the longest that common chats
// accept (Discord's limit), a few requests to the translation service.
inline constexpr std::size_t MAX_MESSAGE_CHARS = 2000;
// Typing or a paste did not fit in the message box: "TextCut" with the limit.
void report_message_cut(App& app);

// Exchanges the current mode's source and target languages, as choosing them in the menus would.
// "Busy" while a job runs; equal languages change nothing.
void swap_languages(App& app);

// Starts a reply job for the typed text: "Busy" while a job runs, "EmptyInput" for blank text.
// With `copy_when_done`, the translation goes to the clipboard when it arrives.
void request_reply_translation(App& app, bool copy_when_done = false);
// The same for the recognized text as the user corrected it, with the screen mode's languages;
// its translation replaces the screen translation.
void request_recognized_text_translation(App& app, bool copy_when_done = false);

// Gives up on the job in flight: the window is free at once, a screen job is asked to stop reading
// (cancel_reading), and whatever the worker still brings back is thrown away, as a reply that
// arrives after its message changed. The status becomes "Cancelled". Nothing happens without a job.
void cancel_job(App& app);

// Puts `text` on the clipboard, on one line when the settings ask for it: "NoCopy", "Copied",
// "CopyTooLong" or "ClipboardBusy".
void copy_translation(App& app, const std::string& text);

// The paste action: reads the clipboard picture and has it decoded on a worker (busy meanwhile).
void take_clipboard_image(App& app, WindowShell& shell);
// Once the pasted picture is decoded: makes the preview and starts a screen job. Every frame.
void take_clipboard_image_decoded(App& app, WindowShell& shell);
// What a paste does once it has a picture: size checks, preview, screen mode, "Reading", the job.
// `preview` comes ready-made with a picture too large to hold (then `image` has no pixels).
void take_screen_image(App& app, WindowShell& shell, ScreenImage image,
                       std::optional<ScreenImage> preview = std::nullopt);

// Reads only an area of the kept picture, given in fractions of its width and height, as a new
// screen job; the picture stays for further parts. Ignored while busy, as a paste is.
void read_picture_part(App& app, float left, float top, float right, float bottom);

// A capture hotkey: a region of the screen goes the way of a pasted picture. Ignored while busy.
void capture_screen(App& app, WindowShell& shell, CaptureRequest request);
// Says which capture hotkeys another program holds, whenever that changes; once they are all ours
// again, their message gives way to "Ready". Every frame.
void report_taken_hotkeys(App& app);

// Draws the interface from the App; the frame cycle calls it after its own steps.
class FrameDrawer {
public:
    virtual ~FrameDrawer() = default;
    virtual void draw_status_bar(App& app, bool busy, const LocaleTexts& texts) = 0;
    virtual void draw_main_panel(App& app, WindowShell& shell, bool busy, const LocaleTexts& texts) = 0;
};

// One frame.
void update(App& app, WindowShell& shell, FrameDrawer& drawer, const FrameInput& input);
// At the start of a normal run: the mode and the unsent reply that the last run left.
void restore_last_session(App& app);
// After the last frame: saves the settings, the mode and the unsent reply unless "--ui-smoke" is
// among the arguments.
void on_exit(App& app);

}  // namespace glimtra
