// Needs an X server in DISPLAY (the test command runs one under Xvfb) and xclip.
#include "platform/x11/clipboard.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

// POSIX leaves this declaration to the program. start_owner passes it on so that the child
// inherits DISPLAY and talks to the same X server.
extern char** environ;

namespace glimtra {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Both texts are compared word for word. This one is expected when there is no owner, when the
// owner offers no picture, or when it leaves before answering.
const std::string NOT_AVAILABLE =
    "The clipboard contents were not available in the requested format or the clipboard is empty.";
// Expected when the owner still exists but has not delivered within the deadline, or is already
// known to be silent.
const std::string HELD = "The native clipboard is not accessible due to being held by another party.";

// A linear congruential generator, so a seed gives the same bytes on each run. It takes the top
// eight bits because the low bits of such a generator repeat after short periods. Seed 1 becomes
// 1015568748, whose top byte is 60, so noise(n, 1) starts with 60.
std::vector<std::uint8_t> noise(std::size_t bytes, std::uint32_t seed) {
    std::vector<std::uint8_t> out(bytes);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return out;
}

void expect_image(const PlatformResult<ClipboardImage>& result, std::uint32_t width,
                  std::uint32_t height, const std::vector<std::uint8_t>& rgba) {
    // The failure text is evaluated only when the assertion fails, and then the variant holds the
    // error. An ASSERT in a helper leaves just the helper; the calling test goes on.
    ASSERT_TRUE(std::holds_alternative<ClipboardImage>(result))
        << std::get<PlatformError>(result).detail;
    const auto& image = std::get<ClipboardImage>(result);
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    // Compared inside EXPECT_TRUE so that a mismatch in a picture of several megabytes does not
    // print pixel values.
    EXPECT_TRUE(image.rgba == rgba);
}

template <typename T>
void expect_error(const PlatformResult<T>& result, PlatformError::Kind kind, const std::string& text) {
    // Guards the two std::get calls below, which would throw on a result that holds a value.
    ASSERT_TRUE(std::holds_alternative<PlatformError>(result));
    EXPECT_EQ(std::get<PlatformError>(result).kind, kind);
    EXPECT_EQ(std::get<PlatformError>(result).detail, text);
}

// A program of its own (own connection, own thread) that takes CLIPBOARD with a fresh window and
// hands each event to `handle` until it returns false or 5 s have passed; then its window leaves.
// The constructor returns once the window owns the clipboard.
class ClipboardOwnerThread {
public:
    using Handler = std::function<bool(Display* display, const XEvent& event)>;

    // Waits until run() has set owning_, so that the first question a test asks already goes to
    // this window and not to the previous owner.
    explicit ClipboardOwnerThread(Handler handle) : thread_([this, handle = std::move(handle)] { run(handle); }) {
        while (!owning_) std::this_thread::sleep_for(5ms);
    }
    // The running thread keeps a pointer to this object, so the object must not be copied.
    ClipboardOwnerThread(const ClipboardOwnerThread&) = delete;
    ClipboardOwnerThread& operator=(const ClipboardOwnerThread&) = delete;
    ~ClipboardOwnerThread() { join(); }

    // A test calls this before it reads what the handler wrote, because the join orders those
    // writes before the reads. The destructor's second call then finds nothing to join and
    // returns.
    void join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    void run(const Handler& handle) {
        // The thread opens a connection of its own, so it shares no Display with the test and the
        // X server treats it as another client.
        Display* display = XOpenDisplay(nullptr);
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False), window, CurrentTime);
        // Waits for the server to process the requests above. Without it owning_ could be set
        // while the ownership request still sat in Xlib's output buffer.
        XSync(display, False);
        owning_ = true;
        bool going_on = true;
        const auto deadline = Clock::now() + 5s;
        while (going_on && Clock::now() < deadline) {
            // Empties Xlib's queue before polling: events already read from the socket into the
            // queue would not wake poll().
            while (going_on && XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                going_on = handle(display, event);
            }
            // Sends out what the handler has queued, such as property changes, before the thread
            // sleeps. The poll below ends after 20 ms at the latest, so the deadline is checked
            // even when no events come.
            XFlush(display);
            pollfd socket{ConnectionNumber(display), POLLIN, 0};
            if (going_on) poll(&socket, 1, 20);
        }
        // Destroying the window leaves the selection without an owner, which is the departure the
        // tests on leaving owners rely on.
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    // Declared before thread_ because members are initialised in that order: the thread starts in
    // the initialiser list and sets this flag.
    std::atomic<bool> owning_{false};
    std::thread thread_;
};

