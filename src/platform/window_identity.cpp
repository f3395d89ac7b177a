/*
 * Gives the program's window its class name and its icon. The icon's renderings are built into the
 * program, decoded when needed and handed to GLFW as one set, so no icon file is looked up at run
 * time. GLFW reads hints when it creates a window, so hint_window_class has to run before that and
 * set_window_icon after it.
 */
#include "platform/window_identity.hpp"

#include <GLFW/glfw3.h>

#include <span>
#include <variant>
#include <vector>

#include "platform/image_decode.hpp"

// The icon's PNG renderings are linked into the program's read-only data.
#define GLIMTRA_EMBED_ICON(SIZE)                                                \
    asm(".pushsection .rodata\n"                                                \
        ".global glimtra_icon_" #SIZE "\n"                                      \
        ".hidden glimtra_icon_" #SIZE "\n"                                      \
        ".global glimtra_icon_" #SIZE "_end\n"                                  \
        ".hidden glimtra_icon_" #SIZE "_end\n"                                  \
        "glimtra_icon_" #SIZE ":\n"                                             \
        ".incbin \"" GLIMTRA_ICON_FOLDER "/glimtra-" #SIZE ".png\"\n"           \
        "glimtra_icon_" #SIZE "_end:\n"                                         \
        ".popsection\n");                                                       \
    extern "C" const unsigned char glimtra_icon_##SIZE[];                       \
    extern "C" const unsigned char glimtra_icon_##SIZE##_end[];

// Each size needs its PNG in the icon folder at build time, and an entry in set_window_icon to be
// used: 16 reads glimtra-16.png and defines glimtra_icon_16 and glimtra_icon_16_end.
GLIMTRA_EMBED_ICON(16)
GLIMTRA_EMBED_ICON(32)
GLIMTRA_EMBED_ICON(48)
GLIMTRA_EMBED_ICON(64)
GLIMTRA_EMBED_ICON(128)

namespace glimtra {

void hint_window_class() {
    glfwWindowHintString(GLFW_X11_CLASS_NAME, GLIMTRA_WM_CLASS);
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "glimtra");
}

void set_window_icon(GLFWwindow* window) {
    // The end label sits right behind the last byte, so each pair of labels spans exactly one PNG
    // file.
    const std::span<const unsigned char> files[] = {
        {glimtra_icon_16, glimtra_icon_16_end},   {glimtra_icon_32, glimtra_icon_32_end},
        {glimtra_icon_48, glimtra_icon_48_end},   {glimtra_icon_64, glimtra_icon_64_end},
        {glimtra_icon_128, glimtra_icon_128_end},
    };
    std::vector<ClipboardImage> pictures;
    for (const auto file : files) {
        auto decoded = decode_clipboard_image(file, ClipboardImageFormat::Png);
        // A rendering that does not decode is left out, and the others still serve.
        if (auto* picture = std::get_if<ClipboardImage>(&decoded); picture && !picture->rgba.empty()) {
            pictures.push_back(std::move(*picture));
        }
    }
    // These entries only point into `pictures`, which must live until GLFW has copied the pixels.
    std::vector<GLFWimage> images;
    for (auto& picture : pictures) {
        images.push_back(GLFWimage{static_cast<int>(picture.width), static_cast<int>(picture.height),
                                   picture.rgba.data()});
    }
    // A count of zero would make GLFW go back to the default icon.
    if (!images.empty()) glfwSetWindowIcon(window, static_cast<int>(images.size()), images.data());
}

}  // namespace glimtra
