/*
 * Routes the toolkit's clipboard reads and writes to the callbacks' clipboard object, which
 * reaches the two plain functions as the toolkit's user data pointer.
 */
#include "platform/shell/glfw_clipboard.hpp"

#include <imgui.h>

#include <string>

namespace glimtra {
namespace {

const char* read_clipboard_for_gui(void* user_data) {
    static std::string text;  // the toolkit keeps the pointer until its next clipboard call
    text = static_cast<DesktopClipboard*>(user_data)->get_text();
    return text.c_str();
}

void write_clipboard_for_gui(void* user_data, const char* text) {
    // A null text becomes an empty string, so set_text is never handed a null pointer.
    static_cast<DesktopClipboard*>(user_data)->set_text(text != nullptr ? text : "");
}

}  // namespace

void connect_text_fields_to_clipboard(ShellCallbacks& callbacks) {
    if (!callbacks.clipboard) return;
    ImGuiIO& io = ImGui::GetIO();
    io.ClipboardUserData = callbacks.clipboard.get();
    io.GetClipboardTextFn = read_clipboard_for_gui;
    io.SetClipboardTextFn = write_clipboard_for_gui;
}

}  // namespace glimtra