class X11ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves display_ null and dir_ empty. TearDown still runs after it, hence the
        // checks there.
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X server (DISPLAY is unset)";
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        clipboard_atom_ = XInternAtom(display_, "CLIPBOARD", False);
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        // Drops an owner left over from earlier, so that each test starts from an empty clipboard.
        clear_owner();
        dir_ = std::filesystem::temp_directory_path() /
               ("glimtra-clipboard-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }

    void TearDown() override {
        stop_serving();
        if (display_ != nullptr) {
            XDestroyWindow(display_, window_);
            XCloseDisplay(display_);
        }
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // Asks the server, so it also sees owners from other connections. The result is None when
    // nobody owns the clipboard.
    Window owner() { return XGetSelectionOwner(display_, clipboard_atom_); }

    void clear_owner() {
        XSetSelectionOwner(display_, clipboard_atom_, None, CurrentTime);
        // Makes the change take effect before returning, since other connections, such as a
        // child's or X11Clipboard's, are not ordered with this one's buffered requests.
        XSync(display_, False);
    }

    // Takes the clipboard for a window whose events the fixture never reads, which makes it a
    // silent owner. The previous owner receives SelectionClear, which some handlers use as their
    // signal to stop.
    void own_clipboard() {
        XSetSelectionOwner(display_, clipboard_atom_, window_, CurrentTime);
        XSync(display_, False);
        ASSERT_EQ(owner(), window_);
    }

    std::string write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const auto path = dir_ / name;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when its path is handed to xclip.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    static std::vector<std::uint8_t> png(int width, int height, int channels,
                                         const std::vector<std::uint8_t>& pixels) {
        std::vector<std::uint8_t> out;
        // stb passes the encoded bytes to the callback, which appends them to out. The last
        // argument is the row stride: the rows follow each other without padding.
        stbi_write_png_to_func(
            [](void* context, void* data, int size) {
                auto* bytes = static_cast<std::uint8_t*>(data);
                static_cast<std::vector<std::uint8_t>*>(context)->insert(
                    static_cast<std::vector<std::uint8_t>*>(context)->end(), bytes, bytes + size);
            },
            &out, width, height, channels, pixels.data(), width * channels);
        return out;
    }

    // xclip, in the foreground, owns the clipboard and answers for `path` as `type`.
    void serve(const std::string& path, const std::string& type) {
        // Without -quiet xclip would fork into the background, and the process id kept for
        // stop_serving would belong to a parent that has already exited.
        start_owner({"xclip", "-quiet", "-selection", "clipboard", "-t", type, "-i", path});
    }

    // An owner that offers `type` and then sends it one byte every `interval`, without end.
    void serve_trickle(const std::string& type, std::chrono::milliseconds interval) {
        start_owner({GLIMTRA_CLIPBOARD_OWNER, "trickle", type, std::to_string(interval.count())});
    }

    // Clears the selection before the child starts, so that any owner seen in the wait below is
    // the new one and not a leftover.
    void start_owner(std::vector<std::string> args) {
        stop_serving();
        clear_owner();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The pointers refer to the strings in args, which must stay unchanged until the spawn.
        // The list has to end with a null pointer.
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // Looks the program up in PATH and returns an error number directly, not through errno; 0
        // means that it was started.
        const int spawned = posix_spawnp(&xclip_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0) << args[0] << " is needed";
        // A started child still needs time to connect and take the selection, so this polls every
        // 10 ms for up to 5 s.
        const auto deadline = Clock::now() + 5s;
        while (owner() == None && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
        ASSERT_NE(owner(), None) << args[0] << " did not take the clipboard";
    }

    void stop_serving() {
        // Lets the call be repeated when no child runs. It also keeps a 0 away from kill(), which
        // would then signal the test's own process group.
        if (xclip_ <= 0) return;
        kill(xclip_, SIGTERM);
        // Waits for the child to end, which closes its X connection and so gives up its selection,
        // and also reaps the process.
        waitpid(xclip_, nullptr, 0);
        xclip_ = 0;
    }

    Display* display_ = nullptr;
    Atom clipboard_atom_ = None;
    Window window_ = 0;
    std::filesystem::path dir_;
    pid_t xclip_ = 0;
    // Window 0 and an empty callback: this instance has no window of its own and is used for
    // reading, so other owners count as foreign.
    X11Clipboard clipboard_{0, {}};
};

TEST_F(X11ClipboardTest, ReadsPngAndBmpPictures) {
    const std::vector<std::uint8_t> rgba = noise(7 * 5 * 4, 1);
    std::vector<std::uint8_t> rgb, opaque;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        // The BMP below is written from three channels and carries no alpha, so its pixels must
        // come back with alpha 255, while the PNG keeps the random alpha.
        opaque.insert(opaque.end(), {rgba[i], rgba[i + 1], rgba[i + 2], 255});
    }
    const std::string png_file = write_file("small.png", png(7, 5, 4, rgba));
    std::vector<std::uint8_t> bmp_bytes;
    // At a width of 7 a row has 21 bytes of colour, which BMP pads to 24, so a reader that ignored
    // the padding would return shifted pixels.
    stbi_write_bmp_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::uint8_t*>(data);
            static_cast<std::vector<std::uint8_t>*>(context)->insert(
                static_cast<std::vector<std::uint8_t>*>(context)->end(), bytes, bytes + size);
        },
        &bmp_bytes, 7, 5, 3, rgb.data());
    const std::string bmp_file = write_file("small.bmp", bmp_bytes);

    struct Case {
        std::string file, type;
        const std::vector<std::uint8_t>& expected;
    };
    // The same BMP is served under two type names, and both must be recognised as a picture.
    const Case cases[] = {{png_file, "image/png", rgba},
                          {bmp_file, "image/bmp", opaque},
                          {bmp_file, "image/x-MS-bmp", opaque}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        serve(c.file, c.type);
        EXPECT_TRUE(clipboard_.offers_image());
        expect_image(clipboard_.get_image(), 7, 5, c.expected);
        stop_serving();
    }
}

