/*
 * Gives the program's window its X11 names and its icon. The icon renderings are embedded in the
 * executable, so no picture file is read at run time; each is decoded on its own and those that
 * succeed go to GLFW together.
 */
#include "platform/shell/window_identity.hpp"

#include <GLFW/glfw3.h>

#include <span>
#include <variant>
#include <vector>

#include "main/embedded_file.hpp"
#include "platform/picture/image_decode.hpp"

// The icon's PNG renderings are linked into the program's read-only data.
GLIMTRA_EMBED_FILE(glimtra_icon_16, GLIMTRA_ICON_FOLDER "/glimtra-16.png")
GLIMTRA_EMBED_FILE(glimtra_icon_32, GLIMTRA_ICON_FOLDER "/glimtra-32.png")
GLIMTRA_EMBED_FILE(glimtra_icon_48, GLIMTRA_ICON_FOLDER "/glimtra-48.png")
GLIMTRA_EMBED_FILE(glimtra_icon_64, GLIMTRA_ICON_FOLDER "/glimtra-64.png")
GLIMTRA_EMBED_FILE(glimtra_icon_128, GLIMTRA_ICON_FOLDER "/glimtra-128.png")

namespace glimtra {

void hint_window_class() {
    glfwWindowHintString(GLFW_X11_CLASS_NAME, GLIMTRA_WM_CLASS);
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "glimtra");
}

void set_window_icon(GLFWwindow* window) {
    const std::span<const unsigned char> files[] = {
        glimtra_icon_16(), glimtra_icon_32(), glimtra_icon_48(), glimtra_icon_64(), glimtra_icon_128(),
    };
    std::vector<ClipboardImage> pictures;
    for (const auto file : files) {
        auto decoded = decode_clipboard_image(file, ClipboardImageFormat::Png);
        // A rendering that fails to decode or holds no pixels is left out, and the others still
        // serve.
        if (auto* picture = std::get_if<ClipboardImage>(&decoded); picture && !picture->rgba.empty()) {
            pictures.push_back(std::move(*picture));
        }
    }
    // Each GLFWimage only points at pixels owned by `pictures`, which must stay alive and
    // unchanged until GLFW has copied them during the call below.
    std::vector<GLFWimage> images;
    for (auto& picture : pictures) {
        images.push_back(GLFWimage{static_cast<int>(picture.width), static_cast<int>(picture.height),
                                   picture.rgba.data()});
    }
    if (!images.empty()) glfwSetWindowIcon(window, static_cast<int>(images.size()), images.data());
}

}  // namespace glimtra
