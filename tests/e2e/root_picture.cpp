// Paints the screen's background for the capture tests: a plain grey root window with a picture at
// a given place, kept by the X server after this program ends.
//   glimtra-root-picture PICTURE.png X Y [TOP ROWS BOX OFFSET]
// With the last four, a chat box: a box BOX pixels high in the colour of the picture's top left
// pixel, showing the picture's rows TOP to TOP + ROWS from OFFSET pixels below its top.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <variant>
#include <vector>

#include "platform/picture/image_decode.hpp"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 8) {
        std::fprintf(stderr, "usage: glimtra-root-picture PICTURE.png X Y [TOP ROWS BOX OFFSET]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    auto decoded = glimtra::decode_clipboard_image(bytes, glimtra::ClipboardImageFormat::Png);
    if (!std::holds_alternative<glimtra::ClipboardImage>(decoded)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const auto& picture = std::get<glimtra::ClipboardImage>(decoded);
    const int left = std::atoi(argv[2]), top = std::atoi(argv[3]);
    const int picture_height = static_cast<int>(picture.height);
    const bool chat_box = argc == 8;
    const int first_row = chat_box ? std::atoi(argv[4]) : 0;
    const int rows = chat_box ? std::atoi(argv[5]) : picture_height;
    const int box = chat_box ? std::atoi(argv[6]) : picture_height;
    const int offset = chat_box ? std::atoi(argv[7]) : 0;

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
                                 ZPixmap, 0, nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    image->data = static_cast<char*>(std::calloc(std::size_t(image->bytes_per_line) * height, 1));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned long r = 0x60, g = 0x60, b = 0x60;
            const int px = x - left, py = y - top;
            if (px >= 0 && py >= 0 && px < static_cast<int>(picture.width) && py < box) {
                // A row of the picture, or the box's background where none is shown.
                const int row = first_row + py - offset;
                const bool shown = py >= offset && py < offset + rows && row < picture_height;
                const std::uint8_t* p = &picture.rgba[shown ? (std::size_t(row) * picture.width + px) * 4 : 0];
                r = p[0], g = p[1], b = p[2];
            }
            XPutPixel(image, x, y, (r << 16) | (g << 8) | b);
        }
    }
    const Pixmap pixmap = XCreatePixmap(display, root, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                        static_cast<unsigned>(DefaultDepth(display, screen)));
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
