#include <gtest/gtest.h>

#include <sstream>
#include <string>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "platform/shell/key_queue.hpp"

namespace glimtra {
namespace {

// Events written as words: "+A" press, "*A" repeat, "-A" release, "'a" the character a; keys are letters or
// ENTER, CTRL, SPACE, BS, and M is the left mouse button.
int key_code(const std::string& name) {
    if (name == "ENTER") return GLFW_KEY_ENTER;
    if (name == "CTRL") return GLFW_KEY_LEFT_CONTROL;
    if (name == "SPACE") return GLFW_KEY_SPACE;
    if (name == "BS") return GLFW_KEY_BACKSPACE;
    return GLFW_KEY_A + (name[0] - 'A');
}

std::string word(const KeyEvent& event) {
    if (event.kind == KeyEvent::Kind::Character) return "'" + std::string(1, static_cast<char>(event.codepoint));
    if (event.kind == KeyEvent::Kind::MouseButton) return event.action == GLFW_RELEASE ? "-M" : "+M";
    std::string name;
    switch (event.key) {
    case GLFW_KEY_ENTER: name = "ENTER"; break;
    case GLFW_KEY_LEFT_CONTROL: name = "CTRL"; break;
    case GLFW_KEY_SPACE: name = "SPACE"; break;
    case GLFW_KEY_BACKSPACE: name = "BS"; break;
    default: name = std::string(1, static_cast<char>('A' + (event.key - GLFW_KEY_A)));
    }
    return (event.action == GLFW_RELEASE ? "-" : "+") + name;
}

// The frames in which the queue hands out the events, as "[...] [...]".
std::string frames_of(const std::string& events) {
    KeyQueue queue;
    std::istringstream in(events);
    for (std::string w; in >> w;) {
        if (w[0] == '\'') queue.push_character(static_cast<unsigned char>(w[1]));
        else if (w.substr(1) == "M") queue.push_mouse_button(GLFW_MOUSE_BUTTON_LEFT, w[0] == '+' ? GLFW_PRESS : GLFW_RELEASE, 0, 0);
        else queue.push_key(key_code(w.substr(1)), 0, w[0] == '+' ? GLFW_PRESS : w[0] == '*' ? GLFW_REPEAT : GLFW_RELEASE, 0);
    }
    std::string frames;
    for (int guard = 0; !queue.empty() && guard < 100; ++guard) {
        std::string frame;
        queue.release_frame([&](const KeyEvent& event) { frame += (frame.empty() ? "" : " ") + word(event); });
        frames += (frames.empty() ? "[" : " [") + frame + "]";
    }
    return frames;
}

TEST(KeyQueue, EachFrameTakesOnlyWhatItCanSee) {
    const struct {
        const char* events;
        const char* frames;
    } cases[] = {
        // Typed letters, press and release alike, go together.
        {"+A 'a -A +B 'b -B", "[+A 'a -A +B 'b -B]"},
        // A line break between letters: the letters before it, then the key, then the rest.
        {"+A 'a -A +ENTER -ENTER +B 'b -B", "[+A 'a -A] [+ENTER] [-ENTER +B 'b -B]"},
        // Two line breaks in a row: a release and a new press in one frame would look like a held
        // key, so every change gets a frame.
        {"+ENTER -ENTER +ENTER -ENTER", "[+ENTER] [-ENTER] [+ENTER] [-ENTER]"},
        // Ctrl + V: the modifier does not split, the V press types nothing and ends the frame.
        {"+CTRL +V -V -CTRL +A 'a", "[+CTRL +V] [-V -CTRL +A 'a]"},
        // Characters and keys are read with the modifiers held when they were pressed.
        {"+A 'a -A +CTRL +ENTER", "[+A 'a -A] [+CTRL +ENTER]"},
        {"+CTRL +A -CTRL -A", "[+CTRL +A] [-CTRL -A]"},
        // A repeat is a release and a new press.
        {"+BS *BS -BS", "[+BS] [-BS] [+BS] [-BS]"},
        // Space types a character and also activates: its press stands alone before its character.
        {"+SPACE 'x -SPACE", "[+SPACE] ['x -SPACE]"},
        {"+A 'a -A +SPACE 'x -SPACE", "[+A 'a -A] [+SPACE] ['x -SPACE]"},
        {"+BS -BS +BS -BS +A 'a", "[+BS] [-BS] [+BS] [-BS +A 'a]"},
        // A click (which may move the focus) between keys: what came before it acts where the
        // focus was, what follows where the click put it, however slow the frame that gathered
        // them all.
        {"+M -M +CTRL +A -A -CTRL +BS -BS", "[+M] [-M] [+CTRL +A] [-A -CTRL +BS] [-BS]"},
        {"+A 'a -A +M -M +B 'b", "[+A 'a -A] [+M] [-M] [+B 'b]"},
        {"+CTRL +M -M -CTRL", "[+CTRL +M] [-M] [-CTRL]"},
    };
    for (const auto& c : cases) EXPECT_EQ(frames_of(c.events), c.frames) << c.events;
}

}  // namespace
}  // namespace glimtra
