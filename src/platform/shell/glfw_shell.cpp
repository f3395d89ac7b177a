#include "platform/shell/glfw_shell.hpp"

#include "platform/shell/key_queue.hpp"
#include "platform/shell/layout_keys.hpp"

#include <GLFW/glfw3.h>  // with the system's OpenGL header, which needs its own setup on Windows
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.hpp"
#include "platform/shell/glfw_clipboard.hpp"
#include "platform/shell/glfw_shell_scale.hpp"
#include "platform/shell/glfw_texture.hpp"
#include "platform/shell/glfw_window_manager.hpp"
#include "platform/shell/window_identity.hpp"
#include "platform/shell/window_placement.hpp"

namespace glimtra {
namespace {

// Frames drawn after an event before the loop sleeps again, so that hover and press states settle.
constexpr int FRAMES_AFTER_EVENT = 3;
constexpr double ANIMATION_FRAME_SECONDS = 1.0 / 60.0;
// How long the exit waits for a clipboard manager to take our text.
constexpr auto CLIPBOARD_HANDOFF_DEADLINE = std::chrono::milliseconds(500);

// GLFW's description of its last error on this thread, or `fallback` when it reported none.
std::string glfw_error_or(const char* fallback) {
    const char* description = nullptr;
    return glfwGetError(&description) != GLFW_NO_ERROR && description ? description : fallback;
}

// Printable keys as the current layout names them (see shortcut_key).
int layout_key(int key, int scancode) {
    if (key < GLFW_KEY_SPACE || key > GLFW_KEY_WORLD_2) return key;
    const char* name = glfwGetKeyName(key, scancode);
    const std::string character = name != nullptr ? name : "";  // the next call overwrites it
    return shortcut_key(key, character, [](char letter) {
        for (int other = GLFW_KEY_SPACE; other <= GLFW_KEY_WORLD_2; ++other) {
            const char* typed = glfwGetKeyName(other, 0);
            if (typed != nullptr && typed[0] == letter && typed[1] == '\0') return true;
        }
        return false;
    });
}

class GlfwShell final : public WindowShell {
public:
    GlfwShell(GLFWwindow* window, ShellCallbacks callbacks, std::pair<float, float> minimum)
        : window_(window), callbacks_(std::move(callbacks)),
          queue_(callbacks_.interface_queue ? callbacks_.interface_queue
                                            : std::make_shared<InterfaceQueue>([] { glfwPostEmptyEvent(); })),
          minimum_(minimum), scale_(window_content_scale(window)), reported_scale_(scale_),
          scale_watch_(watch_desktop_scale(queue_, [this](float scale) { report_scale(scale); })) {}

    RepaintHandle repaint_handle() override {
        return [queue = queue_] { queue->post({}); };
    }

    void start_move() override { drag_.start_move(scale_); }
    void start_resize_bottom_right() override { drag_.start_resize_bottom_right(scale_); }
    void minimize() override {
        // The pointer that clicked the button is not over the window once it comes back, though no
        // event may say so: until it moves, it is nowhere, and no hover text stays up.
        pointer_away_ = true;
        glfwIconifyWindow(window_);
    }
    void show_without_focus() override { glimtra::show_without_focus(window_); }
    void close() override { glfwSetWindowShouldClose(window_, GLFW_TRUE); }
    void set_title(const std::string& title) override { glfwSetWindowTitle(window_, title.c_str()); }
    void set_always_on_top(bool on_top) override {
        glfwSetWindowAttrib(window_, GLFW_FLOATING, on_top ? GLFW_TRUE : GLFW_FALSE);
    }
    void request_screenshot() override { screenshot_wanted_ = true; }

    std::unique_ptr<Texture> load_texture(std::uint32_t width, std::uint32_t height,
                                          const std::vector<std::uint8_t>& rgba) override {
        return upload_texture(width, height, rgba);
    }

    void run();
    ShellCallbacks& callbacks() { return callbacks_; }

