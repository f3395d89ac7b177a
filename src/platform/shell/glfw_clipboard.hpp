#pragma once

#include "platform/shell/glfw_shell.hpp"

namespace glimtra {

// The toolkit's text fields read and write the clipboard through the callbacks' clipboard when
// it is set (otherwise the window system's own way serves them). `callbacks` must outlive the
// toolkit's context.
void connect_text_fields_to_clipboard(ShellCallbacks& callbacks);

}  // namespace glimtra
