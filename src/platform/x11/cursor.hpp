#pragma once

#include "platform/desktop.hpp"

struct GLFWwindow;

namespace glimtra {

// Shows the diagonal north-west/south-east resize cursor over the window until the next cursor
// change. GLFW 3.3 has no such cursor, and the toolkit's backend shows the arrow instead, so the
// X cursor of the native window is set here, after the backend has set its own for the frame.
class DiagonalResizeCursor final : public ResizeCursor {
public:
    explicit DiagonalResizeCursor(GLFWwindow* window) : window_(window) {}
    ~DiagonalResizeCursor() override;
    DiagonalResizeCursor(const DiagonalResizeCursor&) = delete;
    DiagonalResizeCursor& operator=(const DiagonalResizeCursor&) = delete;

    void show() override;

private:
    GLFWwindow* window_;
    unsigned long cursor_ = 0;
};

}  // namespace glimtra
