/*
 * Registers the capture keys with the desktop's shortcuts portal and turns their activation into
 * capture requests. A thread of its own runs a poll loop on the session bus, and each answer from
 * the portal starts the next step: interface check, session, binding, then signals for as long as
 * the session lasts. The conversation's own data is touched on that thread alone; the interface
 * thread sees the atomic state and whatever is posted to its queue. Destruction wakes the loop
 * through an eventfd, and the thread closes the session before it is joined.
 */
#include "platform/wayland/global_shortcuts.hpp"

#include "platform/wayland/portal_bus.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace glimtra {
namespace {

constexpr const char* PORTAL = "org.freedesktop.portal.Desktop";
constexpr const char* DESKTOP_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts";

// Ties the id sent when binding, which comes back with each activation, to the request it stands
// for. The hotkey is in the program's own notation and is converted before it is sent.
struct ShortcutDefinition {
    const char* id;
    CaptureRequest request;
    const char* hotkey;
    const char* description;  // shown by the desktop in its shortcut settings
};

constexpr ShortcutDefinition SHORTCUT_DEFINITIONS[] = {
    {"capture", CaptureRequest::SelectRegion, "Ctrl + Alt + C", "Glimtra: select a region of the screen and translate it"},
    {"repeat", CaptureRequest::ReadLastRegion, "Ctrl + Alt + R", "Glimtra: read the last region again"},
    {"follow", CaptureRequest::ToggleFollow, "Ctrl + Alt + F", "Glimtra: follow the last region, or stop"},
};

// Calls are answered at once (a result comes later as a signal), but the first one may wait for
// the bus to start the portal and its backends, which takes seconds on a busy machine. Nothing
// waits on them but this client's thread; closing the session at the end waits briefly.
constexpr std::uint64_t CALL_TIMEOUT_US = 60'000'000;
constexpr std::uint64_t CLOSE_TIMEOUT_US = 2'000'000;

// Tokens name the portal's objects for this connection; a second session in the same process
// gets new ones.
std::string unique_suffix() {
    // Atomic, because each PortalShortcuts object has its own thread. In process 4321 the first
    // suffixes are "4321_1" and "4321_2"; the underscore keeps the token valid as part of an
    // object path.
    static std::atomic<unsigned> made{0};
    return std::to_string(getpid()) + "_" + std::to_string(++made);
}

// Of the shortcuts (a(sa{sv}), as the portal describes them) next in `message`, how many have a
// key: a description of their trigger. -1 when the message does not read so.
int count_keyed(sd_bus_message* message) {
    // Leaves the message after the array when it succeeds. After -1 the read position is somewhere
    // inside, so the caller should read no further.
    if (sd_bus_message_enter_container(message, 'a', "(sa{sv})") < 0) return -1;
    int keyed = 0;
    while (sd_bus_message_enter_container(message, 'r', "sa{sv}") > 0) {
        const char* id = nullptr;
        if (sd_bus_message_read(message, "s", &id) < 0 || sd_bus_message_enter_container(message, 'a', "{sv}") < 0) {
            return -1;
        }
        while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
            const char* key = nullptr;
            const char* trigger = nullptr;
            if (sd_bus_message_read(message, "s", &key) < 0) return -1;
            // An empty trigger description counts as no key: with "Ctrl+Alt+C" for one shortcut
            // and empty text for two, the result is 1. Other properties, and a description that is
            // not a string, are skipped whole so that the next entry can be read.
            if (std::strcmp(key, "trigger_description") == 0 && sd_bus_message_read(message, "v", "s", &trigger) >= 0) {
                if (trigger != nullptr && *trigger != '\0') ++keyed;
            } else if (sd_bus_message_skip(message, "v") < 0) {
                return -1;
            }
            sd_bus_message_exit_container(message);
        }
        // Leaves the property array, then the shortcut's struct, so that the loop can enter the
        // next shortcut.
        sd_bus_message_exit_container(message);
        sd_bus_message_exit_container(message);
    }
    sd_bus_message_exit_container(message);
    return keyed;
}

