#include "platform/win32/hotkeys.hpp"

#include <algorithm>
#include <array>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <windows.h>

namespace glimtra {
namespace {

struct HotkeyDefinition {
    CaptureRequest request;
    char letter;  // lower case
    const char* name;
};

constexpr HotkeyDefinition HOTKEYS[] = {
    {CaptureRequest::SelectRegion, 'c', "Ctrl + Alt + C"},
    {CaptureRequest::ReadLastRegion, 'r', "Ctrl + Alt + R"},
    {CaptureRequest::ToggleFollow, 'f', "Ctrl + Alt + F"},
};

// How often keys that another program holds are tried again. There is no notice when another
// program gives a hotkey up, so this is the one timer; it runs only while a key is missing.
constexpr UINT RETRY_INTERVAL_MS = 3000;
constexpr UINT_PTR RETRY_TIMER = 1;

constexpr wchar_t WINDOW_CLASS[] = L"GlimtraHotkeys";
// Asks the thread to give the keys back and end.
constexpr UINT STOP_MESSAGE = WM_APP + 1;

// The key that types `letter` on the layout of the program in front (whose keys the user is
// typing), else on another installed layout.
UINT key_for(char letter) {
    const auto character = static_cast<wchar_t>(letter);
    DWORD thread = 0;
    if (HWND front = GetForegroundWindow()) thread = GetWindowThreadProcessId(front, nullptr);
    HKL first = GetKeyboardLayout(thread);
    std::vector<std::int16_t> scans{VkKeyScanExW(character, first)};
    const int count = GetKeyboardLayoutList(0, nullptr);
    if (count > 0) {
        std::vector<HKL> layouts(static_cast<std::size_t>(count));
        layouts.resize(static_cast<std::size_t>(std::max(0, GetKeyboardLayoutList(count, layouts.data()))));
        for (HKL layout : layouts) {
            if (layout != first) scans.push_back(VkKeyScanExW(character, layout));
        }
    }
    return hotkey_key(scans, letter);
}

}  // namespace

std::uint8_t hotkey_key(std::span<const std::int16_t> scans, char letter) {
    for (const std::int16_t scan : scans) {
        const auto bits = static_cast<std::uint16_t>(scan);
        const auto key = static_cast<std::uint8_t>(bits & 0xff);
        const auto shift = static_cast<std::uint8_t>(bits >> 8);
        if (scan == -1 || key == 0xff) continue;  // the layout does not type it
        if ((shift & ~1u) != 0) continue;         // only with Ctrl, Alt or a layout's own modifier
        return key;
    }
    // The virtual keys of the Latin letters are their upper-case ASCII codes.
    if (letter >= 'a' && letter <= 'z') return static_cast<std::uint8_t>(letter - 'a' + 'A');
    return static_cast<std::uint8_t>(letter);
}

struct Win32Hotkeys::Listener {
    std::shared_ptr<InterfaceQueue> queue;
    std::shared_ptr<std::optional<CaptureRequest>> pending;
    mutable std::mutex taken_mutex;
    std::vector<std::string> taken;
    std::array<bool, std::size(HOTKEYS)> held{};  // the thread's
    // Set by the thread before it says it has started.
    HWND window = nullptr;
    DWORD thread_id = 0;
    std::thread thread;

    void run(std::promise<void>& started) {
        thread_id = GetCurrentThreadId();
        HINSTANCE instance = GetModuleHandleW(nullptr);
        static const ATOM window_class = [instance] {
            WNDCLASSEXW description{};
            description.cbSize = sizeof description;
            description.lpfnWndProc = procedure;
            description.hInstance = instance;
            description.lpszClassName = WINDOW_CLASS;
            return RegisterClassExW(&description);
        }();
        if (window_class != 0) {
            window = CreateWindowExW(0, WINDOW_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
        }
        if (window != nullptr) take_missing();
        started.set_value();
        if (window == nullptr) return;
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    }

    // Registers the hotkeys not held yet; those another program holds are tried again later.
    void take_missing() {
        std::vector<std::string> missing;
        for (std::size_t i = 0; i < std::size(HOTKEYS); ++i) {
            if (held[i]) continue;
            const UINT key = key_for(HOTKEYS[i].letter);
            if (RegisterHotKey(window, static_cast<int>(i) + 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, key)) {
                held[i] = true;
            } else {
                missing.emplace_back(HOTKEYS[i].name);
            }
        }
        if (missing.empty()) {
            KillTimer(window, RETRY_TIMER);
        } else {
            SetTimer(window, RETRY_TIMER, RETRY_INTERVAL_MS, nullptr);
        }
        bool changed = false;
        {
            const std::lock_guard lock(taken_mutex);
            changed = missing != taken;
            taken = std::move(missing);
        }
        if (changed) queue->post({});
    }

    void give_back() {
        KillTimer(window, RETRY_TIMER);
        for (std::size_t i = 0; i < std::size(HOTKEYS); ++i) {
            if (held[i]) UnregisterHotKey(window, static_cast<int>(i) + 1);
            held[i] = false;
        }
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE) {
            const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        }
        auto* self = reinterpret_cast<Listener*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
        switch (message) {
        case WM_HOTKEY:
            if (wparam >= 1 && wparam <= std::size(HOTKEYS)) {
                self->queue->post([pending = self->pending, request = HOTKEYS[wparam - 1].request] { *pending = request; });
            }
            return 0;
        case WM_TIMER:
            if (wparam == RETRY_TIMER) self->take_missing();
            return 0;
        case STOP_MESSAGE:
            self->give_back();
            DestroyWindow(window);
            return 0;
        case WM_CLOSE:  // from another program: the keys stay ours
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
        }
    }
};

Win32Hotkeys::Win32Hotkeys(std::shared_ptr<InterfaceQueue> queue)
    : pending_(std::make_shared<std::optional<CaptureRequest>>()), listener_(std::make_unique<Listener>()) {
    listener_->queue = std::move(queue);
    listener_->pending = pending_;
    std::promise<void> started;
    const std::future<void> ready = started.get_future();
    try {
        listener_->thread = std::thread(
            [listener = listener_.get(), started = std::move(started)]() mutable { listener->run(started); });
    } catch (const std::system_error&) {
        return;  // no hotkeys, as where the system offers none
    }
    ready.wait();
}

Win32Hotkeys::~Win32Hotkeys() {
    if (!listener_->thread.joinable()) return;
    if (listener_->window != nullptr && !PostMessageW(listener_->window, STOP_MESSAGE, 0, 0)) {
        PostThreadMessageW(listener_->thread_id, WM_QUIT, 0, 0);
    }
    listener_->thread.join();
}

std::optional<CaptureRequest> Win32Hotkeys::take_request() { return std::exchange(*pending_, std::nullopt); }

std::vector<std::string> Win32Hotkeys::taken() const {
    const std::lock_guard lock(listener_->taken_mutex);
    return listener_->taken;
}

}  // namespace glimtra