// The picture target is chosen by our order, lossless first, not by the owner's: a JPEG offered
// before the PNG is left alone.
TEST_F(X11ClipboardTest, PrefersPngToAJpegOfferedFirst) {
    const std::vector<std::uint8_t> rgba = noise(7 * 5 * 4, 11);
    const std::vector<std::uint8_t> png_bytes = png(7, 5, 4, rgba);
    std::vector<std::uint8_t> jpeg_bytes;  // another picture, so that reading it would show
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::uint8_t*>(data);
            static_cast<std::vector<std::uint8_t>*>(context)->insert(
                static_cast<std::vector<std::uint8_t>*>(context)->end(), bytes, bytes + size);
        },
        &jpeg_bytes, 3, 3, 3, noise(3 * 3 * 3, 12).data(), 90);

    // Filled on the owner's thread without a lock, so it may be read only after owner.join().
    std::vector<std::string> asked;
    ClipboardOwnerThread owner([&](Display* display, const XEvent& event) {
        // Losing the selection ends the thread; the test brings this about with own_clipboard()
        // once it has its picture.
        if (event.type == SelectionClear) return false;
        if (event.type != SelectionRequest) return true;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        const Atom targets = XInternAtom(display, "TARGETS", False);
        const Atom jpeg = XInternAtom(display, "image/jpeg", False);
        const Atom png_type = XInternAtom(display, "image/png", False);
        Atom property = request.property;
        if (request.target == targets) {
            // Xlib takes data of format 32 as an array of long, even where a long has 64 bits, and
            // counts elements instead of bytes. Hence the casts and the 3.
            const long offered[] = {static_cast<long>(targets), static_cast<long>(jpeg), static_cast<long>(png_type)};
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 3);
        } else if (request.target == jpeg || request.target == png_type) {
            // Requests for TARGETS are not recorded, so the list shows just which picture types
            // were fetched.
            asked.push_back(request.target == jpeg ? "image/jpeg" : "image/png");
            const std::vector<std::uint8_t>& bytes = request.target == jpeg ? jpeg_bytes : png_bytes;
            XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace, bytes.data(),
                            static_cast<int>(bytes.size()));
        } else {
            // A notification with property None tells the requestor that the conversion was
            // refused.
            property = None;
        }
        // Sent after the property is written, because the requestor may read the property as soon
        // as the notification arrives.
        XEvent answer{};
        answer.xselection = {SelectionNotify, 0, True, display, request.requestor, request.selection,
                             request.target, property, request.time};
        XSendEvent(display, request.requestor, False, 0, &answer);
        return true;
    });

    const auto result = clipboard_.get_image();
    own_clipboard();  // the owner leaves
    owner.join();
    expect_image(result, 7, 5, rgba);
    EXPECT_EQ(asked, std::vector<std::string>{"image/png"});
}

