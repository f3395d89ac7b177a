/*
 * Routes the GUI toolkit's clipboard reads and writes to the two functions held in ShellCallbacks,
 * found again through the user data pointer.
 */
#include "platform/glfw_clipboard.hpp"

#include <imgui.h>

#include <string>

namespace glimtra {
namespace {

const char* read_clipboard_for_gui(void* user_data) {
    static std::string text;  // the toolkit keeps the pointer until its next clipboard call
    text = static_cast<ShellCallbacks*>(user_data)->read_clipboard_text();
    return text.c_str();
}

void write_clipboard_for_gui(void* user_data, const char* text) {
    static_cast<ShellCallbacks*>(user_data)->write_clipboard_text(text != nullptr ? text : "");
}

}  // namespace

void connect_text_fields_to_clipboard(ShellCallbacks& callbacks) {
    // With either function unset nothing is installed, so the toolkit keeps the handlers it had.
    if (!callbacks.read_clipboard_text || !callbacks.write_clipboard_text) return;
    ImGuiIO& io = ImGui::GetIO();
    // Only the address is stored: callbacks must outlive the toolkit's clipboard use and not move.
    io.ClipboardUserData = &callbacks;
    io.GetClipboardTextFn = read_clipboard_for_gui;
    io.SetClipboardTextFn = write_clipboard_for_gui;
}

}  // namespace glimtra
