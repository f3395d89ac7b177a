/*
 * Asks the desktop portal for a screenshot over a session bus connection of its own and turns the
 * file the portal names into pixels. take_portal_screenshot subscribes to the request's signal,
 * makes the call, then pumps the bus until take_response has filled the Response on its stack or
 * the deadline passes. The URI received goes through file_of to a path, whose file is read into
 * memory, removed and decoded as PNG.
 */
#include "platform/wayland/portal_screenshot.hpp"

#include <atomic>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture/image_decode.hpp"
#include "platform/wayland/portal_bus.hpp"

namespace glimtra {
namespace {

PlatformError failure(std::string what) { return PlatformError{.detail = std::move(what)}; }

struct SlotDeleter {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};

// The portal's answer on the request object.
struct Response {
    bool arrived = false;
    std::uint32_t code = 2;  // 0 success, 1 cancelled by the user, 2 otherwise
    std::string uri;
};

// Runs inside sd_bus_process on the waiting thread; `data` is the Response that
// take_portal_screenshot polls. `arrived` is set before anything is read, so a message that cannot
// be read still ends the wait, with `code` left at 2 if not even that was read.
int take_response(sd_bus_message* message, void* data, sd_bus_error* /*error*/) {
    auto& response = *static_cast<Response*>(data);
    response.arrived = true;
    read_portal_response(message, response.code, [&](std::string_view key) {
        const char* uri = nullptr;
        if (key != "uri" || sd_bus_message_read(message, "v", "s", &uri) < 0) return false;
        // The string lives in the message, so it is copied before the message goes away.
        if (uri != nullptr) response.uri = uri;
        return true;
    });
    return 0;
}

// "file:///tmp/a%20b.png" as a path; nothing for other schemes or a broken escape.
std::optional<std::filesystem::path> file_of(const std::string& uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    std::string path;
    for (std::size_t i = scheme.size(); i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size()) {
            unsigned byte = 0;
            const char* digits = uri.data() + i + 1;
            // Both digits must be consumed: "%20" gives 0x20, a space, while "%2g" stops after one
            // digit and is rejected.
            if (std::from_chars(digits, digits + 2, byte, 16).ptr != digits + 2) return std::nullopt;
            path += static_cast<char>(byte);
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return std::filesystem::path(path);
}

// sd-bus reports errors as negative errno values, hence the sign change for strerror.
std::string bus_failure(const char* what, int code) { return std::string(what) + ": " + std::strerror(-code); }

}  // namespace

PlatformResult<ScreenImage> take_portal_screenshot(std::chrono::milliseconds patience) {
    sd_bus* opened = nullptr;
    if (const int code = sd_bus_open_user(&opened); code < 0) return failure(bus_failure("no session bus", code));
    const BusConnection bus(opened);

    // The request object's path is known before the call, so that the answer cannot come first.
    static std::atomic<unsigned> requests{0};
    // The counter keeps tokens distinct within the process, even between threads: "glimtra1", then
    // "glimtra2".
    const std::string token = "glimtra" + std::to_string(++requests);
    const auto prefix = portal_request_prefix(bus.get());
    if (!prefix) return failure("no name on the session bus");
    const std::string request = *prefix + token;
    Response response;
    sd_bus_slot* matched = nullptr;
    if (const int code = sd_bus_match_signal(bus.get(), &matched, "org.freedesktop.portal.Desktop", request.c_str(),
                                             "org.freedesktop.portal.Request", "Response", take_response, &response);
        code < 0) {
        return failure(bus_failure("the portal's answer cannot be awaited", code));
    }
    // Declared after `bus` and `response`, so it is released before both and no callback can reach
    // a Response that is gone.
    const std::unique_ptr<sd_bus_slot, SlotDeleter> slot(matched);

    sd_bus_error error{};  // SD_BUS_ERROR_NULL, which is a C compound literal
    sd_bus_message* reply = nullptr;
    // The arguments follow the signature "sa{sv}": a string, the number of entries, then key, type
    // and value of each entry. The 2 must change with the entries. The handle_token makes the
    // portal use the request path matched above; the picture itself comes later, by signal.
    const int called = sd_bus_call_method(bus.get(), "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                          "org.freedesktop.portal.Screenshot", "Screenshot", &error, &reply, "sa{sv}",
                                          "", 2, "handle_token", "s", token.c_str(), "interactive", "b", 0);
    sd_bus_message_unref(reply);
    if (called < 0) {
        std::string what = "the desktop offers no screenshot portal";
        if (error.message != nullptr) what += std::string(" (") + error.message + ")";
        sd_bus_error_free(&error);
        return failure(what);
    }

    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!response.arrived) {
        const int processed = sd_bus_process(bus.get(), nullptr);
        if (processed < 0) return failure(bus_failure("the session bus failed", processed));
        // A positive result means something was handled and more may be queued, so the queue is
        // drained before sleeping.
        if (processed > 0) continue;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return failure("the screenshot portal did not answer");
        // The wait may end early or on unrelated traffic; the loop then processes again and works
        // out the time left anew.
        sd_bus_wait(bus.get(), static_cast<std::uint64_t>(left.count()));
    }
    if (response.code == 1) return failure("the screenshot was cancelled");
    if (response.code != 0) return failure("the desktop refused the screenshot");
    const auto file = file_of(response.uri);
    if (!file) return failure("the screenshot portal answered with '" + response.uri + "'");

    std::ifstream in(*file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::error_code ignored;
    // The error_code overload does not throw on a failed removal, so the picture already in memory
    // is still used.
    std::filesystem::remove(*file, ignored);  // made for this request alone
    auto decoded = decode_clipboard_image(bytes, ClipboardImageFormat::Png);
    if (auto* problem = std::get_if<PlatformError>(&decoded)) return std::move(*problem);
    auto& picture = std::get<ClipboardImage>(decoded);
    if (picture.rgba.empty()) return failure("the screenshot could not be read");
    return ScreenImage{picture.width, picture.height, std::move(picture.rgba)};
}

}  // namespace glimtra