TEST_F(X11ClipboardTest, TextOrNothingIsNotAPicture) {
    // SetUp has cleared the clipboard, so this covers the case without an owner. The text served
    // below covers an owner without a picture.
    EXPECT_FALSE(clipboard_.offers_image());
    expect_error(clipboard_.get_image(), PlatformError::Kind::ContentNotAvailable, NOT_AVAILABLE);

    serve(write_file("note.txt", {'h', 'i'}), "UTF8_STRING");
    EXPECT_FALSE(clipboard_.offers_image());
    expect_error(clipboard_.get_image(), PlatformError::Kind::ContentNotAvailable, NOT_AVAILABLE);
}

TEST_F(X11ClipboardTest, ReadsALargePictureSentInIncrements) {
    // Noise does not compress: some 4 MB, which xclip sends in several increments. (Larger
    // pictures would test the machine's speed against the whole read's 2 s deadline.)
    const std::vector<std::uint8_t> rgba = noise(std::size_t{1024} * 1024 * 4, 7);
    stbi_write_force_png_filter = 0;  // no filter search: keeps writing the fixture quick
    const std::vector<std::uint8_t> bytes = png(1024, 1024, 4, rgba);
    // Back to -1, stb's default of choosing a filter for each row, because the setting is a global
    // that later tests in this program would inherit.
    stbi_write_force_png_filter = -1;
    // Checks that compression did not shrink the fixture: the pixels alone are 4194304 bytes,
    // exactly 4 << 20, and the file must be larger.
    ASSERT_GT(bytes.size(), std::size_t{4} << 20);
    serve(write_file("large.png", bytes), "image/png");
    expect_image(clipboard_.get_image(), 1024, 1024, rgba);
}

TEST_F(X11ClipboardTest, CorruptPngIsAnError) {
    std::vector<std::uint8_t> bytes = png(32, 32, 4, noise(32 * 32 * 4, 3));
    // Spares the signature and the header chunk, which fill the first 33 bytes, and the 12 bytes
    // of the closing IEND chunk. The damage falls within the image data, so the file still
    // announces a 32 by 32 PNG and fails in decoding.
    for (std::size_t i = 50; i < bytes.size() - 12; ++i) bytes[i] ^= 0xa5;
    serve(write_file("corrupt.png", bytes), "image/png");
    expect_error(clipboard_.get_image(), PlatformError::Kind::Other,
                 "Unknown error while interacting with the clipboard: failed to read clipboard PNG data");
}

// The first question waits briefly for a silent owner; after that it counts as busy without
// being asked, until the clipboard changes hands.
TEST_F(X11ClipboardTest, GivesUpOnAnOwnerThatNeverAnswers) {
    own_clipboard();  // this test's window owns the clipboard and never looks at its requests
    auto start = Clock::now();
    EXPECT_FALSE(clipboard_.offers_image());
    EXPECT_LT(Clock::now() - start, 1s);

    // Three questions within 200 ms: asking the silent owner even once would take longer, so this
    // shows that its silence is remembered.
    start = Clock::now();
    EXPECT_FALSE(clipboard_.offers_image());
    expect_error(clipboard_.get_image(), PlatformError::Kind::Other, HELD);
    EXPECT_EQ(clipboard_.get_text(), "");
    EXPECT_LT(Clock::now() - start, 200ms);

    serve(write_file("note.txt", {'o', 'k'}), "UTF8_STRING");
    EXPECT_EQ(clipboard_.get_text(), "ok");
    // The window id is the same as before, so a reader that remembered the id alone would go on
    // skipping it. The wait of more than 1 s shows that the owner is asked again.
    own_clipboard();  // the same window again, but the clipboard changed hands meanwhile
    start = Clock::now();
    EXPECT_EQ(clipboard_.get_text(), "");
    const auto waited = Clock::now() - start;
    EXPECT_GT(waited, 1s);
    EXPECT_LT(waited, 3s);
}

TEST_F(X11ClipboardTest, ReadsText) {
    serve(write_file("note.txt", {'h', 'i', ' ', 0xc3, 0xa7}), "UTF8_STRING");
    EXPECT_EQ(clipboard_.get_text(), "hi \u00e7");
    // E7 is ç in ISO 8859-1 but an incomplete sequence in UTF-8, so the expected text requires a
    // conversion based on the offered type.
    serve(write_file("latin1.txt", {'h', 'i', ' ', 0xe7}), "STRING");  // ISO 8859-1 only
    EXPECT_EQ(clipboard_.get_text(), "hi \u00e7");
    serve(write_file("picture.png", png(2, 2, 4, noise(16, 5))), "image/png");
    EXPECT_EQ(clipboard_.get_text(), "");
}