// One conversation with the portal, driven by the bus on the client's thread: whether the portal
// has the interface, a session, the shortcuts bound, then what is activated.
class Conversation {
public:
    Conversation(sd_bus* bus, std::shared_ptr<InterfaceQueue> queue,
                 std::shared_ptr<std::optional<CaptureRequest>> pending, std::atomic<PortalShortcuts::State>& state)
        : bus_(bus), queue_(std::move(queue)), pending_(std::move(pending)), state_(state) {}
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;
    ~Conversation() {
        // Releasing a slot removes its callback. The callbacks hold a bare pointer to this object,
        // so none may outlive it.
        for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
    }

    // Sends the first question; false when the portal cannot be asked.
    bool start() {
        auto prefix = portal_request_prefix(bus_);
        if (!prefix) return false;
        request_prefix_ = std::move(*prefix);
        // Both signals are subscribed to before any session exists; their handlers ignore whatever
        // does not carry this session's path.
        if (!match<&Conversation::on_activated>(DESKTOP_PATH, SHORTCUTS, "Activated") ||
            !match<&Conversation::on_changed>(DESKTOP_PATH, SHORTCUTS, "ShortcutsChanged")) {
            return false;
        }
        // Offered only where the desktop's backend has the interface.
        sd_bus_slot* slot = nullptr;
        if (sd_bus_call_method_async(bus_, &slot, PORTAL, DESKTOP_PATH, "org.freedesktop.DBus.Properties", "Get",
                                     dispatch<&Conversation::on_version>, this, "ss", SHORTCUTS, "version") < 0) {
            return false;
        }
        slots_.push_back(slot);
        return true;
    }

    // Closes the session, if there is one.
    void close() {
        // Empty when no session was made or the portal has already closed it.
        if (session_.empty()) return;
        sd_bus_message* call = nullptr;
        if (sd_bus_message_new_method_call(bus_, &call, PORTAL, session_.c_str(), "org.freedesktop.portal.Session",
                                           "Close") >= 0) {
            // A blocking call, since the loop that would handle an asynchronous reply has ended.
            // The result is ignored, and a silent portal costs at most CLOSE_TIMEOUT_US.
            sd_bus_call(bus_, call, CLOSE_TIMEOUT_US, nullptr, nullptr);
        }
        sd_bus_message_unref(call);
        session_.clear();
    }

private:
    using Handler = int (Conversation::*)(sd_bus_message*);

    // Adapts a member function to the plain callback sd-bus expects. The handler is fixed at
    // compile time, so the data pointer only has to carry the object.
    template <Handler handler>
    static int dispatch(sd_bus_message* message, void* data, sd_bus_error* /*error*/) {
        return (static_cast<Conversation*>(data)->*handler)(message);
    }

    template <Handler handler>
    bool match(const char* path, const char* interface, const char* member) {
        sd_bus_slot* slot = nullptr;
        if (sd_bus_match_signal(bus_, &slot, PORTAL, path, interface, member, dispatch<handler>, this) < 0) {
            return false;
        }
        slots_.push_back(slot);
        return true;
    }

    // Must come before the call that carries `token`: the portal answers from an object whose path
    // ends in that token, and a response sent before the match exists would be lost.
    template <Handler handler>
    bool await_response(const std::string& token) {
        return match<handler>((request_prefix_ + token).c_str(), "org.freedesktop.portal.Request", "Response");
    }

    // Sends `call` (taking it); its reply only says whether the portal took the request.
    bool send(sd_bus_message* call) {
        sd_bus_slot* slot = nullptr;
        const int sent = sd_bus_call_async(bus_, &slot, call, dispatch<&Conversation::on_accepted>, this,
                                           CALL_TIMEOUT_US);
        // sd-bus holds its own reference while the call is under way, so ours is dropped whether
        // or not sending worked.
        sd_bus_message_unref(call);
        if (sent < 0) return false;
        slots_.push_back(slot);
        return true;
    }

