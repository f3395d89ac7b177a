// Prints the name of the cursor the X server shows now (empty when it has none).
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 2;
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (image == nullptr) return 1;
    std::printf("%s\n", image->name != nullptr ? image->name : "");
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
