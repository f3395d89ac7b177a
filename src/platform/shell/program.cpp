#include "platform/shell/program.hpp"

#include <chrono>
#include <iostream>
#include <memory>
#include <thread>
#include <variant>

#include "main/app/interface_queue.hpp"
#include "main/app/jobs.hpp"
#include "main/app/startup.hpp"
#include "main/app/usage.hpp"
#include "main/settings/daily_usage.hpp"
#include "main/settings/last_region.hpp"
#include "main/settings/settings.hpp"
#include "main/settings/small_file.hpp"
#include "platform/desktop.hpp"
#include "platform/http/curl_http.hpp"
#include "platform/recognition/tesseract_ocr.hpp"
#include "platform/shell/commanded_capture.hpp"
#include "platform/shell/glfw_shell.hpp"
#include "view/view.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace glimtra {
namespace {

class ImGuiDrawer final : public FrameDrawer {
public:
    void draw_status_bar(App& app, bool busy, const LocaleTexts& texts) override {
        view::draw_status_bar(app, busy, texts);
    }
    void draw_main_panel(App& app, WindowShell& shell, bool busy, const LocaleTexts& texts) override {
        view::draw_main_panel(app, shell, busy, texts);
    }
};

// The App's clipboard component: the program's one system clipboard, shared with the paste key
// and the text fields.
class SharedClipboard final : public Clipboard {
public:
    explicit SharedClipboard(std::shared_ptr<DesktopClipboard> clipboard) : clipboard_(std::move(clipboard)) {}
    PlatformResult<ClipboardImage> get_image() override { return clipboard_->get_image(); }
    PlatformResult<ClipboardPicture> take_image() override { return clipboard_->take_image(); }
    PlatformResult<> set_text(const std::string& text) override { return clipboard_->set_text(text); }

private:
    std::shared_ptr<DesktopClipboard> clipboard_;
};

// Ctrl + V with a picture on the clipboard asks the next frame for a paste and is swallowed;
// anything else goes on to the interface, so text still pastes into a text field. In the message
// box, text on the clipboard wins over a picture offered with it (office programs and browsers
// offer both for a text selection).
KeyFilter paste_key_hook(std::shared_ptr<PasteSignal> signal, std::shared_ptr<DesktopClipboard> clipboard) {
    return [signal, clipboard](GLFWwindow* /*window*/, int key, int action, int mods) {
        if (key != GLFW_KEY_V || action != GLFW_PRESS || (mods & GLFW_MOD_CONTROL) == 0) return false;
        if (signal->text_field_focused && clipboard->offers_text()) return false;
        if (!clipboard->offers_image()) return false;
        signal->paste_requested = true;
        if (signal->repaint) signal->repaint();
        return true;
    };
}

// How long a start keeps trying to reach a running copy that holds the name but does not answer
// yet (it may be starting, or ending).
constexpr auto HAND_OFF_PATIENCE = std::chrono::seconds(10);

// What later starts ask of this copy, once its window is up.
struct CommandTarget {
    GLFWwindow* window = nullptr;
    std::shared_ptr<CommandedRequests> requests = std::make_shared<CommandedRequests>();

