/*
 * Two Windows notices, a window message on the interface thread and a console event on a thread of
 * its own, become one end request here. Both handlers are plain functions without an object, so
 * the constructor puts what they need into one record guarded by a mutex, and publish_settings
 * replaces the settings in it. The record is filled before the handlers go in, and emptied after
 * they are taken out.
 */
#include "platform/win32/session_end.hpp"
#include "platform/win32/end_request.hpp"

#include <mutex>
#include <optional>
#include <utility>

#include <windows.h>

namespace glimtra {
namespace {

// What the session's end saves. The console's events come on a thread of their own, possibly
// while the process ends, so it is guarded and never destroyed.
struct SessionSave {
    std::mutex mutex;
    std::optional<Settings> settings;  // present while a watch lives
    std::vector<std::string> process_args;
    std::shared_ptr<InterfaceQueue> queue;
};

SessionSave& session_save() {
    static auto* save = new SessionSave;
    return *save;
}

WNDPROC previous_procedure = nullptr;  // the interface thread's alone

// The caller holds the record's mutex.
void save_published(SessionSave& save) {
    if (save.settings) save_settings(*save.settings, save.process_args);
}

LRESULT CALLBACK watch_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_QUERYENDSESSION) return TRUE;
    if (message == WM_ENDSESSION) {
        // FALSE means the session's end was called off after the query, so nothing is saved and
        // the loop goes on.
        if (wparam != FALSE) {
            SessionSave& save = session_save();
            std::lock_guard lock(save.mutex);
            save_published(save);
            request_end();
        }
        return 0;
    }
    return CallWindowProcW(previous_procedure, window, message, wparam, lparam);
}

BOOL WINAPI watch_console(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    SessionSave& save = session_save();
    std::lock_guard lock(save.mutex);
    if (!save.settings) return FALSE;  // no watch: the process ends the plain way
    if (event == CTRL_CLOSE_EVENT) save_published(save);  // ended once this returns
    request_end();
    // Posted after request_end, so whoever takes this entry finds the end already requested.
    if (save.queue) save.queue->post({});
    return TRUE;
}

}  // namespace

Win32SessionEnd::Win32SessionEnd(void* window, const Settings& settings, std::vector<std::string> process_args,
                                 std::shared_ptr<InterfaceQueue> queue)
    : window_(window) {
    {
        SessionSave& save = session_save();
        std::lock_guard lock(save.mutex);
        save.settings = settings;
        save.process_args = std::move(process_args);
        save.queue = std::move(queue);
    }
    previous_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(static_cast<HWND>(window_), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watch_window)));
    SetConsoleCtrlHandler(watch_console, TRUE);
}

Win32SessionEnd::~Win32SessionEnd() {
    SetConsoleCtrlHandler(watch_console, FALSE);
    const HWND window = static_cast<HWND>(window_);
    // If someone wrapped the window after us, putting the old procedure back would cut theirs off.
    // Ours then stays in the chain and still forwards through previous_procedure.
    if (previous_procedure != nullptr &&
        GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&watch_window)) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_procedure));
    }
    SessionSave& save = session_save();
    std::lock_guard lock(save.mutex);
    // From here on a late console event returns FALSE and a late window message saves nothing.
    save.settings.reset();
    save.queue.reset();
}

// Without the qualifier this would call itself.
bool Win32SessionEnd::end_requested() const { return glimtra::end_requested(); }

void Win32SessionEnd::publish_settings(const Settings& settings) {
    SessionSave& save = session_save();
    std::lock_guard lock(save.mutex);
    save.settings = settings;
}

}  // namespace glimtra
