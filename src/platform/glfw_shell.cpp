#include "platform/glfw_shell.hpp"

#include "platform/key_queue.hpp"
#include "platform/layout_keys.hpp"
#include "platform/x11_cursor.hpp"
#include "platform/x11_key_times.hpp"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/clipboard_manager.hpp"
#include "platform/session_end.hpp"
#include "platform/window_placement.hpp"
#include "platform/x11_error_trap.hpp"

#include "platform/glfw_shell_scale.hpp"
#include "platform/window_identity.hpp"
#include "platform/xft_dpi.hpp"

namespace glimtra {
namespace {

// Frames drawn after an event before the loop sleeps again, so that hover and press states settle.
constexpr int FRAMES_AFTER_EVENT = 3;
constexpr double ANIMATION_FRAME_SECONDS = 1.0 / 60.0;
// How long the exit waits for a clipboard manager to take our text.
constexpr auto CLIPBOARD_HANDOFF_DEADLINE = std::chrono::milliseconds(500);

// _NET_WM_MOVERESIZE directions.
constexpr long MOVERESIZE_SIZE_BOTTOMRIGHT = 4;
constexpr long MOVERESIZE_MOVE = 8;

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

// In points, at `scale` pixels per point.
std::vector<Rect> monitor_work_areas(float scale) {
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    std::vector<Rect> areas;
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0, width = 0, height = 0;
        glfwGetMonitorWorkarea(monitors[i], &x, &y, &width, &height);
        if (width > 0 && height > 0) {
            areas.push_back(Rect{static_cast<float>(x) / scale, static_cast<float>(y) / scale,
                                 static_cast<float>(width) / scale, static_cast<float>(height) / scale});
        }
    }
    return areas;
}

// The size and the smallest size of a window of `size` points whose top-left corner is at
// `corner`, on the monitor it opens on (the primary one without a place).
WindowFit fit_on_monitor(std::pair<float, float> size, std::optional<std::pair<float, float>> corner, float scale) {
    const std::vector<Rect> areas = monitor_work_areas(scale);
    std::optional<Rect> area;
    if (corner) {
        area = work_area_of(Rect{corner->first, corner->second, size.first, size.second}, areas);
    } else if (!areas.empty()) {
        area = areas.front();
    }
    return fit_window_size(size, area ? std::optional{std::pair{area->width, area->height}} : std::nullopt);
}

class GlTexture final : public Texture {
public:
    GlTexture(GLuint id, std::uint32_t width, std::uint32_t height) : id_(id), width_(width), height_(height) {}
    ~GlTexture() override { glDeleteTextures(1, &id_); }
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;

    void* id() const override { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id_)); }
    std::uint32_t width() const override { return width_; }
    std::uint32_t height() const override { return height_; }

private:
    GLuint id_;
    std::uint32_t width_;
    std::uint32_t height_;
};

// A move or resize that we carry out ourselves when no window manager does it for us.
struct PointerDrag {
    long direction = 0;
    double start_pointer_x = 0, start_pointer_y = 0;
    int start_x = 0, start_y = 0, start_width = 0, start_height = 0;
};

class GlfwShell final : public WindowShell {
public:
    GlfwShell(GLFWwindow* window, ShellCallbacks callbacks, std::pair<float, float> minimum)
        : window_(window), callbacks_(std::move(callbacks)), minimum_(minimum), scale_(window_content_scale(window)),
          reported_scale_(scale_),
          dpi_watch_(std::make_unique<XftDpiWatch>(DisplayString(glfwGetX11Display()),
                                                   [this](float dpi) { report_scale(dpi / 96.0f); })) {}

    RepaintHandle repaint_handle() override {
        return [] { glfwPostEmptyEvent(); };
    }

    void start_move() override { begin_pointer_operation(MOVERESIZE_MOVE); }
    void start_resize_bottom_right() override { begin_pointer_operation(MOVERESIZE_SIZE_BOTTOMRIGHT); }
    void minimize() override { glfwIconifyWindow(window_); }
    void show_without_focus() override;
    void close() override { glfwSetWindowShouldClose(window_, GLFW_TRUE); }
    void set_title(const std::string& title) override { glfwSetWindowTitle(window_, title.c_str()); }
    void set_always_on_top(bool on_top) override {
        glfwSetWindowAttrib(window_, GLFW_FLOATING, on_top ? GLFW_TRUE : GLFW_FALSE);
    }
    void request_screenshot() override { screenshot_wanted_ = true; }