    // Input arriving between frames. Keys and characters wait in the queue for their frame.
    void on_key(int key, int scancode, int action, int mods) {
        wake();
        key_queue_.push_key(layout_key(key, scancode), scancode, action, mods);
    }
    void on_character(unsigned codepoint) {
        wake();
        key_queue_.push_character(codepoint);
    }
    void wake() { frames_to_draw_ = FRAMES_AFTER_EVENT; }
    // The screen's scale is now `scale`; the next frame follows it.
    void report_scale(float scale) { reported_scale_ = usable_scale(scale); }
    void on_cursor_moved(double x, double y) {
        wake();
        cursor_ = {x, y};
        pointer_away_ = false;
    }
    // Buttons wait in the key queue, in order with the keys; the window drag follows at once.
    void on_mouse_button(int button, int action) {
        wake();
        if (button == GLFW_MOUSE_BUTTON_LEFT) drag_.on_left_button();
        key_queue_.push_mouse_button(button, action, cursor_.first, cursor_.second);
    }

private:
    void deliver_key_event(const KeyEvent& event);
    void place_press();
    void follow_scale_change();
    int to_pixels(float points) const { return static_cast<int>(std::lround(points * scale_)); }
    FrameInput gather_input();

    GLFWwindow* window_;
    ShellCallbacks callbacks_;
    std::shared_ptr<InterfaceQueue> queue_;
    KeyQueue key_queue_;
    std::unique_ptr<ResizeCursor> resize_cursor_ = make_resize_cursor(window_);
    int frames_to_draw_ = FRAMES_AFTER_EVENT;
    int ctrl_enter_presses_ = 0;
    int ctrl_shift_enter_presses_ = 0;
    int swap_presses_ = 0;
    bool screenshot_wanted_ = false;
    std::optional<Screenshot> screenshot_ready_;
    WindowDrag drag_{window_};
    // Where the pointer was as the window system reported it, and where the left button went down
    // until a frame has seen the press there (window pixels).
    std::pair<double, double> cursor_{0.0, 0.0};
    std::optional<std::pair<double, double>> press_at_;
    bool buttons_down_[ImGuiMouseButton_COUNT] = {};  // as the key queue has handed them out
    bool pointer_away_ = false;
    std::pair<float, float> minimum_;  // the smallest size, in points
    struct PixelRect {
        int x = 0, y = 0, width = 0, height = 0;
        // Within a few pixels: window managers round and nudge what they are asked for.
        bool near(const PixelRect& other) const {
            constexpr int SLACK = 8;
            return std::abs(x - other.x) <= SLACK && std::abs(y - other.y) <= SLACK &&
                   std::abs(width - other.width) <= SLACK && std::abs(height - other.height) <= SLACK;
        }
    };
    // The place (pixels) and size (points) the user last gave the window, and the rectangle the
    // last scale change gave it: while the window still has that one, the user chose nothing new.
    struct ChosenPlace {
        int x = 0, y = 0;
        float width = 0.0f, height = 0.0f;
    };
    ChosenPlace chosen_;
    std::optional<PixelRect> forced_;
    float scale_;  // pixels per point
    float reported_scale_;
    std::unique_ptr<ScaleWatch> scale_watch_;  // last: its news goes to the members above
};

// The toolkit's character queue holds 16-bit units, so a character beyond U+FFFF goes in as a
// UTF-16 surrogate pair, which our text field joins again (the toolkit's own call would store
// U+FFFD).
void add_toolkit_character(unsigned codepoint) {
    ImGuiIO& io = ImGui::GetIO();
    if (codepoint < 0x10000 || codepoint > 0x10FFFF) {
        io.AddInputCharacter(codepoint);
        return;
    }
    const unsigned offset = codepoint - 0x10000;
    io.InputQueueCharacters.push_back(static_cast<ImWchar>(0xD800 + (offset >> 10)));
    io.InputQueueCharacters.push_back(static_cast<ImWchar>(0xDC00 + (offset & 0x3FF)));
}

GlfwShell& shell_of(GLFWwindow* window) { return *static_cast<GlfwShell*>(glfwGetWindowUserPointer(window)); }

void GlfwShell::deliver_key_event(const KeyEvent& event) {
    if (event.kind == KeyEvent::Kind::MouseButton) {
        if (event.key < 0 || event.key >= ImGuiMouseButton_COUNT) return;
        buttons_down_[event.key] = event.action == GLFW_PRESS;
        if (event.key == ImGuiMouseButton_Left && event.action == GLFW_PRESS) press_at_ = {event.x, event.y};
        return;
    }
    if (event.kind == KeyEvent::Kind::Character) {
        add_toolkit_character(event.codepoint);
        return;
    }
    const bool control = (event.mods & GLFW_MOD_CONTROL) != 0;
    const bool shift = (event.mods & GLFW_MOD_SHIFT) != 0;
    if (control && (event.key == GLFW_KEY_ENTER || event.key == GLFW_KEY_KP_ENTER) && event.action != GLFW_RELEASE) {
        if (event.action == GLFW_PRESS) ++(shift ? ctrl_shift_enter_presses_ : ctrl_enter_presses_);
        return;  // no widget sees it, so the message box gets no line break
    }
    if (control && shift && (event.mods & GLFW_MOD_ALT) == 0 && event.key == GLFW_KEY_S &&
        event.action != GLFW_RELEASE) {
        if (event.action == GLFW_PRESS) ++swap_presses_;
        return;
    }
    if (callbacks_.key_filter && callbacks_.key_filter(window_, event.key, event.action, event.mods)) return;
    ImGui_ImplGlfw_KeyCallback(window_, event.key, event.scancode, event.action, event.mods);
}

// The toolkit reads the pointer once a frame, where it is by then: a press followed by motion
// before the frame would start a drag or a text selection from the moved-to point. So the frame
// that first sees the press sees the pointer where the press was; the next one sees it as it is.
void GlfwShell::place_press() {
    if (!press_at_) return;
    ImGui::GetIO().MousePos = ImVec2(static_cast<float>(press_at_->first) / scale_,
                                     static_cast<float>(press_at_->second) / scale_);
    press_at_.reset();
    wake();
}

// The window keeps the size in points and the place the user gave it when the scale changes,
// as far as the screen holds it; its text is rasterized anew. A size or place that only a scale
// forced on it (a window cut to a screen at 200 %) gives way to the chosen one when the scale
// allows it again.
void GlfwShell::follow_scale_change() {
    const float scale = reported_scale_;
    if (scale == scale_) return;
    int x = 0, y = 0, width = 0, height = 0;
    glfwGetWindowPos(window_, &x, &y);
    glfwGetWindowSize(window_, &width, &height);
    const PixelRect now{x, y, width, height};
    if (!forced_ || !forced_->near(now)) {
        chosen_ = ChosenPlace{x, y, static_cast<float>(width) / scale_, static_cast<float>(height) / scale_};
    }
    scale_ = scale;
    const WindowFit fit = fit_on_monitor({chosen_.width, chosen_.height},
                                         std::pair{static_cast<float>(chosen_.x) / scale_, static_cast<float>(chosen_.y) / scale_},
                                         scale_);
    minimum_ = fit.minimum;
    const int new_width = to_pixels(fit.size.first), new_height = to_pixels(fit.size.second);
    // Kept whole on its monitor's work area where it was, else as near as it fits.
    int new_x = chosen_.x, new_y = chosen_.y;
    const std::vector<Rect> areas = monitor_work_areas(1.0f);
    if (const auto area = work_area_of(Rect{static_cast<float>(new_x), static_cast<float>(new_y),
                                            static_cast<float>(new_width), static_cast<float>(new_height)},
                                       areas)) {
        const auto inside = [](int start, int length, float area_start, float area_length) {
            const int last = static_cast<int>(area_start + area_length) - length;
            return std::max(static_cast<int>(area_start), std::min(start, last));
        };
        new_x = inside(new_x, new_width, area->x, area->width);
        new_y = inside(new_y, new_height, area->y, area->height);
    }
    glfwSetWindowSizeLimits(window_, to_pixels(minimum_.first), to_pixels(minimum_.second), GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
    glfwSetWindowSize(window_, new_width, new_height);
    glfwSetWindowPos(window_, new_x, new_y);
    forced_ = PixelRect{new_x, new_y, new_width, new_height};
    rebake_fonts(scale_);
    wake();
}

FrameInput GlfwShell::gather_input() {
    FrameInput input;
    input.ctrl_enter_presses = std::exchange(ctrl_enter_presses_, 0);
    input.ctrl_shift_enter_presses = std::exchange(ctrl_shift_enter_presses_, 0);
    input.swap_presses = std::exchange(swap_presses_, 0);
    input.minimized = glfwGetWindowAttrib(window_, GLFW_ICONIFIED) == GLFW_TRUE;
    int x = 0, y = 0, width = 0, height = 0, frame_left = 0, frame_top = 0, frame_right = 0, frame_bottom = 0;
    glfwGetWindowPos(window_, &x, &y);
    glfwGetWindowSize(window_, &width, &height);
    glfwGetWindowFrameSize(window_, &frame_left, &frame_top, &frame_right, &frame_bottom);
    const auto points = [this](int pixels) { return static_cast<float>(pixels) / scale_; };
    input.outer = Rect{points(x - frame_left), points(y - frame_top), points(width + frame_left + frame_right),
                       points(height + frame_top + frame_bottom)};
    input.inner = Rect{points(x), points(y), points(width), points(height)};
    input.screenshot = std::exchange(screenshot_ready_, std::nullopt);
    return input;
}

void GlfwShell::run() {
    std::unique_ptr<App> app = callbacks_.make_app(*this);
    const std::unique_ptr<SessionWatch> session_end = watch_session_end(window_, *app, queue_);
    create_gpu_objects(scale_);
    double last_frame_start = 0.0;
    bool was_animating = false;

    while (!glfwWindowShouldClose(window_) && !session_end->end_requested()) {
        const bool animating = app->shows_progress() || drag_.active() || screenshot_wanted_ ||
                               screenshot_ready_ || app->smoke_screenshot_pending();
        // The frame that ended an animation (a job's result, a drop) may have asked for a scroll
        // or a layout that only the following frames show.
        if (was_animating && !animating) wake();
        was_animating = animating;
        if (frames_to_draw_ > 0) {
            glfwPollEvents();
            --frames_to_draw_;
        } else if (animating) {
            const double next_frame = last_frame_start + ANIMATION_FRAME_SECONDS;
            glfwWaitEventsTimeout(std::max(0.0, next_frame - glfwGetTime()));
        } else {
            glfwWaitEvents();
            wake();
        }
        if (glfwWindowShouldClose(window_) || session_end->end_requested()) break;
        last_frame_start = glfwGetTime();

        queue_->run_pending();
        drag_.follow({to_pixels(minimum_.first), to_pixels(minimum_.second)});
        follow_scale_change();
        key_queue_.release_frame([this](const KeyEvent& event) { deliver_key_event(event); });
        if (!key_queue_.empty()) wake();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        scale_gui_frame(window_, scale_);
        // The buttons as the queue handed them out, not as they are now.
        for (int button = 0; button < ImGuiMouseButton_COUNT; ++button) {
            ImGui::GetIO().MouseDown[button] = buttons_down_[button];
        }
        if (pointer_away_) ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        if (ImGui::GetMouseCursor() == ImGuiMouseCursor_ResizeNWSE) resize_cursor_->show();  // last frame's wish
        drag_.release_stuck_mouse_button();
        place_press();
        ImGui::NewFrame();

        const FrameInput input = gather_input();
        app->update(*this, *callbacks_.drawer, input);
        session_end->publish_settings(app->settings());

        ImGui::Render();
        int width = 0, height = 0;
        glfwGetFramebufferSize(window_, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        if (screenshot_wanted_ && width > 0 && height > 0) {
            screenshot_wanted_ = false;
            screenshot_ready_ = read_back_frame(width, height);
            wake();  // the screenshot comes with the next frame's input
        }
        glfwSwapBuffers(window_);
    }

    app->on_exit();
    if (callbacks_.clipboard) {
        callbacks_.clipboard->keep_text_after_exit([] { glfwWaitEventsTimeout(0.01); }, CLIPBOARD_HANDOFF_DEADLINE);
    }
    if (app->workers_running()) {
        // A worker may still be talking to the service or the recognizer; it must not outlive the
        // libraries it uses, and its late outcome is of no use to anyone now.
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

void install_callbacks(GLFWwindow* window) {
    glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int scancode, int action, int mods) {
        shell_of(w).on_key(key, scancode, action, mods);
    });
    glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int c) { shell_of(w).on_character(c); });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int) {
        shell_of(w).on_mouse_button(button, action);
    });
    glfwSetScrollCallback(window, [](GLFWwindow* w, double x, double y) {
        shell_of(w).wake();
        ImGui_ImplGlfw_ScrollCallback(w, x, y);
    });
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double x, double y) { shell_of(w).on_cursor_moved(x, y); });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int entered) {
        shell_of(w).wake();
        ImGui_ImplGlfw_CursorEnterCallback(w, entered);
    });
    glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int focused) {
        shell_of(w).wake();
        ImGui_ImplGlfw_WindowFocusCallback(w, focused);
    });
    glfwSetMonitorCallback(ImGui_ImplGlfw_MonitorCallback);
    glfwSetWindowPosCallback(window, [](GLFWwindow* w, int, int) { shell_of(w).wake(); });
    glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int, int) { shell_of(w).wake(); });
    glfwSetWindowIconifyCallback(window, [](GLFWwindow* w, int) { shell_of(w).wake(); });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { shell_of(w).wake(); });
    glfwSetWindowContentScaleCallback(window, [](GLFWwindow* w, float x, float) {
        shell_of(w).report_scale(x);
        glfwPostEmptyEvent();
    });
}

}  // namespace