// However slowly the owner sends, one whole read holds the caller about 2 s, never much longer.
TEST_F(X11ClipboardTest, ATricklingOwnerCostsOneReadDeadline) {
    serve_trickle("image/png", 300ms);
    EXPECT_TRUE(clipboard_.offers_image());
    auto start = Clock::now();
    expect_error(clipboard_.get_image(), PlatformError::Kind::Other, HELD);
    auto waited = Clock::now() - start;
    // About six bytes arrive in 2 s at one every 300 ms. A time limit that started afresh with
    // each byte would never run out, so the upper bound shows that one deadline covers the whole
    // read.
    EXPECT_GT(waited, 1500ms);
    EXPECT_LT(waited, 3s);

    // This starts a new owner, so the silence noted for the first one must not count: the lower
    // bound below shows that the second is really asked.
    serve_trickle("UTF8_STRING", 300ms);
    start = Clock::now();
    EXPECT_EQ(clipboard_.get_text(), "");
    waited = Clock::now() - start;
    EXPECT_GT(waited, 1500ms);
    EXPECT_LT(waited, 3s);
}

TEST_F(X11ClipboardTest, DoesNotAskItsOwnWindow) {
    own_clipboard();
    // Passes the fixture's window as the instance's own, the same window that stays silent when
    // clipboard_ asks it.
    X11Clipboard own(window_, {});
    EXPECT_FALSE(own.offers_image());  // also opens the connection, which is not timed
    auto start = Clock::now();
    EXPECT_FALSE(own.offers_image());
    EXPECT_LT(Clock::now() - start, 200ms);  // asking would take its 300 ms deadline
    start = Clock::now();
    expect_error(own.get_image(), PlatformError::Kind::ContentNotAvailable, NOT_AVAILABLE);
    EXPECT_LT(Clock::now() - start, 1s);  // asking would take 2 s
}

// The window shell takes the selection for our text with a window of its own, which answers only
// when the interface thread runs its loop: our own text must come back without asking it.
TEST_F(X11ClipboardTest, AnswersItsOwnTextWithoutAsking) {
    X11Clipboard own(0, [&](const std::string&) {
        // This test's window stands in for the shell's, and never answers.
        XSetSelectionOwner(display_, clipboard_atom_, window_, CurrentTime);
        XSync(display_, False);
        // The returned id is how the instance learns which window holds its text, since it was
        // constructed with window 0.
        return static_cast<unsigned long>(window_);
    });
    EXPECT_FALSE(is_failure(own.set_text("\u00e7eviri")));
    EXPECT_FALSE(own.offers_image());  // also opens the connection, which is not timed
    const auto start = Clock::now();
    EXPECT_EQ(own.get_text(), "\u00e7eviri");
    expect_error(own.get_image(), PlatformError::Kind::ContentNotAvailable, NOT_AVAILABLE);
    EXPECT_LT(Clock::now() - start, 200ms);

    // Once another program takes the clipboard, its text counts.
    serve(write_file("other.txt", {'o', 'k'}), "UTF8_STRING");
    EXPECT_EQ(own.get_text(), "ok");
}

// The window shell answers a reader with one request: text longer than the X server takes in one
// is refused before it is handed over (it would only give the reader an X error).
TEST_F(X11ClipboardTest, RefusesTextLongerThanOneAnswer) {
    // Counts the calls of the callback, to show that a refused text is never handed over and a
    // fitting one is handed over once.
    int writes = 0;
    X11Clipboard own(0, [&](const std::string&) {
        ++writes;
        return static_cast<unsigned long>(window_);
    });
    // Request sizes are given in units of four bytes, and 0 means that the server has no extended
    // requests. A text of the full limit cannot fit, because the request's header needs room too;
    // half the limit does.
    long units = XExtendedMaxRequestSize(display_);
    if (units == 0) units = XMaxRequestSize(display_);
    const auto limit = static_cast<std::size_t>(units) * 4;
    expect_error(own.set_text(std::string(limit, 'a')), PlatformError::Kind::TooLarge,
                 "the text is longer than one clipboard answer");
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(is_failure(own.set_text(std::string(limit / 2, 'a'))));
    EXPECT_EQ(writes, 1);
}