    std::unique_ptr<Texture> load_texture(const std::string& /*name*/, std::uint32_t width, std::uint32_t height,
                                          const std::vector<std::uint8_t>& rgba) override {
        if (width == 0 || height == 0 || !holds_pixels(rgba.size(), width, height)) return nullptr;
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return std::make_unique<GlTexture>(id, width, height);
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
    // From any thread: the screen's scale is now `scale`.
    void report_scale(float scale) {
        reported_scale_ = usable_scale(scale);
        glfwPostEmptyEvent();
    }
    void on_cursor_moved(double x, double y) {
        wake();
        cursor_ = {x, y};
    }
    void on_mouse_button(int button, int action) {
        wake();
        if (button == GLFW_MOUSE_BUTTON_LEFT) left_button_released_unseen_ = false;
        if (button == GLFW_MOUSE_BUTTON_LEFT && action == GLFW_PRESS) press_at_ = cursor_;
    }

private:
    void deliver_key_event(const KeyEvent& event);
    void begin_pointer_operation(long direction);
    std::pair<int, int> press_point() const;
    bool window_manager_moves_windows();
    void follow_pointer_drag();
    void release_stuck_mouse_button();
    void place_press();
    void follow_scale_change();
    int to_pixels(float points) const { return static_cast<int>(std::lround(points * scale_)); }
    FrameInput gather_input();
    Screenshot read_back_frame(int width, int height);

    GLFWwindow* window_;
    ShellCallbacks callbacks_;
    KeyQueue key_queue_;
    DiagonalResizeCursor resize_cursor_{window_};
    int frames_to_draw_ = FRAMES_AFTER_EVENT;
    int ctrl_enter_presses_ = 0;
    int ctrl_shift_enter_presses_ = 0;
    int swap_presses_ = 0;
    bool screenshot_wanted_ = false;
    std::optional<Screenshot> screenshot_ready_;
    std::optional<PointerDrag> pointer_drag_;
    bool window_manager_drag_ = false;
    bool left_button_released_unseen_ = false;
    // Where the pointer was as the window system reported it, and where the left button went down
    // until a frame has seen the press there (window pixels).
    std::pair<double, double> cursor_{0.0, 0.0};
    std::optional<std::pair<double, double>> press_at_;
    std::optional<bool> window_manager_support_;
    std::pair<float, float> minimum_;  // the smallest size, in points
    float scale_;  // pixels per point
    std::atomic<float> reported_scale_;
    std::unique_ptr<XftDpiWatch> dpi_watch_;  // last: its thread reports to the members above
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

// A window manager focuses a window that comes back from minimized, unless the window says it
// takes no keyboard input (ICCCM WM_HINTS): so it says that while it is mapped again, and takes
// input again once it shows. The hints reach the window manager in the order they were set.
void GlfwShell::show_without_focus() {
    if (glfwGetWindowAttrib(window_, GLFW_ICONIFIED) != GLFW_TRUE) return;
    Display* display = glfwGetX11Display();
    const Window window = glfwGetX11Window(window_);
    const auto set_input = [&](bool input) {
        XWMHints* hints = XGetWMHints(display, window);
        XWMHints fresh{};
        XWMHints* target = hints != nullptr ? hints : &fresh;
        target->flags |= InputHint;
        target->input = input ? True : False;
        XSetWMHints(display, window, target);
        if (hints != nullptr) XFree(hints);
    };
    set_input(false);
    glfwRestoreWindow(window_);  // maps the window and waits until it shows
    set_input(true);
    XFlush(display);
}

bool GlfwShell::window_manager_moves_windows() {
    if (window_manager_support_) return *window_manager_support_;
    Display* display = glfwGetX11Display();
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    const Atom moveresize = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM, &type,
                           &format, &count, &remaining, &data) == Success &&
        data) {
        if (type == XA_ATOM && format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            found = std::find(atoms, atoms + count, moveresize) != atoms + count;
        }
        XFree(data);
    }
    window_manager_support_ = found;
    return found;
}

