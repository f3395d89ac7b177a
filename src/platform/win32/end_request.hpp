#pragma once

namespace glimtra {

// The program's wish to end (the session ends, or the process is asked to), for every loop that
// waits: the window's loop and the capture overlay's, which runs inside a frame. Thread-safe.
void request_end();
bool end_requested();
// A manual-reset event (a HANDLE) that is set once the end is requested, for waits on it; null
// when it could not be made (then only end_requested tells).
void* end_request_event();

}  // namespace glimtra