    // Posts an empty task only when the state really changes, which wakes the interface thread to
    // look at it without waking it for repeated reports.
    void become(PortalShortcuts::State state) {
        if (state_.exchange(state) != state) queue_->post({});
    }

    // Only the success of the property read matters; the version number itself is not looked at.
    int on_version(sd_bus_message* reply) {
        if (sd_bus_message_is_method_error(reply, nullptr) || !create_session()) {
            become(PortalShortcuts::State::Unavailable);
        }
        return 0;
    }

    // Shared by the session and bind calls. Success changes nothing here, because the outcome
    // arrives later in the Response signal.
    int on_accepted(sd_bus_message* reply) {
        if (sd_bus_message_is_method_error(reply, nullptr)) become(PortalShortcuts::State::Unavailable);
        return 0;
    }

    // True means only that the request was sent; on_session continues when the response comes. The
    // same token names both the request and the session.
    bool create_session() {
        const std::string token = "glimtra_session" + unique_suffix();
        if (!await_response<&Conversation::on_session>(token)) return false;
        sd_bus_message* call = nullptr;
        if (sd_bus_message_new_method_call(bus_, &call, PORTAL, DESKTOP_PATH, SHORTCUTS, "CreateSession") < 0 ||
            sd_bus_message_append(call, "a{sv}", 2, "handle_token", "s", token.c_str(), "session_handle_token", "s",
                                  token.c_str()) < 0) {
            sd_bus_message_unref(call);
            return false;
        }
        return send(call);
    }

    int on_session(sd_bus_message* message) {
        // Starts at the value for failure, so a code that was never filled in does not pass for
        // success.
        std::uint32_t code = 2;
        const bool read = read_portal_response(message, code, [this, message](std::string_view key) {
            if (key != "session_handle") return false;
            // Documented as a string holding an object path; some portals send the path itself.
            const char* handle = nullptr;
            // A read with the wrong type fails without consuming the value, so the second attempt
            // starts at the same place.
            if (sd_bus_message_read(message, "v", "s", &handle) < 0 &&
                sd_bus_message_read(message, "v", "o", &handle) < 0) {
                return false;
            }
            // The text belongs to the message, so it is copied into session_ before the message
            // goes away.
            if (handle != nullptr) session_ = handle;
            return true;
        });
        if (!read || code != 0 || session_.empty() || !bind()) become(PortalShortcuts::State::Unavailable);
        return 0;
    }

    // Needs session_ to be set. It watches for the session's end first, then sends all the
    // shortcuts in one request; on_bound receives the result.
    bool bind() {
        if (!match<&Conversation::on_closed>(session_.c_str(), "org.freedesktop.portal.Session", "Closed")) return false;
        const std::string token = "glimtra_bind" + unique_suffix();
        if (!await_response<&Conversation::on_bound>(token)) return false;

        sd_bus_message* call = nullptr;
        if (sd_bus_message_new_method_call(bus_, &call, PORTAL, DESKTOP_PATH, SHORTCUTS, "BindShortcuts") < 0) {
            return false;
        }
        // The arguments must follow the portal's signature: session path, shortcut array, a
        // string, then options. Once one append fails, `built` stays false and skips the rest,
        // leaving a single place to release the message.
        bool built = sd_bus_message_append(call, "o", session_.c_str()) >= 0 &&
                     sd_bus_message_open_container(call, 'a', "(sa{sv})") >= 0;
        for (const ShortcutDefinition& shortcut : SHORTCUT_DEFINITIONS) {
            // "Ctrl + Alt + C" goes out as "CTRL+ALT+c". It is only a preference; the desktop may
            // assign another key or none.
            const std::string trigger = xdg_shortcut_trigger(shortcut.hotkey);
            built = built && sd_bus_message_append(call, "(sa{sv})", shortcut.id, 2, "description", "s",
                                                   shortcut.description, "preferred_trigger", "s",
                                                   trigger.c_str()) >= 0;
        }
        built = built && sd_bus_message_close_container(call) >= 0 &&
                sd_bus_message_append(call, "sa{sv}", "", 1, "handle_token", "s", token.c_str()) >= 0;
        if (!built) {
            sd_bus_message_unref(call);
            return false;
        }
        return send(call);
    }