    void take(LaunchCommand command) const {
        if (const auto request = capture_request_of(command)) {
            requests->pending.push_back(*request);  // the capture shows its result without taking the focus
        } else if (window != nullptr) {
            if (glfwGetWindowAttrib(window, GLFW_ICONIFIED)) glfwRestoreWindow(window);
            glfwShowWindow(window);
            glfwFocusWindow(window);
        }
    }
};

// Either this process becomes the one running copy for its settings (possibly without a channel,
// when the desktop has no place for one), or it hands its command to the running copy and ends
// with the exit status returned.
std::variant<std::unique_ptr<RunningCopy>, int> become_running_copy(LaunchCommand command,
                                                                    std::shared_ptr<InterfaceQueue> queue,
                                                                    std::shared_ptr<CommandTarget> target) {
    const std::string name = running_copy_name(settings_paths().primary.parent_path());
    const auto deadline = std::chrono::steady_clock::now() + HAND_OFF_PATIENCE;
    for (;;) {
        auto claim = claim_running_copy(name, queue, [target](LaunchCommand received) { target->take(received); });
        if (const auto* error = std::get_if<PlatformError>(&claim)) {
            std::cerr << "glimtra: " << error->detail << "; later starts open windows of their own.\n";
            return std::unique_ptr<RunningCopy>();
        }
        if (auto& copy = std::get<std::unique_ptr<RunningCopy>>(claim)) return std::move(copy);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        switch (hand_to_running_copy(name, command, std::max(left, std::chrono::milliseconds(100)))) {
        case HandOff::Taken: return 0;
        case HandOff::Refused:
            std::cerr << "glimtra: something other than this program answers in its place; it is not started twice.\n";
            return 1;
        case HandOff::NoCopy: break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            std::cerr << "glimtra: the program already runs for these settings but does not answer; end it, then "
                         "start again.\n";
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

int run_program(std::vector<std::string> args, const ServiceAccess& service) {
    if (const auto answer = command_line_answer(args)) {
        (answer->is_error() ? std::cerr : std::cout) << answer->text;
        return answer->exit_status;
    }
    prepare_process_for_desktop();  // before the window system or a worker starts a thread
    const LaunchOptions launch = read_launch_options(std::move(args));
    // Every other thread's way into the interface thread: the watchers' news, the workers' wake-ups.
    auto interface_queue = std::make_shared<InterfaceQueue>([] { glfwPostEmptyEvent(); });
    // One copy per settings folder, settled before the settings are read or written; a smoke run
    // is a picture, not a copy of the program.
    auto command_target = std::make_shared<CommandTarget>();
    std::unique_ptr<RunningCopy> running_copy;
    if (!launch.smoke_image_path) {
        const LaunchCommand command = launch_command(launch.args);
        auto claimed = become_running_copy(command, interface_queue, command_target);
        if (const int* handed_over = std::get_if<int>(&claimed)) return *handed_over;
        running_copy = std::move(std::get<std::unique_ptr<RunningCopy>>(claimed));
        command_target->take(command);  // done once the window is up
    }
    const EnvironmentReader environment = process_environment();
    Settings settings = startup_settings(launch, environment);
    // Saved at once, so that a first run's choices stick and a folder that cannot take them is
    // reported while the user can still read it.
    std::optional<Message> unsaved;
    if (!launch.smoke_image_path) {
        if (auto saved = save_settings(settings, launch.args); is_failure(saved)) unsaved = std::get<Message>(saved);
    }
    const WindowOptions options = window_options(settings);

    auto paste_signal = std::make_shared<PasteSignal>();
    auto clipboard = make_desktop_clipboard();
    ImGuiDrawer drawer;
    JobServices services{
        TranslationService{service.endpoint, make_curl_client_factory(CurlOptions{service.ca_file})},
        std::make_shared<TesseractPlatform>(),
        {},
    };

    std::optional<std::string> smoke_failure;
    ShellCallbacks callbacks;
    callbacks.drawer = &drawer;
    callbacks.key_filter = paste_key_hook(paste_signal, clipboard);
    callbacks.clipboard = clipboard;
    callbacks.interface_queue = interface_queue;
    callbacks.make_app = [&](WindowShell& shell) {
        view::prepare_interface();
        AppServices app_services{
            .repaint = shell.repaint_handle(),
            .make_clipboard = [clipboard] { return std::make_unique<SharedClipboard>(clipboard); },
            .paste_signal = paste_signal,
            .process_args = launch.args,
        };
        if (launch.smoke_image_path) {
            app_services.smoke_image_path = launch.smoke_image_path;
            app_services.report_smoke_failure = [&smoke_failure](std::string what) { smoke_failure = std::move(what); };
        } else {
            command_target->window = glfwGetCurrentContext();
            app_services.screen_capture = std::make_unique<CommandedCapture>(
                make_desktop_screen_capture(glfwGetCurrentContext(), interface_queue), command_target->requests);
            // Saves killed mid-write leave their temporary files behind.
            remove_stale_temporaries(settings_paths().primary.parent_path());
            app_services.last_region = load_last_region();
            app_services.daily_usage = load_daily_usage();
            app_services.store_daily_usage = save_daily_usage;
        }
        auto app = std::make_unique<App>(settings, services, std::move(app_services));
        if (launch.smoke_image_path) {
            apply_preview_state(*app, environment);
        } else {
            app->restore_last_session();
            app->report_taken_hotkeys();
            if (unsaved) app->set_status(*unsaved);
        }
        return app;
    };

    const auto shown = run_window_shell(options, std::move(callbacks));
    if (const auto* failure = std::get_if<Message>(&shown)) {
        std::cerr << "Error: " << failure->args.front() << '\n';
        return 1;
    }
    if (smoke_failure) {
        std::cerr << "Error: " << *smoke_failure << '\n';
        return 1;
    }
    return 0;
}

}  // namespace glimtra
