#pragma once

#include <cstddef>
#include <deque>
#include <functional>

namespace glimtra {

// A key, character or mouse button event from the window system, held until a frame takes it.
struct KeyEvent {
    enum class Kind { Key, Character, MouseButton } kind = Kind::Key;
    int key = 0;  // the mouse button for a MouseButton
    int scancode = 0;
    int action = 0;  // GLFW_PRESS, GLFW_REPEAT or GLFW_RELEASE
    int mods = 0;
    unsigned codepoint = 0;
    double x = 0.0, y = 0.0;  // where the pointer was, for a MouseButton
};

// The GUI toolkit looks at each key's state once per frame and reads typed characters before it
// acts on keys. A press and its release within one frame, or a line break typed between two
// letters, would be lost or reordered. So events wait here, and each frame takes only a share in
// which nothing hides anything else:
// - a key changes state at most once per frame, except a key that typed a character, whose
//   release may follow in the same frame;
// - a key that types nothing (Return, Backspace, an arrow, Ctrl + V ...) gets a frame of its
//   own: what was typed before it arrives a frame earlier, what follows it a frame later.
// - modifier keys change only before the frame's first character or command key;
// - a mouse button (which may move the focus to another field) changes in a frame of its own, so
//   keys pressed before a click act where the focus was and keys pressed after it where the click
//   put it, however many events one slow frame gathers.
// A key repeat from the window system comes out as a release and a new press, so the toolkit's
// own repeat is turned off (see the window shell); some window systems also report two quick
// presses of one key as a repeat.
class KeyQueue {
public:
    void push_key(int key, int scancode, int action, int mods);
    void push_character(unsigned codepoint);
    void push_mouse_button(int button, int action, double x, double y);
    bool empty() const { return events_.empty(); }
    std::size_t size() const { return events_.size(); }

    // Hands this frame's share to `deliver`, in arrival order.
    void release_frame(const std::function<void(const KeyEvent&)>& deliver);

private:
    std::deque<KeyEvent> events_;
};

}  // namespace glimtra