    int on_bound(sd_bus_message* message) {
        std::uint32_t code = 2;
        // Stays 0 when the response lists no shortcuts, and count_keyed gives -1 for an unreadable
        // list; both end as Unassigned, provided the code is 0.
        int keyed = 0;
        read_portal_response(message, code, [message, &keyed](std::string_view key) {
            if (key != "shortcuts" || sd_bus_message_enter_container(message, 'v', "a(sa{sv})") < 0) return false;
            keyed = count_keyed(message);
            sd_bus_message_exit_container(message);
            return true;
        });
        // Refused (1) or failed (2): the X grabs stay the only keys.
        if (code != 0) {
            become(PortalShortcuts::State::Unavailable);
        } else {
            become(keyed > 0 ? PortalShortcuts::State::Bound : PortalShortcuts::State::Unassigned);
        }
        return 0;
    }

    // The user gave the shortcuts keys in the desktop's settings, or took them away.
    int on_changed(sd_bus_message* message) {
        const char* session = nullptr;
        if (sd_bus_message_read(message, "o", &session) < 0 || session_.empty() || session_ != session) return 0;
        const PortalShortcuts::State now = state_.load();
        // Before the bind response on_bound decides the state, and after Unavailable a late signal
        // must not bring the shortcuts back.
        if (now != PortalShortcuts::State::Bound && now != PortalShortcuts::State::Unassigned) return 0;
        const int keyed = count_keyed(message);
        // An unreadable list leaves the state as it was.
        if (keyed >= 0) become(keyed > 0 ? PortalShortcuts::State::Bound : PortalShortcuts::State::Unassigned);
        return 0;
    }

    int on_closed(sd_bus_message* /*message*/) {
        // Forgetting the path makes close() skip a session that no longer exists, and makes the
        // other handlers drop late signals for it.
        session_.clear();
        become(PortalShortcuts::State::Unavailable);
        return 0;
    }

    int on_activated(sd_bus_message* message) {
        const char* session = nullptr;
        const char* id = nullptr;
        if (sd_bus_message_read(message, "os", &session, &id) < 0 || session_.empty() || session_ != session) {
            return 0;
        }
        for (const ShortcutDefinition& shortcut : SHORTCUT_DEFINITIONS) {
            if (std::strcmp(shortcut.id, id) != 0) continue;
            // The task holds its own share of `pending`, so it can still run after this object and
            // PortalShortcuts are gone. It writes on the interface thread, where take_request
            // reads, so the value needs no lock; a second activation before that read replaces the
            // first.
            queue_->post([pending = pending_, request = shortcut.request] { *pending = request; });
        }
        return 0;
    }

    sd_bus* bus_;
    std::shared_ptr<InterfaceQueue> queue_;
    std::shared_ptr<std::optional<CaptureRequest>> pending_;
    // Refers to the PortalShortcuts object, which outlives the conversation because its destructor
    // joins the thread.
    std::atomic<PortalShortcuts::State>& state_;
    // Keeps the callbacks registered: matches and pending calls stay active until the destructor
    // releases them.
    std::vector<sd_bus_slot*> slots_;
    std::string request_prefix_;
    std::string session_;
};

}  // namespace

