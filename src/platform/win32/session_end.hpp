#pragma once

#include <memory>
#include <string>
#include <vector>

#include "main/app/interface_queue.hpp"
#include "main/settings/settings.hpp"
#include "platform/desktop.hpp"

namespace glimtra {

// While it lives, the end of the Windows session or of the console that started the program ends
// the window's loop (see end_request.hpp: the capture overlay gives up too), so that the settings
// are saved as after a normal close:
// - WM_ENDSESSION (the window's procedure is wrapped meanwhile): the process may be ended as soon
//   as the window has answered, so the settings published by the last frame are saved right there
//   before the loop is asked to end; the session is never held up (WM_QUERYENDSESSION: yes);
// - Ctrl+C or Ctrl+Break in that console ask the loop to end; the console's closing also saves
//   the published settings first, for the same reason.
// Saved the way the App saves them: not at all in a "--ui-smoke" run. One at a time.
class Win32SessionEnd final : public SessionWatch {
public:
    // `window`: the program's window (an HWND). `settings`: what is saved until the first frame
    // publishes its own.
    Win32SessionEnd(void* window, const Settings& settings, std::vector<std::string> process_args,
                    std::shared_ptr<InterfaceQueue> queue);
    ~Win32SessionEnd() override;
    Win32SessionEnd(const Win32SessionEnd&) = delete;
    Win32SessionEnd& operator=(const Win32SessionEnd&) = delete;

    bool end_requested() const override;
    void publish_settings(const Settings& settings) override;

private:
    void* window_;
};

}  // namespace glimtra