Result<> run_window_shell(const WindowOptions& options, ShellCallbacks callbacks) {
    if (!glfwInit()) return failed(glfw_error_or("the window system is not available"));

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_FLOATING, options.always_on_top ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    hint_window_class();

    // Sizes and places come in points; the window system counts pixels.
    const float scale = screen_content_scale();
    const auto pixels = [scale](float points) { return static_cast<int>(std::lround(points * scale)); };
    const WindowFit fit = fit_on_monitor({options.width, options.height}, options.position, scale);
    const auto [width, height] = fit.size;
    GLFWwindow* window = glfwCreateWindow(pixels(width), pixels(height), options.title.c_str(), nullptr, nullptr);
    if (!window) {
        Message failure = failed(glfw_error_or("the window could not be created"));
        glfwTerminate();
        return failure;
    }
    set_window_icon(window);
    glfwSetWindowSizeLimits(window, pixels(fit.minimum.first), pixels(fit.minimum.second), GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
    if (options.position) {
        // A remembered place that no monitor shows enough of moves onto the nearest one.
        const auto clamp_point = [](float value) { return std::clamp(value, -100000.0f, 100000.0f); };
        const auto [x, y] = reachable_position(
            Rect{clamp_point(options.position->first), clamp_point(options.position->second), width, height},
            monitor_work_areas(scale));
        glfwSetWindowPos(window, pixels(x), pixels(y));
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    prepare_window_for_desktop(window);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().LogFilename = nullptr;
    ImGui::GetIO().ConfigInputTextCursorBlink = false;  // the loop sleeps while nothing changes
    ImGui::GetIO().KeyRepeatDelay = FLT_MAX;  // keys repeat at the window system's rate (KeyQueue)

    {
        GlfwShell shell(window, std::move(callbacks), fit.minimum);
        glfwSetWindowUserPointer(window, &shell);
        ImGui_ImplGlfw_InitForOpenGL(window, false);
        connect_text_fields_to_clipboard(shell.callbacks());
        install_callbacks(window);
        ImGui_ImplOpenGL3_Init("#version 330 core");
        glfwShowWindow(window);
        shell.run();
    }

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return Done{};
}

}  // namespace glimtra