// Where the left button went down, on the screen in pixels: a drag starts there, not where the
// pointer has got to by the time the toolkit calls it a drag.
std::pair<int, int> GlfwShell::press_point() const {
    int x = 0, y = 0;
    glfwGetWindowPos(window_, &x, &y);
    const ImVec2 press = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
    return {x + static_cast<int>(std::lround(press.x * scale_)), y + static_cast<int>(std::lround(press.y * scale_))};
}

void GlfwShell::begin_pointer_operation(long direction) {
    if (window_manager_moves_windows()) {
        Display* display = glfwGetX11Display();
        const Window window = glfwGetX11Window(window_);
        const auto [root_x, root_y] = press_point();
        XUngrabPointer(display, CurrentTime);

        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = root_x;
        event.xclient.data.l[1] = root_y;
        event.xclient.data.l[2] = direction;
        event.xclient.data.l[3] = Button1;
        event.xclient.data.l[4] = 1;  // a normal application
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(display);
        window_manager_drag_ = true;
        return;
    }

    PointerDrag drag;
    drag.direction = direction;
    glfwGetWindowPos(window_, &drag.start_x, &drag.start_y);
    glfwGetWindowSize(window_, &drag.start_width, &drag.start_height);
    std::tie(drag.start_pointer_x, drag.start_pointer_y) = press_point();
    pointer_drag_ = drag;
}

void GlfwShell::follow_pointer_drag() {
    if (!pointer_drag_) return;
    if (glfwGetMouseButton(window_, GLFW_MOUSE_BUTTON_LEFT) != GLFW_PRESS) {
        pointer_drag_.reset();
        return;
    }
    int x = 0, y = 0;
    double cursor_x = 0, cursor_y = 0;
    glfwGetWindowPos(window_, &x, &y);
    glfwGetCursorPos(window_, &cursor_x, &cursor_y);
    const int dx = static_cast<int>(x + cursor_x - pointer_drag_->start_pointer_x);
    const int dy = static_cast<int>(y + cursor_y - pointer_drag_->start_pointer_y);
    if (pointer_drag_->direction == MOVERESIZE_MOVE) {
        glfwSetWindowPos(window_, pointer_drag_->start_x + dx, pointer_drag_->start_y + dy);
    } else {
        glfwSetWindowSize(window_, std::max(pointer_drag_->start_width + dx, to_pixels(minimum_.first)),
                          std::max(pointer_drag_->start_height + dy, to_pixels(minimum_.second)));
    }
}

