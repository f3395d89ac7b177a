#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "main/app/window_shell.hpp"

namespace glimtra {

// Pictures on the GPU for the interface and the rendered frame read back, in the window's OpenGL
// context (current on the calling thread).

// A texture of straight-alpha RGBA pixels, rows top to bottom; none for an empty picture or one
// whose pixels do not fill `width` x `height`.
std::unique_ptr<Texture> upload_texture(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba);

// The frame just rendered, `width` x `height` pixels.
Screenshot read_back_frame(int width, int height);

}  // namespace glimtra