// Cuts the text at each plus sign, trims spaces and joins the translated parts: "Ctrl + Alt + C"
// becomes "CTRL", "ALT" and "c", so "CTRL+ALT+c". Empty parts are dropped, and an empty hotkey
// gives an empty trigger.
std::string xdg_shortcut_trigger(std::string_view hotkey) {
    std::string trigger;
    while (!hotkey.empty()) {
        const std::size_t plus = hotkey.find('+', 1);  // a "+" key of its own stays a key
        std::string_view part = hotkey.substr(0, plus);
        hotkey.remove_prefix(plus == std::string_view::npos ? hotkey.size() : plus + 1);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (part.empty()) continue;
        std::string name;
        if (part == "Ctrl" || part == "Control") {
            name = "CTRL";
        } else if (part == "Alt") {
            name = "ALT";
        } else if (part == "Shift") {
            name = "SHIFT";
        } else if (part == "Super" || part == "Win" || part == "Meta") {
            name = "LOGO";
        } else if (part.size() == 1) {
            // A capital letter is a different keysym from the small one, hence the lower case. The
            // cast to unsigned char is needed because tolower is undefined for negative values.
            name = static_cast<char>(std::tolower(static_cast<unsigned char>(part.front())));
        } else {
            // Longer names pass through unchanged, so they must already be spelled as keysym
            // names.
            name = part;
        }
        trigger += (trigger.empty() ? "" : "+") + name;
    }
    return trigger;
}

// The thread starts last, when the stop descriptor it polls is ready. Without that descriptor it
// could not be woken to end, so no thread is started.
PortalShortcuts::PortalShortcuts(std::shared_ptr<InterfaceQueue> queue) : queue_(std::move(queue)) {
    stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd_ < 0) {
        state_ = State::Unavailable;
        return;
    }
    thread_ = std::thread([this] { run(); });
}

// The thread must be joined before the descriptor is closed, since its loop polls it. Joining can
// wait for the closing of the session.
PortalShortcuts::~PortalShortcuts() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(stop_fd_, &one, sizeof one);
        thread_.join();
    }
    if (stop_fd_ >= 0) ::close(stop_fd_);
}

void PortalShortcuts::run() {
    const auto give_up = [this] {
        if (state_.exchange(State::Unavailable) != State::Unavailable) queue_->post({});
    };
    sd_bus* opened = nullptr;
    if (sd_bus_open_user(&opened) < 0) return give_up();
    const BusConnection bus(opened);
    // Declared after `bus`, so it is destroyed first and releases its slots while the connection
    // object still exists.
    Conversation conversation(bus.get(), queue_, pending_, state_);
    if (!conversation.start()) return give_up();

    for (;;) {
        int processed = 0;
        // Works through everything sd-bus has already read or queued; poll watches only the socket
        // and would not report messages waiting in memory.
        while ((processed = sd_bus_process(bus.get(), nullptr)) > 0) {
        }
        if (processed < 0) {
            give_up();  // the bus went away
            break;
        }
        // Rebuilt on each turn, because the events sd-bus wants depend on whether it has output
        // left to write.
        pollfd watched[2] = {{sd_bus_get_fd(bus.get()), static_cast<short>(sd_bus_get_events(bus.get())), 0},
                             {stop_fd_, POLLIN, 0}};
        std::uint64_t until = 0;
        int timeout_ms = -1;
        // sd-bus gives an absolute time on the monotonic clock, which steady_clock also reads on
        // Linux; UINT64_MAX means no deadline, so poll waits without limit.
        if (sd_bus_get_timeout(bus.get(), &until) > 0 && until != UINT64_MAX) {
            const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
            // Rounds up to whole milliseconds: 1500 microseconds left become 2 ms. Rounding down
            // would wake the loop before the deadline and make it spin. A deadline already past
            // gives 0.
            timeout_ms = until > static_cast<std::uint64_t>(now)
                             ? static_cast<int>((until - static_cast<std::uint64_t>(now) + 999) / 1000)
                             : 0;
        }
        // After an interrupting signal both `revents` are still 0, so the loop simply goes round
        // again.
        if (poll(watched, 2, timeout_ms) < 0 && errno != EINTR) break;
        if ((watched[1].revents & POLLIN) != 0) break;
    }
    conversation.close();
}

}  // namespace glimtra
