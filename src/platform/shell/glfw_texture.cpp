/*
 * Moves RGBA pictures with 8 bits per channel between memory and the GPU. upload_texture checks
 * the pixels, fills an OpenGL texture and returns it in an object that deletes it on destruction;
 * read_back_frame copies the framebuffer out, flips it and divides the alpha out of the colours.
 * Destroying a texture needs the OpenGL context current too.
 */
#include "platform/shell/glfw_texture.hpp"

#include <GLFW/glfw3.h>  // with the system's OpenGL header

#ifndef GL_CLAMP_TO_EDGE  // OpenGL 1.2; Windows' own header stops at 1.1
#define GL_CLAMP_TO_EDGE 0x812F
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "main/screen/screen_image.hpp"

namespace glimtra {
namespace {

// Sole owner of one OpenGL texture name; a copy would delete the same name a second time.
class GlTexture final : public Texture {
public:
    GlTexture(GLuint id, std::uint32_t width, std::uint32_t height) : id_(id), width_(width), height_(height) {}
    ~GlTexture() override { glDeleteTextures(1, &id_); }
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;

    // The texture's name carried in a pointer-sized value, not an address to read from.
    void* id() const override { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id_)); }
    std::uint32_t width() const override { return width_; }
    std::uint32_t height() const override { return height_; }

private:
    GLuint id_;
    std::uint32_t width_;
    std::uint32_t height_;
};

}  // namespace

std::unique_ptr<Texture> upload_texture(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba) {
    // Checked before OpenGL makes anything, so a refused picture leaves nothing to delete.
    if (width == 0 || height == 0 || !holds_pixels(rgba.size(), width, height)) return nullptr;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Under the default repeat, linear filtering would mix the opposite edge into the border
    // pixels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // These settings belong to the context and outlast each upload; a leftover row length would
    // skew the rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return std::make_unique<GlTexture>(id, width, height);
}

// As straight-alpha RGBA, top row first. The renderer blends colours onto a transparent surface,
// so the framebuffer holds premultiplied colours.
Screenshot read_back_frame(int width, int height) {
    Screenshot shot;
    shot.width = static_cast<std::uint32_t>(width);
    shot.height = static_cast<std::uint32_t>(height);
    const std::size_t row = std::size_t{shot.width} * 4;
    std::vector<std::uint8_t> bottom_up(row * shot.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    shot.rgba.resize(bottom_up.size());
    for (std::uint32_t y = 0; y < shot.height; ++y) {
        // OpenGL returns the bottom row first: at height 3, target row 0 comes from source row 2.
        const std::uint8_t* source = bottom_up.data() + (shot.height - 1 - y) * row;
        std::uint8_t* target = shot.rgba.data() + y * row;
        for (std::size_t i = 0; i < row; i += 4) {
            const unsigned alpha = source[i + 3];
            for (int c = 0; c < 3; ++c) {
                // Adding alpha / 2 rounds to nearest: colour 64 at alpha 128 gives (16320 + 64) /
                // 128 = 128. Alpha 0 has no colour to recover and would divide by zero; the cap
                // holds colours greater than their alpha.
                target[i + c] = alpha == 0 ? 0
                                           : static_cast<std::uint8_t>(std::min(
                                                 255u, (source[i + c] * 255u + alpha / 2) / alpha));
            }
            target[i + 3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return shot;
}

}  // namespace glimtra