// While the window manager moves or resizes the window it owns the pointer, so the button release
// never reaches us; ask the server for the real button state instead.
// GLFW keeps the button pressed in its own state until the next real press.
void GlfwShell::release_stuck_mouse_button() {
    if (window_manager_drag_) {
        Display* display = glfwGetX11Display();
        Window root = 0, child = 0;
        int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
        unsigned int buttons = 0;
        XQueryPointer(display, glfwGetX11Window(window_), &root, &child, &root_x, &root_y, &window_x, &window_y,
                      &buttons);
        if ((buttons & Button1Mask) == 0) {
            window_manager_drag_ = false;
            left_button_released_unseen_ = true;
        }
    }
    if (left_button_released_unseen_) ImGui::GetIO().MouseDown[ImGuiMouseButton_Left] = false;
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

// The window keeps its size in points when the scale changes; its text is rasterized anew.
void GlfwShell::follow_scale_change() {
    const float scale = reported_scale_;
    if (scale == scale_) return;
    int width = 0, height = 0;
    glfwGetWindowSize(window_, &width, &height);
    const float points_width = static_cast<float>(width) / scale_, points_height = static_cast<float>(height) / scale_;
    scale_ = scale;
    int x = 0, y = 0;
    glfwGetWindowPos(window_, &x, &y);
    const WindowFit fit = fit_on_monitor({points_width, points_height},
                                         std::pair{static_cast<float>(x) / scale_, static_cast<float>(y) / scale_}, scale_);
    minimum_ = fit.minimum;
    glfwSetWindowSizeLimits(window_, to_pixels(minimum_.first), to_pixels(minimum_.second), GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
    glfwSetWindowSize(window_, to_pixels(fit.size.first), to_pixels(fit.size.second));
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

// The rendered frame as straight-alpha RGBA, top row first. The renderer blends colours onto a
// transparent surface, so the framebuffer holds premultiplied colours.
Screenshot GlfwShell::read_back_frame(int width, int height) {
    Screenshot shot;
    shot.width = static_cast<std::uint32_t>(width);
    shot.height = static_cast<std::uint32_t>(height);
    const std::size_t row = std::size_t{shot.width} * 4;
    std::vector<std::uint8_t> bottom_up(row * shot.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    shot.rgba.resize(bottom_up.size());
    for (std::uint32_t y = 0; y < shot.height; ++y) {
        const std::uint8_t* source = bottom_up.data() + (shot.height - 1 - y) * row;
        std::uint8_t* target = shot.rgba.data() + y * row;
        for (std::size_t i = 0; i < row; i += 4) {
            const unsigned alpha = source[i + 3];
            for (int c = 0; c < 3; ++c) {
                target[i + c] = alpha == 0 ? 0
                                           : static_cast<std::uint8_t>(std::min(
                                                 255u, (source[i + c] * 255u + alpha / 2) / alpha));
            }
            target[i + 3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return shot;
}

void GlfwShell::run() {
    log_and_ignore_x_errors();
    std::unique_ptr<App> app = callbacks_.make_app(*this);
    SessionEnd session_end(*app, [] { glfwPostEmptyEvent(); });
    create_gpu_objects(scale_);
    double last_frame_start = 0.0;
    bool was_animating = false;

    while (!glfwWindowShouldClose(window_) && !session_end.end_requested()) {
        const bool animating = app->shows_progress() || pointer_drag_ || window_manager_drag_ || screenshot_wanted_ ||
                               screenshot_ready_ || (app->smoke_image_path && !app->screenshot_requested);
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
        if (glfwWindowShouldClose(window_) || session_end.end_requested()) break;
        last_frame_start = glfwGetTime();

        follow_pointer_drag();
        follow_scale_change();
        key_queue_.release_frame([this](const KeyEvent& event) { deliver_key_event(event); });
        if (!key_queue_.empty()) wake();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        scale_gui_frame(window_, scale_);
        if (ImGui::GetMouseCursor() == ImGuiMouseCursor_ResizeNWSE) resize_cursor_.show();  // last frame's wish
        release_stuck_mouse_button();
        place_press();
        ImGui::NewFrame();

        const FrameInput input = gather_input();
        update(*app, *this, *callbacks_.drawer, input);
        session_end.publish_settings(app->settings);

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

    on_exit(*app);
    if (callbacks_.clipboard_owner) {
        hand_clipboard_to_manager(callbacks_.clipboard_owner(), [] { glfwWaitEventsTimeout(0.01); },
                                  CLIPBOARD_HANDOFF_DEADLINE);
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
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int mods) {
        shell_of(w).on_mouse_button(button, action);
        ImGui_ImplGlfw_MouseButtonCallback(w, button, action, mods);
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
    glfwSetWindowContentScaleCallback(window, [](GLFWwindow* w, float x, float) { shell_of(w).report_scale(x); });
}

// Text fields reach the clipboard through the callbacks of ShellCallbacks.
const char* read_clipboard_for_gui(void* user_data) {
    static std::string text;  // the toolkit keeps the pointer until its next clipboard call
    text = static_cast<ShellCallbacks*>(user_data)->read_clipboard_text();
    return text.c_str();
}

void write_clipboard_for_gui(void* user_data, const char* text) {
    static_cast<ShellCallbacks*>(user_data)->write_clipboard_text(text != nullptr ? text : "");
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
        Failure failure = failed(glfw_error_or("the window could not be created"));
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
    keep_key_press_times_apart(glfwGetX11Display());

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
        if (shell.callbacks().read_clipboard_text && shell.callbacks().write_clipboard_text) {
            ImGui::GetIO().ClipboardUserData = &shell.callbacks();
            ImGui::GetIO().GetClipboardTextFn = read_clipboard_for_gui;
            ImGui::GetIO().SetClipboardTextFn = write_clipboard_for_gui;
        }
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
