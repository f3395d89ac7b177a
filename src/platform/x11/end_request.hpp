#pragma once

namespace glimtra {

// The program's wish to end (a signal of the desktop session), for every loop that waits: the
// window's loop and the capture overlay's, which runs inside a frame. Thread-safe.
void request_end();
bool end_requested();
// Becomes readable once the end is requested, and stays so; -1 when it could not be made (then
// only end_requested tells).
int end_request_descriptor();

}  // namespace glimtra
