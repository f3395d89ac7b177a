#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimtra {

// Asks the window for a new frame soon. Safe to call from any thread.
using RepaintHandle = std::function<void()>;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

// The window's own rendered frame, 8-bit RGBA with straight alpha, rows top to bottom.
struct Screenshot {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// What the shell gathered for one frame before any widget saw the input.
struct FrameInput {
    int ctrl_enter_presses = 0;
    int ctrl_shift_enter_presses = 0;  // translate and copy
    int swap_presses = 0;              // Ctrl + Shift + S
    bool minimized = false;
    std::optional<Rect> outer;  // frame included, logical points
    std::optional<Rect> inner;  // drawing area, logical points
    std::optional<Screenshot> screenshot;
};

// A GPU texture owned by the interface; released with the handle.
class Texture {
public:
    virtual ~Texture() = default;
    virtual void* id() const = 0;
    virtual std::uint32_t width() const = 0;
    virtual std::uint32_t height() const = 0;
};

// The window as the frame cycle and the interface may command it.
class WindowShell {
public:
    virtual ~WindowShell() = default;
    virtual RepaintHandle repaint_handle() = 0;
    virtual void start_move() = 0;
    virtual void start_resize_bottom_right() = 0;
    virtual void minimize() = 0;
    // Brings a minimized window back without taking the keyboard focus from the program that has
    // it; nothing when the window shows.
    virtual void show_without_focus() = 0;
    virtual void close() = 0;
    virtual void set_title(const std::string& title) = 0;
    virtual void set_always_on_top(bool on_top) = 0;
    virtual void request_screenshot() = 0;
    virtual std::unique_ptr<Texture> load_texture(std::uint32_t width, std::uint32_t height,
                                                  const std::vector<std::uint8_t>& rgba) = 0;
};

}  // namespace glimtra
