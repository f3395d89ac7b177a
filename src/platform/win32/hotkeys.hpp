#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "main/app/interface_queue.hpp"
#include "main/screen/screen_capture.hpp"

namespace glimtra {

// The virtual key to register for a hotkey's letter. `scans` are VkKeyScanEx's answers for the
// lower-case letter on the keyboard layouts, the likeliest layout first: the first layout that
// types the letter without Ctrl or Alt gives the key; where none does (Cyrillic, Greek, ...), the
// key of the Latin letter, which those layouts keep where a US keyboard has it.
std::uint8_t hotkey_key(std::span<const std::int16_t> scans, char letter);

// Ctrl + Alt + C, Ctrl + Alt + R and Ctrl + Alt + F, registered with RegisterHotKey on a
// message-only window of a thread of its own, so that they work while another program has the
// focus. A press posts its request to the interface thread. Keys another program holds are tried
// again every few seconds, and only while some are missing; a change in what is taken wakes the
// interface thread too. The keys are given back with the object.
class Win32Hotkeys {
public:
    explicit Win32Hotkeys(std::shared_ptr<InterfaceQueue> queue);
    ~Win32Hotkeys();
    Win32Hotkeys(const Win32Hotkeys&) = delete;
    Win32Hotkeys& operator=(const Win32Hotkeys&) = delete;

    // The last hotkey pressed since the previous call. The interface thread.
    std::optional<CaptureRequest> take_request();
    // The hotkeys ("Ctrl + Alt + C") that another program holds now. Any thread.
    std::vector<std::string> taken() const;

private:
    struct Listener;  // the thread and its window

    // Set by tasks the thread posts; shared with them, as they may run after the object is gone.
    std::shared_ptr<std::optional<CaptureRequest>> pending_;
    std::unique_ptr<Listener> listener_;
};

}  // namespace glimtra