TEST_F(X11ClipboardTest, OwnerLeavingBeforeItAnswersEndsTheWait) {
    std::atomic<bool> asked{false};
    ClipboardOwnerThread owner([&](Display*, const XEvent& event) {
        if (event.type == SelectionRequest) asked = true;
        // Ends the thread at the first request, before anything is answered, and run() then
        // destroys the window.
        return !asked;
    });

    const auto start = Clock::now();
    const auto result = clipboard_.get_image();
    const auto waited = Clock::now() - start;
    owner.join();
    EXPECT_TRUE(asked);
    expect_error(result, PlatformError::Kind::ContentNotAvailable, NOT_AVAILABLE);
    // Stays below the 2 s read deadline, so the wait was ended by the owner's departure and not by
    // the time limit.
    EXPECT_LT(waited, 1500ms);
}

TEST_F(X11ClipboardTest, OwnerLeavingDuringAnIncrementalTransferIsAnError) {
    // An owner that offers a PNG, starts sending it in pieces and leaves after the first.
    Window requestor = 0;
    // These variables belong to the owner's thread while it runs. They are declared before it so
    // that they outlive it: owner is destroyed first and joins.
    Atom property = None;
    int deletions = 0;
    ClipboardOwnerThread owner([&](Display* display, const XEvent& event) {
        const Atom targets = XInternAtom(display, "TARGETS", False);
        const Atom png = XInternAtom(display, "image/png", False);
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            if (request.target == targets) {
                const long offered[] = {static_cast<long>(targets), static_cast<long>(png)};
                XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 2);
            } else {
                requestor = request.requestor;
                property = request.property;
                // Asks for property events on the reader's window, since its deletions set the
                // pace of the transfer. It must happen before the answer is sent, or the first
                // deletion could pass unnoticed.
                XSelectInput(display, requestor, PropertyChangeMask);
                // The value of an INCR property is a lower bound for the size: 1 MiB is announced,
                // but just 4096 bytes will follow.
                const long size = 1 << 20;
                XChangeProperty(display, requestor, property, XInternAtom(display, "INCR", False), 32,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
            }
            XEvent answer{};
            answer.xselection = {SelectionNotify, 0, True, display, request.requestor,
                                 request.selection, request.target, request.property,
                                 request.time};
            XSendEvent(display, request.requestor, False, 0, &answer);
        } else if (event.type == PropertyNotify && event.xproperty.window == requestor &&
                   event.xproperty.atom == property && event.xproperty.state == PropertyDelete &&
                   ++deletions == 1) {
            // The first deletion means that the reader has seen the INCR property and waits for
            // data, so the one piece goes out now.
            const std::vector<std::uint8_t> piece(4096, 0x89);
            XChangeProperty(display, requestor, property, png, 8, PropModeReplace, piece.data(),
                            static_cast<int>(piece.size()));
        }
        // The second deletion means that the reader has taken the piece. Leaving at that point
        // puts the departure in the middle of the transfer.
        return deletions < 2;
    });

    const auto start = Clock::now();
    const auto result = clipboard_.get_image();
    const auto waited = Clock::now() - start;
    owner.join();
    // Once data has begun to flow, the owner's departure must be reported as a broken transfer,
    // unlike a departure before the answer, which counts as no content.
    expect_error(result, PlatformError::Kind::Other,
                 "Unknown error while interacting with the clipboard: the clipboard owner went away "
                 "during the transfer");
    EXPECT_LT(waited, 1500ms);
}

// Does not use the fixture, so it also runs on a machine without an X server.
TEST(X11ClipboardWithoutServer, ReportsTheMissingDisplay) {
    const char* saved = std::getenv("DISPLAY");
    // Copies the value, because the setenv below may invalidate the pointer from getenv.
    // Afterwards saved is used only to tell whether the variable was set.
    const std::string previous = saved != nullptr ? saved : "";
    setenv("DISPLAY", ":4242", 1);
    std::string written;
    X11Clipboard clipboard(0, [&](const std::string& text) {
        written = text;
        return 1ul;  // the window that took the selection
    });
    EXPECT_FALSE(clipboard.offers_image());
    expect_error(clipboard.get_image(), PlatformError::Kind::Other,
                 "The selected clipboard is not supported with the current system configuration.");
    EXPECT_FALSE(is_failure(clipboard.set_text("çeviri")));  // text goes through the window shell
    EXPECT_EQ(written, "çeviri");
    // Restores the variable for the tests that follow, and removes it if it was unset before,
    // since an empty DISPLAY would not count as missing in SetUp.
    if (saved != nullptr) {
        setenv("DISPLAY", previous.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

}  // namespace
}  // namespace glimtra
