#pragma once

struct _XDisplay;

namespace glimtra {

// GLFW 3.3 drops a key press whose X timestamp equals the previous press's (it takes it for an
// input method's duplicate). Key-macro tools, remote desktops and fast typists produce such
// presses, and a dropped Return or Backspace types nothing at all. This spaces the timestamps of
// the server's own key presses 1 ms apart as Xlib reads them; presses an input method sends
// back on its own keep their time, so GLFW still drops those duplicates.
void keep_key_press_times_apart(_XDisplay* display);

}  // namespace glimtra
