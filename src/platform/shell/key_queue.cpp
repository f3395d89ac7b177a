/*
 * Queues input events and lets each frame take them from the front until one would clash with what
 * that frame already took. The event that must wait stays at the front with those behind it, so
 * order is kept. What a frame has taken is tracked in locals of release_frame, so each call starts
 * afresh.
 */
#include "platform/shell/key_queue.hpp"

#include <algorithm>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace glimtra {
namespace {

// Caps Lock and Num Lock are not among these and count as ordinary keys.
bool is_modifier(int key) {
    switch (key) {
    case GLFW_KEY_LEFT_SHIFT: case GLFW_KEY_RIGHT_SHIFT:
    case GLFW_KEY_LEFT_CONTROL: case GLFW_KEY_RIGHT_CONTROL:
    case GLFW_KEY_LEFT_ALT: case GLFW_KEY_RIGHT_ALT:
    case GLFW_KEY_LEFT_SUPER: case GLFW_KEY_RIGHT_SUPER:
        return true;
    default:
        return false;
    }
}

}  // namespace

// GLFW_REPEAT never enters the queue. The press put in its place reaches the toolkit a frame after
// the release at the earliest, since release_frame holds back a second change of the same key.
void KeyQueue::push_key(int key, int scancode, int action, int mods) {
    if (action == GLFW_REPEAT) {
        events_.push_back(KeyEvent{KeyEvent::Kind::Key, key, scancode, GLFW_RELEASE, mods, 0});
        action = GLFW_PRESS;
    }
    events_.push_back(KeyEvent{KeyEvent::Kind::Key, key, scancode, action, mods, 0});
}

void KeyQueue::push_character(unsigned codepoint) {
    KeyEvent event;
    event.kind = KeyEvent::Kind::Character;
    event.codepoint = codepoint;
    events_.push_back(event);
}

void KeyQueue::push_mouse_button(int button, int action, double x, double y) {
    KeyEvent event;
    event.kind = KeyEvent::Kind::MouseButton;
    event.key = button;
    event.action = action;
    event.x = x;
    event.y = y;
    events_.push_back(event);
}

void KeyQueue::release_frame(const std::function<void(const KeyEvent&)>& deliver) {
    struct Change {
        int key;
        bool typed;  // its press typed a character
    };
    std::vector<Change> changed;
    bool command_pressed = false;
    bool characters = false;
    while (!events_.empty()) {
        const KeyEvent event = events_.front();
        if (event.kind == KeyEvent::Kind::MouseButton) {
            // Modifiers are not recorded in `changed`, so Ctrl and the click after it can share a
            // frame.
            if (characters || command_pressed || !changed.empty()) return;
            events_.pop_front();
            deliver(event);
            return;
        }
        if (event.kind == KeyEvent::Kind::Character) {
            if (command_pressed) return;
            characters = true;
        } else if (is_modifier(event.key)) {
            // Keys and characters are read with the modifiers held when they were pressed.
            if (characters || command_pressed) return;
        } else {
            const auto earlier = std::find_if(changed.begin(), changed.end(),
                                              [&](const Change& c) { return c.key == event.key; });
            const bool release = event.action == GLFW_RELEASE;
            // The entry stays after a typed key's release, so pressing "a" twice quickly delivers
            // the second press in the next frame.
            if (earlier != changed.end() && !(release && earlier->typed)) return;
            if (!release) {
                // The window system reports the character a key types right after its press.
                // Space both types and activates, so it always counts as a command.
                const bool typed = event.key != GLFW_KEY_SPACE && events_.size() > 1 &&
                                   events_[1].kind == KeyEvent::Kind::Character;
                // For "ab" and then Return, both letters go out now and Return waits for the next
                // frame.
                if (command_pressed || (!typed && characters)) return;
                changed.push_back({event.key, typed});
                command_pressed = !typed;
            } else if (earlier == changed.end()) {
                // A release of a key pressed in an earlier frame is recorded too, so its next
                // press waits.
                changed.push_back({event.key, false});
            }
        }
        events_.pop_front();
        deliver(event);
    }
}

}  // namespace glimtra
