#pragma once

#include <cstddef>
#include <deque>
#include <functional>

namespace glimtra {

// A key or character event from the window system, held until a frame takes it.
struct KeyEvent {
    enum class Kind { Key, Character } kind = Kind::Key;
    int key = 0;
    int scancode = 0;
    int action = 0;  // GLFW_PRESS, GLFW_REPEAT or GLFW_RELEASE
    int mods = 0;
    unsigned codepoint = 0;
};

// The GUI toolkit looks at each key's state once per frame and reads typed characters before it
// acts on keys. A press and its release within one frame, or a line break typed between two
// letters, would be lost or reordered. So events wait here, and each frame takes only a share in
// which nothing hides anything else:
// - a key changes state at most once per frame, except a key that typed a character, whose
//   release may follow in the same frame;
// - a key that types nothing (Return, Backspace, an arrow, Ctrl + V ...) gets a frame of its
//   own: what was typed before it arrives a frame earlier, what follows it a frame later.
// - modifier keys change only before the frame's first character or command key.
// A key repeat from the window system comes out as a release and a new press, so the toolkit's
// own repeat is turned off (see the window shell); some window systems also report two quick
// presses of one key as a repeat.
class KeyQueue {
public:
    void push_key(int key, int scancode, int action, int mods);
    void push_character(unsigned codepoint);
    bool empty() const { return events_.empty(); }
    std::size_t size() const { return events_.size(); }

    // Hands this frame's share to `deliver`, in arrival order.
    void release_frame(const std::function<void(const KeyEvent&)>& deliver);

private:
    std::deque<KeyEvent> events_;
};

}  // namespace glimtra
