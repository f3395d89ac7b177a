/*
 * Drives the App without a window, a network or a screen: fakes play the shell, clipboard,
 * capture, recognizer and web service, and the tests compare status keys, texts and what the fakes
 * recorded. The base fixture hands the App these services, and by default a worker runs to its end
 * inside the call that starts it. Its outcome still waits for take_job_outcome or the next frame,
 * so a test can change state in between. Two further fixtures build on this: one adds a capture
 * and a settings folder of its own, the other a remembered region and a service that echoes lines.
 * Values such as the remembered region are copied when an App is made, so changing them needs
 * make_app again, while callbacks looked up through the fixture change at once. The remaining
 * tests cover launch options, window fitting, the conversation log and the files that several Apps
 * share.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <system_error>
#include <thread>

#include <stdlib.h>
#include <sys/stat.h>

#include "main/app/app.hpp"
#include "main/app/jobs.hpp"
#include "main/app/startup.hpp"
#include "main/settings/last_region.hpp"
#include "scripted_ocr.hpp"

namespace glimtra {
namespace {

using namespace std::chrono_literals;

// Counts itself in and out through the shell's counter, which shows whether the App lets an old
// preview go: after a second paste the count has to be 1, not 2.
class FakeTexture final : public Texture {
public:
    FakeTexture(std::uint32_t w, std::uint32_t h, int* alive) : w_(w), h_(h), alive_(alive) { ++*alive_; }
    ~FakeTexture() override { --*alive_; }
    // No drawing happens with these textures, so there is no handle to give.
    void* id() const override { return nullptr; }
    std::uint32_t width() const override { return w_; }
    std::uint32_t height() const override { return h_; }

private:
    std::uint32_t w_, h_;
    int* alive_;
};

// Window commands do nothing or are counted; textures are made for real, so that preview sizes and
// lifetimes can be checked.
class FakeShell final : public WindowShell {
public:
    // The handle does nothing when called. A test that wants to see a repaint sets the fixture's
    // `repaint`, which reaches the App through its services instead.
    RepaintHandle repaint_handle() override { return [] {}; }
    void start_move() override {}
    void start_resize_bottom_right() override {}
    void minimize() override {}
    void show_without_focus() override { ++shown; }
    void close() override { ++closes; }
    int shown = 0;
    void set_title(const std::string&) override {}
    void set_always_on_top(bool) override {}
    void request_screenshot() override { ++screenshot_requests; }
    std::unique_ptr<Texture> load_texture(std::uint32_t w, std::uint32_t h,
                                          const std::vector<std::uint8_t>& rgba) override {
        ++textures_loaded;
        // Four bytes per pixel. The braces widen w before the multiplication, so a large preview
        // cannot wrap in 32 bits. A wrong size fails the test that is running, not just this call.
        EXPECT_EQ(rgba.size(), std::size_t{w} * h * 4);
        // The texture gets the address of the counter, so its destructor can lower the count
        // without knowing the shell.
        return std::make_unique<FakeTexture>(w, h, &textures_alive);
    }

    int closes = 0;
    int screenshot_requests = 0;
    int textures_alive = 0;
    int textures_loaded = 0;
};

// Keeps just the busy flag that the App hands to the status bar. It can differ from app->busy(): a
// quiet reading of a followed region is busy but is drawn as idle.
class NullDrawer final : public FrameDrawer {
public:
    void draw_status_bar(App&, bool busy, const LocaleTexts&) override { last_busy = busy; }
    void draw_main_panel(App&, WindowShell&, bool, const LocaleTexts&) override {}
    bool last_busy = false;
};

// A clipboard whose picture, write permission and length limit are set by the test.
class FakeClipboard final : public Clipboard {
public:
    // Starts out as a clipboard without a picture, which the App reports as NoImage; any other
    // error kind ends as ImageError with its detail.
    PlatformResult<ClipboardImage> image = PlatformError{PlatformError::Kind::ContentNotAvailable, ""};
    bool writable = true;
    // In bytes, and inclusive: 1000 bytes are taken, 1001 are refused as TooLarge.
    std::size_t max_text = 1000;
    std::string text;

    // Gives a copy and keeps its own, so the same picture can be pasted again without being set
    // again.
    PlatformResult<ClipboardImage> get_image() override { return image; }
    PlatformResult<> set_text(const std::string& value) override {
        // Held comes before too long: a clipboard that is not writable answers with the default
        // error kind whatever the length of the text.
        if (!writable) return PlatformError{.detail = "held"};
        if (value.size() > max_text) return PlatformError{PlatformError::Kind::TooLarge, "long"};
        // Reached on success only, so after a refused copy `text` still shows what was copied
        // before.
        text = value;
        return Done{};
    }
};

// A service that answers every request with the given translation and counts the requests.
class ScriptedHttp final : public HttpClient {
public:
    // The counter is shared because a client is made for the work and may be gone before the test
    // looks, and atomic because the work may run on a thread of its own.
    explicit ScriptedHttp(std::shared_ptr<std::atomic<int>> requests) : requests_(std::move(requests)) {}
    PlatformResult<HttpReply> get(const std::string&) override {
        // Counts before it answers and ignores the URL, so the count tells how many requests left
        // the App, not what was in them.
        ++*requests_;
        return HttpReply{200, R"({"responseStatus":200,"responseData":{"translatedText":"Hallo"}})"};
    }

private:
    std::shared_ptr<std::atomic<int>> requests_;
};

// Plays the platform's screen capture: answers with what the test put in, records the calls.
class FakeCapture final : public ScreenCapture {
public:
    // A pending hotkey press, put here by the test and picked up by the App in its next frame.
    std::optional<CaptureRequest> request;
    // An empty result means that the user cancelled; a test may also put in an error or a captured
    // region.
    CaptureResult selection = std::nullopt;
    CaptureResult live = std::nullopt;
    std::vector<std::string> taken;
    // By default the hotkeys work everywhere, so a test that is not about their reach gets no
    // message about it.
    HotkeyReach reach = HotkeyReach::Everywhere;
    int selections = 0;
    std::vector<ScreenRegion> reads;

    // Hands the press out once and empties it; otherwise one press would start a capture in every
    // following frame.
    std::optional<CaptureRequest> take_request() override { return std::exchange(request, std::nullopt); }
    CaptureResult select_region(const std::string&) override {
        // Counted also when the result is a cancellation, so tests can tell "asked and cancelled"
        // from "never asked".
        ++selections;
        return selection;
    }
    CaptureResult read_region(const ScreenRegion& region) override {
        // Keeps the regions in the order asked for, which shows both that the live screen was read
        // and at which place.
        reads.push_back(region);
        return live;
    }
    std::vector<std::string> taken_hotkeys() const override { return taken; }
    HotkeyReach hotkey_reach() const override { return reach; }
    // Keeps just the latest wish: a region while following runs, empty once it has stopped.
    void watch(std::optional<ScreenRegion> region) override { watched = region; }
    // A settled picture is handed out once, as an event, while `covered` stays in the report as a
    // state until the test changes it.
    WatchReport take_watch_report() override { return std::exchange(report, WatchReport{report.covered, {}}); }

    std::optional<ScreenRegion> watched;
    WatchReport report;
};

// What the App is given instead of the fixture's clipboard and capture, so that the fixture keeps
// them for an App made again.
class ClipboardLink final : public Clipboard {
public:
    // Holds a plain reference, so the fake has to outlive the App that owns this link.
    explicit ClipboardLink(Clipboard& target) : target_(target) {}
    PlatformResult<ClipboardImage> get_image() override { return target_.get_image(); }
    // The fake does not override this one, so the base class's version runs on the fake itself and
    // still finds the test's picture.
    PlatformResult<ClipboardPicture> take_image() override { return target_.take_image(); }
    PlatformResult<> set_text(const std::string& text) override { return target_.set_text(text); }

private:
    Clipboard& target_;
};

// Passes every call on to the fixture's capture. The App owns the link and destroys it with
// itself, while the fake and its records stay for the next App.
class CaptureLink final : public ScreenCapture {
public:
    explicit CaptureLink(ScreenCapture& target) : target_(target) {}
    std::optional<CaptureRequest> take_request() override { return target_.take_request(); }
    CaptureResult select_region(const std::string& hint) override { return target_.select_region(hint); }
    CaptureResult read_region(const ScreenRegion& region) override { return target_.read_region(region); }
    std::vector<std::string> taken_hotkeys() const override { return target_.taken_hotkeys(); }
    HotkeyReach hotkey_reach() const override { return target_.hotkey_reach(); }
    void watch(std::optional<ScreenRegion> region) override { target_.watch(region); }
    WatchReport take_watch_report() override { return target_.take_watch_report(); }

private:
    // Refers to the object behind the fixture's `capture`, so that pointer must not be replaced
    // while an App made with it is in use.
    ScreenCapture& target_;
};

// An App whose services are the fixture's: jobs run to completion inside the call that starts
// them (their outcome waits to be taken in) unless a test sets `start_thread`; only English
// recognition data is installed.
struct AppFixture : ::testing::Test {
    // The recognizer's data is filled in before the App is made. No capture exists at this point,
    // so this App has none; a derived fixture that adds one has to make the App again.
    AppFixture() {
        ocr->tags = std::vector<std::string>{"en"};
        ocr->otherwise = EngineReading{{"Hello there"}};
        app = make_app();
    }

    // With `own_threads` the App starts its workers itself.
    JobServices job_services(bool own_threads = false) {
        JobServices services;
        // The factory looks up `make_client` at the moment a client is needed, so a test can swap
        // the service after the App was made.
        services.translation = TranslationService{"https://service.invalid/get", [this] { return make_client(); }};
        services.ocr = ocr;
        if (!own_threads) {
            // Looked up at call time as well: a test that assigns `start_thread` later changes how
            // the existing App's next worker runs.
            services.start_thread = [this](std::packaged_task<void()> work) { start_thread(std::move(work)); };
        }
        return services;
    }

    // Builds a new set of services for each App. The repaint callback and the clipboard reach back
    // into the fixture, while the arguments, the region and the storing callback are copies of
    // what the fixture holds now.
    AppServices app_services() {
        AppServices services{
            .repaint = [this] { if (repaint) repaint(); },
            .make_clipboard = [this] { return std::make_unique<ClipboardLink>(fake_clipboard); },
            .paste_signal = paste_signal,
            .process_args = process_args,
        };
        // Without a capture the App gets none, which is the case for the tests that use the base
        // fixture directly.
        if (capture) services.screen_capture = std::make_unique<CaptureLink>(*capture);
        services.last_region = last_region;
        services.store_daily_usage = store_daily_usage;
        return services;
    }

    // Called again by a test after it changed something that is copied, such as settings,
    // arguments or the region. The old App, if it was `app`, goes when the new one is assigned.
    std::unique_ptr<App> make_app(Settings settings = {}, bool own_threads = false) {
        return std::make_unique<App>(std::move(settings), job_services(own_threads), app_services());
    }

    // One turn of the window's loop. It takes in an outcome that is waiting, so two calls are the
    // usual pair: the first starts a job, the second shows its result.
    void frame(FrameInput input = {}) { app->update(shell, drawer, input); }

    // Every byte is 200, alpha included. What the picture shows does not matter, since the
    // scripted recognizer answers from its queue and not from the pixels.
    static ClipboardImage picture(std::uint32_t w, std::uint32_t h) {
        return ClipboardImage{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 200)};
    }

    // Declared before `make_client`, whose initializer copies this pointer; members are
    // initialized in the order of their declaration.
    std::shared_ptr<std::atomic<int>> requests = std::make_shared<std::atomic<int>>(0);
    std::function<PlatformResult<std::unique_ptr<HttpClient>>()> make_client =
        [requests = requests]() -> PlatformResult<std::unique_ptr<HttpClient>> {
        return std::make_unique<ScriptedHttp>(requests);
    };
    std::shared_ptr<testing_ocr::ScriptedPlatform> ocr = std::make_shared<testing_ocr::ScriptedPlatform>();
    // Runs the worker at once on the calling thread. The App is busy all the same until the
    // outcome is taken in, which is how most tests get their "while the job ran" moment without
    // real threads.
    std::function<void(std::packaged_task<void()>)> start_thread = [](std::packaged_task<void()> work) { work(); };
    std::function<void()> repaint;
    FakeClipboard fake_clipboard;
    FakeClipboard* clipboard = &fake_clipboard;
    std::shared_ptr<PasteSignal> paste_signal = std::make_shared<PasteSignal>();
    std::vector<std::string> process_args;
    std::unique_ptr<FakeCapture> capture;  // none unless set before the App is made
    std::optional<ScreenRegion> last_region;
    std::function<Result<DailyUsage>(const DailyUsage&)> store_daily_usage;

    // Declared after the clipboard, the capture and the callbacks it refers to, so it is destroyed
    // before them.
    std::unique_ptr<App> app;
    FakeShell shell;
    NullDrawer drawer;
};

// Covers the two refusals of a request, and that a refusal sends nothing.
TEST_F(AppFixture, ReplyRequestIsRefusedWhileBusyOrEmpty) {
    // Space, line break, tab and a no-break space: text made of white space alone counts as empty.
    app->edit_reply(" \n\t\u00a0");
    app->request_translation(TextToTranslate::Reply);
    EXPECT_EQ(app->status().key.name(), "EmptyInput");
    EXPECT_FALSE(app->busy());

    app->edit_reply("Merhaba");
    app->request_translation(TextToTranslate::Reply);
    EXPECT_EQ(app->status().key.name(), "Translating");
    EXPECT_TRUE(app->busy());
    // The first worker has already run, but its outcome has not been taken in, so this request is
    // refused with Busy. The single request counted at the end confirms it.
    app->request_translation(TextToTranslate::Reply);
    EXPECT_EQ(app->status().key.name(), "Busy");

    app->take_job_outcome(shell);
    EXPECT_FALSE(app->busy());
    EXPECT_EQ(app->status().key.name(), "Done");
    EXPECT_EQ(app->reply_translation(), "Hallo");
    EXPECT_EQ(*requests, 1);
}

// With equal languages the text comes back as typed, its outer spaces and the tab included,
// because nothing trims it for a service.
TEST_F(AppFixture, SameLanguageReturnsTheTextUntouchedWithoutARequest) {
    Settings settings;
    settings.text_source = settings.text_target = "en";
    app = make_app(settings);
    app->edit_reply("  keep\tthis  ");
    app->request_translation(TextToTranslate::Reply);
    app->take_job_outcome(shell);
    EXPECT_EQ(app->reply_translation(), "  keep\tthis  ");
    EXPECT_EQ(app->status().key.name(), "SameLanguage");
    EXPECT_EQ(*requests, 0);
}

// The translation was made from the old text before the edit. The mismatch is noticed when the
// outcome is taken in, and the answer is dropped instead of standing next to a message it does not
// belong to.
TEST_F(AppFixture, ReplyEditedWhileTranslatingIsDiscarded) {
    app->edit_reply("Merhaba");
    app->request_translation(TextToTranslate::Reply);
    app->edit_reply("Merhaba!");  // the user typed while the job ran
    app->take_job_outcome(shell);
    EXPECT_EQ(app->status().key.name(), "Changed");
    EXPECT_TRUE(app->reply_translation().empty());

    // Taking in a discarded outcome frees the App just as a good one does; a request right after
    // it would otherwise end as Busy.
    app->request_translation(TextToTranslate::Reply);  // idle again in the same frame
    app->take_job_outcome(shell);
    EXPECT_EQ(app->status().key.name(), "Done");
}

// Two workers are held back and run in a chosen order, so that the outcome of a cancelled job
// arrives while the next job is on its way.
TEST_F(AppFixture, CancelFreesTheWindowAtOnceAndDropsWhatTheWorkerBringsLate) {
    std::vector<std::packaged_task<void()>> workers;  // run when the test says
    // The queue is a local of the test, so a worker has to be run before the test ends to have any
    // effect.
    start_thread = [&workers](std::packaged_task<void()> work) { workers.push_back(std::move(work)); };
    app->cancel_job();
    EXPECT_EQ(app->status().key.name(), "Ready") << "nothing to cancel";

    // A 2 x 2 picture needs 2 * 2 * 4 = 16 bytes. This starts worker 0, a reading.
    app->take_screen_image(shell, ScreenImage{2, 2, std::vector<std::uint8_t>(16, 255)});
    app->edit_reply("Merhaba");
    app->cancel_job();
    EXPECT_FALSE(app->busy());
    EXPECT_EQ(app->status().key.name(), "Cancelled");
    // Cancelling frees the App but cannot end a running worker, so busy() and workers_running()
    // differ from here until that worker's end is seen.
    EXPECT_TRUE(app->workers_running());

    app->request_translation(TextToTranslate::Reply);  // the window is free for the next job
    EXPECT_EQ(app->status().key.name(), "Translating");
    workers[0]();  // the given-up worker ends late
    ASSERT_FALSE(ocr->calls.empty());
    // The engine's record is used because it copied the flag's value during the call; the flag
    // itself may no longer exist.
    EXPECT_TRUE(ocr->calls[0].cancelled) << "the reading is asked to stop";
    // The outcome here belongs to the cancelled reading. It must neither end the new job nor fill
    // in recognized text.
    app->take_job_outcome(shell);
    EXPECT_TRUE(app->busy());
    EXPECT_TRUE(app->recognized_text().empty());
    // Worker 1 is the reply's translation. With it both workers have ended, and just the current
    // one has left a result.
    workers[1]();
    app->take_job_outcome(shell);
    EXPECT_EQ(app->status().key.name(), "Done");
    EXPECT_EQ(app->reply_translation(), "Hallo");
    EXPECT_FALSE(app->workers_running());
}

// A large picture takes a while to decode: Esc (once or twice) gives the paste up as any job, and
// the program may end while the decoder still runs.
TEST_F(AppFixture, CancelWhileAPastedPictureIsDecodedDropsThePaste) {
    std::vector<std::packaged_task<void()>> workers;  // the decoder runs when the test says
    start_thread = [&workers](std::packaged_task<void()> work) { workers.push_back(std::move(work)); };
    clipboard->image = picture(10, 10);
    // Decoding is a worker's task too. With the default `start_thread` it would be finished inside
    // this call and the reading begun; here it stays queued.
    app->take_clipboard_image(shell);
    ASSERT_TRUE(app->shows_progress());
    app->cancel_job();
    app->cancel_job();
    EXPECT_FALSE(app->busy());
    EXPECT_EQ(app->status().key.name(), "Cancelled");
    EXPECT_TRUE(app->workers_running()) << "at exit: the decoder is still at work";

    // One worker so far, the decoder. A second one would mean that the reading had started before
    // the picture was ready.
    ASSERT_EQ(workers.size(), 1u);
    workers[0]();  // the decoder ends late
    // The frame takes in the late picture and finds that the paste was given up: no texture is
    // made, no reading starts, and the status stays Cancelled.
    frame();
    EXPECT_FALSE(app->workers_running());
    EXPECT_FALSE(app->busy());
    EXPECT_EQ(shell.textures_loaded, 0) << "the given-up picture is not shown";
    EXPECT_EQ(workers.size(), 1u) << "nor read";
    EXPECT_EQ(app->status().key.name(), "Cancelled");
}

// Two ways for a worker to fail: it cannot be started, or it ends without an outcome. Both have to
// leave the App idle again.
TEST_F(AppFixture, ThreadFailuresEndOnTheStatusLine) {
    app->edit_reply("Merhaba");
    start_thread = [](std::packaged_task<void()>) {
        // The same exception type that std::thread throws when the system has no thread to give.
        // The App turns it into a status with the error's own text.
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    app->request_translation(TextToTranslate::Reply);
    EXPECT_FALSE(app->busy());
    EXPECT_EQ(app->status(), (Message{"Failed", {std::make_error_code(std::errc::resource_unavailable_try_again).message()}}));

    // The task is destroyed without having run, so no outcome ever comes. The App stays busy until
    // take_job_outcome notices this.
    start_thread = [](std::packaged_task<void()>) {};  // the worker dies without answering
    app->request_translation(TextToTranslate::Reply);
    EXPECT_TRUE(app->busy());
    app->take_job_outcome(shell);
    EXPECT_FALSE(app->busy());
    EXPECT_EQ(app->status(), (Message{"Failed", {"Worker stopped"}}));
}

// The one test here with a real worker thread, so it waits on promises instead of relying on the
// order of calls.
TEST_F(AppFixture, WorkerRunsOnItsOwnNamedThreadAndWakesTheWindow) {
    app = make_app({}, true);
    std::promise<std::string> worker_name;
    std::promise<void> repainted;
    // A promise accepts one value and throws on a second, so the test also depends on a single
    // repaint coming for this job.
    repaint = [&repainted] { repainted.set_value(); };
    // The client is made on the worker's thread, which is why the thread's name can be read here.
    make_client = [&]() -> PlatformResult<std::unique_ptr<HttpClient>> {
        // Linux limits a thread name to 15 characters and a terminator; "glimtra-work" has 12, so
        // it arrives whole.
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        worker_name.set_value(name);
        return std::make_unique<ScriptedHttp>(requests);
    };
    app->edit_reply("Merhaba");
    app->request_translation(TextToTranslate::Reply);
    EXPECT_EQ(worker_name.get_future().get(), "glimtra-work");
    // A limited wait, so a missing repaint fails the test after five seconds instead of hanging
    // it.
    ASSERT_EQ(repainted.get_future().wait_for(5s), std::future_status::ready);
    app->take_job_outcome(shell);  // the outcome is sent before the repaint
    EXPECT_EQ(app->reply_translation(), "Hallo");
}

// Unlike cancel_job, which frees the App at once with Cancelled, cancel_reading asks the worker to
// stop and lets its outcome come in as Changed.
TEST_F(AppFixture, CancelledReadingSendsNothing) {
    std::packaged_task<void()> deferred;
    start_thread = [&deferred](std::packaged_task<void()> work) { deferred = std::move(work); };
    // A 4 x 4 picture, so 64 bytes.
    app->take_screen_image(shell, ScreenImage{4, 4, std::vector<std::uint8_t>(64, 200)});
    app->cancel_reading();
    deferred();  // the worker runs after the flag is set; the engine sees it
    app->take_job_outcome(shell);
    const auto& calls = ocr->calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls[0].cancelled);
    EXPECT_EQ(app->status(), (Message{"Changed", {}}));
    // A reading normally goes on to translate what it found; the set flag ends the job before that
    // step.
    EXPECT_EQ(*requests, 0);
    app->cancel_reading();  // no job: nothing happens
}

// Follows one paste through both halves: what the window shows at once, and what the taken-in
// outcome adds.
TEST_F(AppFixture, PasteReadsThePictureMakesThePreviewAndStartsAScreenJob) {
    app->set_mode(Mode::Reply);
    app->edit_recognized_text("old");
    // The preview is made 800 wide with the proportions kept: 4000 x 100 shrinks by 5 to 800 x 20.
    clipboard->image = picture(4000, 100);
    app->take_clipboard_image(shell);
    EXPECT_EQ(app->mode(), Mode::Screen);
    EXPECT_EQ(app->status().key.name(), "Reading");
    ASSERT_TRUE(app->preview_texture());
    EXPECT_EQ(app->preview_texture()->width(), 800u);
    EXPECT_EQ(app->preview_texture()->height(), 20u);
    EXPECT_EQ(shell.textures_loaded, 1);
    // The old text goes when the paste is accepted, not when the new text arrives, so the old text
    // never stands beside the new picture.
    EXPECT_TRUE(app->recognized_text().empty());

    app->take_job_outcome(shell);
    EXPECT_EQ(app->recognized_text(), "Hello there");
    EXPECT_EQ(app->screen_translation(), "Hallo");
    EXPECT_EQ(app->status().key.name(), "Done");
    EXPECT_FALSE(app->status_note());  // English was the source

    clipboard->image = picture(10, 10);
    app->take_clipboard_image(shell);
    EXPECT_EQ(shell.textures_alive, 1) << "a new preview frees the previous one";
}

// German is wanted but the platform has English data alone, so English reads the picture. The note
// is a second piece of status with its own lifetime, and the two clipboard errors below show the
// difference.
TEST_F(AppFixture, FallbackRecognizerLeavesANoteUntilTheNextStatus) {
    Settings settings;
    settings.image_source = "de";
    app = make_app(settings);
    clipboard->image = picture(20, 20);
    app->take_clipboard_image(shell);
    app->take_job_outcome(shell);
    EXPECT_EQ(app->status().key.name(), "Done");
    ASSERT_TRUE(app->status_note());
    // The wanted language, the one that was used, and the package that would supply the wanted
    // one; the scripted platform builds that name as "pkg-" and the code.
    EXPECT_EQ(*app->status_note(), (std::vector<std::string>{"Deutsch", "English", "pkg-de"}));

    clipboard->image = PlatformError{PlatformError::Kind::Other, "held"};
    app->take_clipboard_image(shell);
    EXPECT_EQ(app->status(), (Message{"ImageError", {"held"}}));
    EXPECT_TRUE(app->status_note()) << "a clipboard failure keeps the note";

    clipboard->image = PlatformError{PlatformError::Kind::ContentNotAvailable, "empty"};
    app->take_clipboard_image(shell);
    EXPECT_EQ(app->status(), (Message{"NoImage", {}}));
    EXPECT_FALSE(app->status_note());
}

// A refused paste must not switch the mode, start a job or show a preview.
TEST_F(AppFixture, RefusedPastesChangeOnlyTheStatus) {
    struct Case {
        ClipboardImage image;
        const char* status;
    };
    ClipboardImage short_buffer = picture(10, 10);
    // 399 bytes where 10 * 10 * 4 = 400 are needed.
    short_buffer.rgba.pop_back();
    // The first two have no pixels at all and still end as ImageLarge, so the side limit is
    // checked before the length of the buffer.
    const std::vector<Case> cases{
        {ClipboardImage{16385, 100, {}}, "ImageLarge"},
        {ClipboardImage{100, 16385, {}}, "ImageLarge"},
        {short_buffer, "NoImage"},
    };
    for (const auto& c : cases) {
        // Set again in each round: a wrongly accepted paste would switch to Screen, and that would
        // otherwise hide a fault in the next case.
        app->set_mode(Mode::Reply);
        clipboard->image = c.image;
        app->take_clipboard_image(shell);
        EXPECT_EQ(app->status().key.name(), c.status);
        EXPECT_EQ(app->mode(), Mode::Reply);
        EXPECT_FALSE(app->busy());
        EXPECT_FALSE(app->preview_texture());
    }

    // 16384 is the limit itself, one less than the refused 16385, and passes.
    clipboard->image = picture(16384, 1);
    app->take_clipboard_image(shell);
    EXPECT_EQ(app->status().key.name(), "Reading") << "the longest accepted side";
}

// The busy check comes before everything else in a paste: even the status stays that of the
// running job, where a second translation request would say Busy.
TEST_F(AppFixture, PasteWhileBusyDoesNothingAtAll) {
    app->edit_reply("Merhaba");
    app->request_translation(TextToTranslate::Reply);
    clipboard->image = picture(10, 10);
    app->take_clipboard_image(shell);
    EXPECT_EQ(app->status().key.name(), "Translating");
    EXPECT_FALSE(app->preview_texture());
}

TEST_F(AppFixture, EmptyPicturePassesIntakeAndRecognitionRefusesIt) {
    // The buffer check is satisfied, since 0 * 5 * 4 = 0 bytes are expected and 0 are there. The
    // picture therefore becomes a job, and the refusal comes with that job's outcome.
    clipboard->image = ClipboardImage{0, 5, {}};
    app->take_clipboard_image(shell);
    EXPECT_EQ(app->status().key.name(), "Reading");
    app->take_job_outcome(shell);
    EXPECT_EQ(app->status().key.name(), "ImageLarge");
}

TEST_F(AppFixture, PictureTooLargeToHoldShowsItsPreviewAndRecognitionRefusesIt) {
    ScreenImage preview{320, 320, std::vector<std::uint8_t>(std::size_t{320} * 320 * 4, 90)};
    // Both sides are within 16384, but the pixels would take 12000 * 12000 * 4 = 576,000,000
    // bytes, so the picture comes without them and brings a small preview instead. That preview is
    // shown at its own 320 x 320.
    clipboard->image = ClipboardImage{12000, 12000, {}, preview};
    app->set_mode(Mode::Reply);
    app->take_clipboard_image(shell);
    EXPECT_EQ(app->status().key.name(), "Reading");
    EXPECT_EQ(app->mode(), Mode::Screen);
    ASSERT_TRUE(app->preview_texture());
    EXPECT_EQ(app->preview_texture()->width(), 320u);
    EXPECT_EQ(app->preview_texture()->height(), 320u);
    app->take_job_outcome(shell);
    EXPECT_EQ(app->status().key.name(), "ImageLarge");
    // A refused picture gives no text, so there is nothing to send.
    EXPECT_EQ(*requests, 0);
}

// Each case changes one language of one mode. A new source makes both the text read in it and its
// translation obsolete, a new target the translation alone, and neither touches the other mode.
TEST_F(AppFixture, LanguageChangesEmptyWhatNoLongerMatches) {
    struct Case {
        Mode mode;
        bool source_changed;
        bool recognized_kept;
        bool screen_translation_kept;
        bool reply_translation_kept;
        // Whether a reply still being translated when the languages change once more is thrown
        // away. Changing the screen's pair leaves it alone.
        bool pending_reply_dropped;
    };
    const Case cases[] = {
        {Mode::Screen, true, false, false, true, false},
        {Mode::Screen, false, true, false, true, false},
        {Mode::Reply, true, true, true, false, true},
        {Mode::Reply, false, true, true, false, true},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.image_source = "de";  // read with English: the status gets a note
        // A new App for each case, filled with a reply translation, a recognized text, a screen
        // translation and a note, so that every later check starts from something that can be
        // lost.
        app = make_app(settings);
        app->edit_reply("Merhaba");
        app->request_translation(TextToTranslate::Reply);
        app->take_job_outcome(shell);
        clipboard->image = picture(20, 20);
        app->take_clipboard_image(shell);
        app->take_job_outcome(shell);
        ASSERT_FALSE(app->recognized_text().empty());
        ASSERT_FALSE(app->screen_translation().empty());
        ASSERT_FALSE(app->reply_translation().empty());
        ASSERT_TRUE(app->status_note());

        app->set_mode(c.mode);
        const bool screen = c.mode == Mode::Screen;
        std::string source = screen ? app->settings().image_source : app->settings().text_source;
        // Both languages are read from the settings of the case's mode; the next statement then
        // replaces just one of them.
        std::string target = screen ? app->settings().image_target : app->settings().text_target;
        (c.source_changed ? source : target) = "it";
        // Taken before the change, so that a second reading of the kept picture shows up as a
        // higher count.
        const std::size_t readings = ocr->calls.size();
        app->choose_languages(source, target);
        EXPECT_EQ(!app->recognized_text().empty(), c.recognized_kept);
        EXPECT_EQ(!app->screen_translation().empty(), c.screen_translation_kept);
        EXPECT_EQ(!app->reply_translation().empty(), c.reply_translation_kept);
        // A new source language for the screen reads the kept picture again in it.
        const bool reread = screen && c.source_changed;
        EXPECT_EQ(app->status().key.name(), reread ? "Reading" : "Ready");
        EXPECT_FALSE(app->status_note());
        // Takes in the second reading where there is one; in the other cases no job is waiting.
        app->take_job_outcome(shell);
        if (reread) {
            EXPECT_FALSE(app->recognized_text().empty());
            EXPECT_GT(ocr->calls.size(), readings);
        }

        // A reply on its way when the languages change again.
        app->request_translation(TextToTranslate::Reply);
        (c.source_changed ? source : target) = "pt";
        // "pt" differs from "it" set above, so this is a real change again and not a repetition
        // that could be ignored.
        app->choose_languages(source, target);
        app->take_job_outcome(shell);
        EXPECT_EQ(app->status().key.name(), c.pending_reply_dropped ? "Changed" : "Done");
    }
}

// choose_languages works while a job runs, where swap_languages answers Busy. The settings change
// at once, and the answer made for the old pair is dropped when it arrives.
TEST_F(AppFixture, ReplyForOldLanguagesIsDiscarded) {
    app->set_mode(Mode::Reply);
    app->edit_reply("Merhaba");
    app->request_translation(TextToTranslate::Reply);
    app->choose_languages(app->settings().text_source, "de");
    app->take_job_outcome(shell);
    EXPECT_EQ(app->status().key.name(), "Changed");
    EXPECT_TRUE(app->reply_translation().empty());
}

// Every refusal keeps the clipboard's earlier text, which is why "Hallo" is checked after each
// failure.
TEST_F(AppFixture, CopyReportsItsOutcome) {
    app->copy_translation("");
    EXPECT_EQ(app->status().key.name(), "NoCopy");
    app->copy_translation("Hallo");
    EXPECT_EQ(app->status().key.name(), "Copied");
    EXPECT_EQ(clipboard->text, "Hallo");
    // One byte over the fake's limit. TooLarge has a status of its own because trying again would
    // not help, as it might with a clipboard that is held.
    app->copy_translation(std::string(clipboard->max_text + 1, 'a'));
    EXPECT_EQ(app->status().key.name(), "CopyTooLong");
    EXPECT_EQ(clipboard->text, "Hallo");
    clipboard->writable = false;
    app->copy_translation("again");
    EXPECT_EQ(app->status().key.name(), "ClipboardBusy");
    EXPECT_EQ(clipboard->text, "Hallo");
}

// Fixes the order within a frame: the paste is handled first and starts its job, then Ctrl + Enter
// switches to Reply and is refused with Busy. The other way round, the status would be that of the
// reply.
TEST_F(AppFixture, PasteAndCtrlEnterInOneFrame) {
    clipboard->image = picture(10, 10);
    app->edit_reply("Merhaba");
    paste_signal->paste_requested = true;
    FrameInput input;
    input.ctrl_enter_presses = 1;
    frame(input);
    // The App has to reset the shared flag itself; left set, the same paste would come again in
    // the next frame.
    EXPECT_FALSE(paste_signal->paste_requested);
    EXPECT_EQ(app->mode(), Mode::Reply);
    EXPECT_EQ(app->status().key.name(), "Busy");
    // The status bar is drawn after the input was handled, so the new job already shows in this
    // frame.
    EXPECT_TRUE(drawer.last_busy);
}

// Walks through swapping in both modes: with a kept picture, during a job, with a translation that
// can come back, and with equal languages.
TEST_F(AppFixture, SwapExchangesTheCurrentModesLanguagesAsTheMenusWould) {
    clipboard->image = picture(10, 10);
    app->take_clipboard_image(shell);
    app->take_job_outcome(shell);
    ASSERT_FALSE(app->recognized_text().empty());
    ASSERT_FALSE(app->screen_translation().empty());
    FrameInput swap;
    // Goes in as a key press through the frame, where the later swaps call the method directly.
    swap.swap_presses = 1;
    frame(swap);
    EXPECT_EQ(app->settings().image_source, "tr");
    EXPECT_EQ(app->settings().image_target, "en");
    EXPECT_EQ(app->settings().text_source, "tr") << "the other mode keeps its pair";
    EXPECT_TRUE(app->recognized_text().empty());
    EXPECT_TRUE(app->screen_translation().empty());
    EXPECT_EQ(app->status().key.name(), "Reading") << "the picture is read again in the new language";
    // The second reading has to be taken in first, or the reply below would be refused as Busy.
    app->take_job_outcome(shell);

    app->set_mode(Mode::Reply);
    app->edit_reply("Merhaba");
    app->request_translation(TextToTranslate::Reply);  // on its way while the languages are swapped: stale
    // Puts another message on the status line, so that the Busy below is known to come from the
    // swap.
    app->set_status("Copied");
    app->swap_languages();
    EXPECT_EQ(app->status().key.name(), "Busy") << "the menus are shut while a job runs";
    EXPECT_EQ(app->settings().text_source, "tr");
    app->take_job_outcome(shell);
    app->swap_languages();
    EXPECT_EQ(app->settings().text_source, "en");
    EXPECT_EQ(app->settings().text_target, "tr");
    EXPECT_TRUE(app->reply_translation().empty());

    // A translation hidden by a swap comes back with its languages, unless the message changed.
    app->request_translation(TextToTranslate::Reply);
    app->take_job_outcome(shell);
    const std::string translation = app->reply_translation();
    ASSERT_FALSE(translation.empty());
    // This hides the translation and keeps it with its pair; swapping back finds the same pair and
    // the same message and shows it again.
    app->swap_languages();
    EXPECT_TRUE(app->reply_translation().empty());
    app->swap_languages();
    EXPECT_EQ(app->reply_translation(), translation);
    app->swap_languages();
    // Typed while the translation is hidden. The kept translation belongs to the old message, so
    // the swap back shows nothing.
    app->edit_reply("Merhaba!");
    app->swap_languages();
    EXPECT_TRUE(app->reply_translation().empty());

    app->choose_languages("en", "en");
    // A marker: the status still being Done afterwards shows that the swap returned before doing
    // anything.
    app->set_status("Done");
    app->swap_languages();
    EXPECT_EQ(app->status().key.name(), "Done") << "equal languages: nothing to exchange";
}

// Clear takes the log and the translation that Copy would copy; undo brings both back until a new
// entry arrives.
TEST_F(AppFixture, ClearingTheLogCanBeUndone) {
    clipboard->image = picture(10, 10);
    app->take_clipboard_image(shell);
    app->take_job_outcome(shell);
    const std::string translation = app->screen_translation();
    ASSERT_FALSE(translation.empty());
    // Remembered, so that undo can be checked for bringing back the whole log and not just some
    // entry.
    const std::size_t entries = app->conversation().lines().size();

    app->clear_conversation();
    EXPECT_TRUE(app->conversation().lines().empty());
    EXPECT_TRUE(app->screen_translation().empty()) << "Copy has nothing that is not shown";
    EXPECT_EQ(app->status().key.name(), "LogCleared");
    ASSERT_TRUE(app->can_undo_clear());
    app->undo_clear_conversation();
    EXPECT_EQ(app->conversation().lines().size(), entries);
    EXPECT_EQ(app->screen_translation(), translation);
    EXPECT_FALSE(app->can_undo_clear());

    // Clearing again makes undo possible once more. The picture is the same as before, but an
    // emptied log no longer holds its text, so the reading is added as a new entry and ends the
    // undo.
    app->clear_conversation();
    app->take_clipboard_image(shell);
    app->take_job_outcome(shell);
    EXPECT_FALSE(app->can_undo_clear()) << "a new entry makes the old log stale";
}

// The press starts the job in one frame, and the copy happens in the later frame that takes in the
// translation; the wish to copy has to be kept in between.
TEST_F(AppFixture, CtrlShiftEnterTranslatesAndCopiesWhatArrives) {
    app->edit_reply("Merhaba");
    FrameInput input;
    input.ctrl_shift_enter_presses = 1;
    frame(input);
    EXPECT_EQ(app->mode(), Mode::Reply);
    EXPECT_EQ(app->status().key.name(), "Translating");
    frame();
    EXPECT_EQ(app->reply_translation(), "Hallo");
    EXPECT_EQ(clipboard->text, "Hallo");
    EXPECT_EQ(app->status().key.name(), "Copied");

    // A translation made stale on its way, and a plain Ctrl + Enter, copy nothing.
    clipboard->text.clear();
    frame(input);
    // The text is the same as before and the outcome is still dropped: an edit counts, not a
    // difference in the text.
    app->edit_reply("Merhaba");  // typed again while the job ran
    frame();
    EXPECT_EQ(app->status().key.name(), "Changed");
    // A plain press after one with Shift: the wish to copy must not be left over from the dropped
    // job.
    FrameInput plain;
    plain.ctrl_enter_presses = 1;
    frame(plain);
    frame();
    EXPECT_EQ(app->status().key.name(), "Done");
    EXPECT_TRUE(clipboard->text.empty());
}

TEST_F(AppFixture, CopyAsOneLineWhenTheSettingsSaySo) {
    // The first copy runs with the setting off and keeps every line break, which shows that
    // joining depends on the setting.
    app->copy_translation("first line\n\nsecond line\n");
    EXPECT_EQ(clipboard->text, "first line\n\nsecond line\n");
    app->set_copy_one_line(true);
    app->copy_translation("first line\n\nsecond line\n");
    // The double break becomes one space and the break at the end disappears, so there is neither
    // a double nor a trailing space.
    EXPECT_EQ(clipboard->text, "first line second line");
    EXPECT_EQ(app->status().key.name(), "Copied");
}

// The recognized text can be corrected and translated again without reading the picture again;
// which text Ctrl + Enter sends depends on where the focus is.
TEST_F(AppFixture, CorrectedRecognizedTextIsTranslatedWithTheScreenLanguages) {
    clipboard->image = picture(20, 20);
    app->take_clipboard_image(shell);
    frame();
    ASSERT_EQ(app->recognized_text(), "Hello there");
    app->edit_recognized_text("Hello, there");

    // Ctrl + Enter in the recognized text stays in screen mode and fills the screen translation.
    app->note_recognized_text_focus(true);
    FrameInput input;
    input.ctrl_enter_presses = 1;
    frame(input);
    EXPECT_EQ(app->mode(), Mode::Screen);
    EXPECT_EQ(app->status().key.name(), "Translating");
    frame();
    EXPECT_EQ(app->screen_translation(), "Hallo");
    EXPECT_EQ(app->recognized_text(), "Hello, there");
    EXPECT_TRUE(app->reply_translation().empty());
    EXPECT_EQ(app->status().key.name(), "Done");
    // One request for the text as it was read and one for the corrected text.
    EXPECT_EQ(*requests, 2);

    app->edit_recognized_text(" \n");
    app->request_translation(TextToTranslate::Recognized);
    EXPECT_EQ(app->status().key.name(), "EmptyInput");

    // Elsewhere it is the reply's shortcut, as before.
    app->note_recognized_text_focus(false);
    app->edit_reply("Merhaba");
    frame(input);
    EXPECT_EQ(app->mode(), Mode::Reply);
}

// The four numbers are the left, top, right and bottom edges as fractions of the picture, so they
// do not depend on the preview's size.
TEST_F(AppFixture, PartOfThePictureIsReadAndThePictureKept) {
    app->read_picture_part(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(app->status().key.name(), "Ready") << "nothing pasted yet";

    clipboard->image = picture(40, 20);
    app->take_clipboard_image(shell);
    frame();
    app->read_picture_part(0.5f, 0.25f, 1.0f, 1.0f);
    EXPECT_EQ(app->status().key.name(), "Reading");
    EXPECT_TRUE(app->recognized_text().empty());
    ASSERT_TRUE(app->picture_part());
    // For 40 x 20 the edges 0.5, 0.25, 1 and 1 give left 20, top 5, width 40 - 20 = 20 and height
    // 20 - 5 = 15.
    EXPECT_EQ(*app->picture_part(), (PicturePart{20, 5, 20, 15}));
    app->read_picture_part(0.0f, 0.0f, 0.5f, 0.5f);  // busy: ignored
    EXPECT_EQ(*app->picture_part(), (PicturePart{20, 5, 20, 15}));
    frame();
    EXPECT_EQ(app->recognized_text(), "Hello there");
    // The first call read the whole picture, the second just the part; the part's size reaching
    // the engine shows that the pixels were really cut.
    ASSERT_EQ(ocr->calls.size(), 2u);
    EXPECT_EQ(ocr->calls[1].width, 20u);
    EXPECT_EQ(ocr->calls[1].height, 15u);
    ASSERT_TRUE(app->picture());
    EXPECT_EQ(app->picture()->width, 40u) << "the whole picture stays for another part";

    clipboard->image = picture(10, 10);
    app->take_clipboard_image(shell);
    EXPECT_EQ(app->picture()->width, 10u);
    // A part is given in pixels of one picture, so it must not outlive that picture.
    EXPECT_FALSE(app->picture_part());
}

// The position comes from the outer rectangle, frame included, and the size from the inner one: 40
// and 50 from `outer`, 700 and 650 from `inner`.
TEST_F(AppFixture, FrameRecordsGeometryExceptWhileMinimized) {
    FrameInput input;
    input.outer = Rect{40, 50, 702, 652};
    input.inner = Rect{41, 51, 700, 650};
    frame(input);
    EXPECT_EQ(app->settings().left, 40.0f);
    EXPECT_EQ(app->settings().top, 50.0f);
    EXPECT_EQ(app->settings().width, 700.0f);
    EXPECT_EQ(app->settings().height, 650.0f);

    input.minimized = true;
    // A minimized window can report a place and size of no use; recorded, they would decide where
    // the next start puts it.
    input.outer = Rect{0, 0, 10, 10};
    frame(input);
    EXPECT_EQ(app->settings().left, 40.0f);

    input.minimized = false;
    // Position and size are judged apart. The width of 400 is too small and the old 700 stays,
    // while `outer` still begins at 0 and so `left` becomes 0.
    input.inner = Rect{0, 0, 400, 650};  // below the minimum: not recorded
    frame(input);
    EXPECT_EQ(app->settings().width, 700.0f);
    EXPECT_EQ(app->settings().left, 0.0f);
}

// Two pictures that can be written, one format that cannot, and one folder that does not exist.
// The window has to close in all four cases, or an unattended run would hang.
TEST_F(AppFixture, SmokeRunWritesScreenshotAndMarkerThenCloses) {
    // The process id keeps test runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("glimtra-smoke-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const std::string name : {"shot.png", "shot.bmp", "shot.jpg", "missing/shot.png"}) {
        // A new shell for each name, so that its counts of requests and closes start from zero.
        FakeShell fresh;
        std::optional<std::string> reported;
        AppServices services = app_services();
        services.smoke_image_path = folder / name;
        services.report_smoke_failure = [&reported](std::string what) { reported = std::move(what); };
        App a(Settings{}, job_services(), std::move(services));
        a.update(fresh, drawer, {});
        // Two frames pass before the count is checked, and it is 1: the picture is asked for once,
        // not in each frame until it arrives.
        a.update(fresh, drawer, {});
        EXPECT_EQ(fresh.screenshot_requests, 1);
        FrameInput with_shot;
        // Two pixels in one row, four bytes each.
        with_shot.screenshot = Screenshot{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
        a.update(fresh, drawer, with_shot);
        EXPECT_EQ(fresh.closes, 1);
        // The marker has the picture's path with another extension, so "shot.png", "shot.bmp" and
        // "shot.jpg" all lead to the same "shot.txt".
        const auto marker = (folder / name).replace_extension("txt");
        const bool supported = name == "shot.png" || name == "shot.bmp";
        EXPECT_EQ(std::filesystem::exists(folder / name), supported) << name;
        EXPECT_EQ(std::filesystem::exists(marker), supported) << name;
        // A failure is reported exactly where no marker is written, so whoever started the run
        // gets one of the two.
        EXPECT_EQ(reported.has_value(), !supported) << name;
        if (supported) {
            std::ifstream in(marker, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "UI_FRAME_OK v2.1.0\n");
            // Needed because the names share this marker: left here, it would make the failing
            // "shot.jpg" look successful.
            std::filesystem::remove(marker);
        }
    }
    std::filesystem::remove_all(folder);
}

// The region file goes to a folder of the test's own.
struct CaptureFixture : AppFixture {
    // Moves the settings folder and adds the capture, then makes the App again, because the one
    // from the base fixture was made before either existed.
    CaptureFixture() {
        // mkdtemp replaces the X characters inside the string it is given, so this has to be a
        // string that can be written to.
        std::string pattern = (std::filesystem::temp_directory_path() / "glimtra-capture-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        const char* before = std::getenv("LOCALAPPDATA");
        // Kept as an optional, so that a variable that was not set can be told from one that was
        // empty.
        if (before) saved_local_app_data = before;
        ::setenv("LOCALAPPDATA", folder.c_str(), 1);
        capture = std::make_unique<FakeCapture>();
        app = make_app();
    }
    // Puts the environment back as it was, including "not set", since tests in this process share
    // it, and then removes the folder.
    ~CaptureFixture() override {
        if (saved_local_app_data) {
            ::setenv("LOCALAPPDATA", saved_local_app_data->c_str(), 1);
        } else {
            ::unsetenv("LOCALAPPDATA");
        }
        std::filesystem::remove_all(folder);
    }

    // A captured region whose picture has exactly the region's size in evenly grey pixels, so a
    // test can describe a capture by its place alone.
    static CapturedRegion region_of(ScreenRegion region) {
        return CapturedRegion{region, ScreenImage{region.width, region.height,
                                                  std::vector<std::uint8_t>(std::size_t{region.width} * region.height * 4, 90)}};
    }

    std::filesystem::path folder;
    std::optional<std::string> saved_local_app_data;
};

// The whole way of a capture: a hotkey press, the selection, the job, and the region kept in
// memory and on disk.
TEST_F(CaptureFixture, SelectedRegionBecomesAScreenJobAndIsRemembered) {
    app->set_mode(Mode::Reply);
    app->edit_recognized_text("old");
    capture->selection = region_of({100, 50, 400, 40});
    // A press of the hotkey; the first frame takes it and runs the selection inside that same
    // frame.
    capture->request = CaptureRequest::SelectRegion;
    frame();
    EXPECT_EQ(capture->selections, 1);
    EXPECT_EQ(app->mode(), Mode::Screen);
    EXPECT_EQ(app->status().key.name(), "Reading");
    EXPECT_TRUE(app->recognized_text().empty());
    ASSERT_TRUE(app->preview_texture());
    // 400 x 40 is enlarged to the preview's width of 800, so the height doubles to 80.
    EXPECT_EQ(app->preview_texture()->width(), 800u);
    EXPECT_EQ(app->preview_texture()->height(), 80u);
    EXPECT_EQ(app->last_region(), (ScreenRegion{100, 50, 400, 40}));
    // Read back from the file, so this shows that the region was stored and not just remembered by
    // the App.
    EXPECT_EQ(load_last_region(), (ScreenRegion{100, 50, 400, 40}));
    EXPECT_EQ(shell.shown, 1) << "a minimized window comes back to show the result";

    frame();
    EXPECT_EQ(app->recognized_text(), "Hello there");
    EXPECT_EQ(app->screen_translation(), "Hallo");
    EXPECT_EQ(app->status().key.name(), "Done");
}

// Three situations for the same request: no region yet, a region still on the screen, and one that
// is mostly gone.
TEST_F(CaptureFixture, ReadingAgainUsesTheRememberedRegionOrSelectsOne) {
    // Nothing remembered yet: the same as selecting.
    capture->selection = region_of({10, 20, 30, 40});
    app->capture_screen(shell, CaptureRequest::ReadLastRegion);
    EXPECT_EQ(capture->selections, 1);
    EXPECT_TRUE(capture->reads.empty());
    // The job has to be taken in, or the next capture would be refused because one is running.
    app->take_job_outcome(shell);

    // The live screen at the remembered place, no selection, the file unchanged.
    capture->live = region_of({10, 20, 30, 40});
    app->capture_screen(shell, CaptureRequest::ReadLastRegion);
    // Still 1: the remembered region was enough and no overlay opened.
    EXPECT_EQ(capture->selections, 1);
    EXPECT_EQ(capture->reads, std::vector<ScreenRegion>{(ScreenRegion{10, 20, 30, 40})});
    EXPECT_EQ(app->status().key.name(), "Reading");
    app->take_job_outcome(shell);

    // The screens no longer show enough of it: select anew.
    capture->live = region_of({1270, 20, 2, 40});
    capture->selection = region_of({5, 6, 70, 80});
    app->capture_screen(shell, CaptureRequest::ReadLastRegion);
    EXPECT_EQ(capture->selections, 2);
    // The new selection replaces the old region, both here and in the file.
    EXPECT_EQ(app->last_region(), (ScreenRegion{5, 6, 70, 80}));
    EXPECT_EQ(load_last_region(), app->last_region());
}

// A selection with a side of 3 or less is handled as a cancelled one, so a click by mistake costs
// nothing.
TEST_F(CaptureFixture, CancelledTinyOrBusyCapturesChangeNothing) {
    struct Case {
        const char* what;
        CaptureResult selection;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt},
        {"a click", region_of({10, 10, 1, 1})},
        {"3 wide", region_of({10, 10, 3, 100})},
        {"3 high", region_of({10, 10, 100, 3})},
    };
    // Not the mode a capture would switch to, so a wrong switch would be seen.
    app->set_mode(Mode::Reply);
    app->edit_recognized_text("kept");
    for (const Case& c : cases) {
        capture->selection = c.selection;
        app->capture_screen(shell, CaptureRequest::SelectRegion);
        EXPECT_EQ(app->status(), (Message{"CaptureCancelled", {}})) << c.what;
        EXPECT_EQ(app->mode(), Mode::Reply) << c.what;
        EXPECT_EQ(app->recognized_text(), "kept") << c.what;
        EXPECT_FALSE(app->preview_texture()) << c.what;
        EXPECT_FALSE(app->busy()) << c.what;
        EXPECT_FALSE(app->last_region()) << c.what;
    }
    // No file at all: a cancelled selection must not store a region that the next run would then
    // read.
    EXPECT_FALSE(std::filesystem::exists(last_region_path()));

    app->edit_reply("Merhaba");
    app->request_translation(TextToTranslate::Reply);
    // A selection that would succeed. That nothing happens is due to the running job and not to
    // the selection's result.
    capture->selection = region_of({10, 10, 50, 50});
    app->capture_screen(shell, CaptureRequest::SelectRegion);
    EXPECT_EQ(capture->selections, static_cast<int>(std::size(cases))) << "no overlay while a job runs";
    EXPECT_EQ(app->status().key.name(), "Translating");
}

TEST_F(CaptureFixture, FailuresAndTakenHotkeysEndOnTheStatusLine) {
    capture->selection = PlatformError{.detail = "the pointer is held by another program"};
    app->capture_screen(shell, CaptureRequest::SelectRegion);
    // The capture's own words become the argument of the message, and the locale's text puts them
    // into a sentence.
    EXPECT_EQ(app->status(), (Message{"CaptureError", {"the pointer is held by another program"}}));
    EXPECT_EQ(app->locale_table().texts("en").format(app->status().key, app->status().args),
              "Could not capture the screen: the pointer is held by another program");

    app->set_status("Ready");
    app->report_taken_hotkeys();
    EXPECT_EQ(app->status(), (Message{"Ready", {}})) << "all hotkeys ours";
    // Several keys become one argument list and are joined with commas in the text.
    capture->taken = {"Ctrl + Alt + C", "Ctrl + Alt + R"};
    app->report_taken_hotkeys();
    EXPECT_EQ(app->locale_table().texts("en").format(app->status().key, app->status().args),
              "Shortcut taken by another program: Ctrl + Alt + C, Ctrl + Alt + R. Ctrl + V still pastes pictures.");

    // Reported once, not every frame; when the keys become ours the message goes.
    app->set_status("Copied");
    app->report_taken_hotkeys();
    EXPECT_EQ(app->status().key.name(), "Copied");
    // A different list is news again, also when it is shorter, and is reported over the message in
    // between.
    capture->taken = {"Ctrl + Alt + R"};
    app->report_taken_hotkeys();
    EXPECT_EQ(app->status(), (Message{"HotkeyTaken", {"Ctrl + Alt + R"}}));
    // An emptied list takes back just its own message: here the status is still HotkeyTaken and
    // returns to Ready, where "Copied" below stays.
    capture->taken.clear();
    app->report_taken_hotkeys();
    EXPECT_EQ(app->status(), (Message{"Ready", {}}));
    // Freed keys leave another message alone.
    capture->taken = {"Ctrl + Alt + C"};
    app->report_taken_hotkeys();
    app->set_status("Copied");
    capture->taken.clear();
    app->report_taken_hotkeys();
    EXPECT_EQ(app->status().key.name(), "Copied");
}

TEST_F(CaptureFixture, WhereTheKeysReachIsSaidWhenKnownAndWhenItChanges) {
    app->set_status("Ready");
    // Not an answer yet, so nothing is said; a message now might be wrong a moment later.
    capture->reach = HotkeyReach::Unsettled;  // the desktop's shortcut portal has not answered
    app->report_taken_hotkeys();
    EXPECT_EQ(app->status().key.name(), "Ready");

    // Each change of the reach is reported once, with its own key. The same comparison with the
    // last known value keeps the message from coming back in each frame.
    capture->reach = HotkeyReach::DesktopShortcutsWithoutKeys;  // taken, for the user to give keys
    app->report_taken_hotkeys();
    EXPECT_EQ(app->status().key.name(), "DesktopShortcutsWithoutKeys");
    capture->reach = HotkeyReach::DesktopShortcuts;
    app->report_taken_hotkeys();
    EXPECT_EQ(app->status().key.name(), "HotkeysThroughDesktop");
    app->set_status("Copied");
    app->report_taken_hotkeys();
    EXPECT_EQ(app->status().key.name(), "Copied") << "said once, not every frame";

    // The desktop ended the session: the X grabs are all that is left.
    capture->reach = HotkeyReach::XProgramsOnly;
    app->report_taken_hotkeys();
    EXPECT_EQ(app->status().key.name(), "HotkeysLimited");
    EXPECT_EQ(app->hotkey_reach(), HotkeyReach::XProgramsOnly);
}

// (The capture fixture gives the App a settings folder of its own.)
TEST_F(CaptureFixture, ModeAndUnsentReplyOutliveTheRun) {
    process_args = {"glimtra"};
    // Made again because the arguments are copied into the App's services.
    app = make_app();
    app->set_mode(Mode::Reply);
    app->edit_reply("see you at the gate");
    app->on_exit();

    const auto next = make_app();
    next->restore_last_session();
    EXPECT_EQ(next->mode(), Mode::Reply);
    EXPECT_EQ(next->reply_input(), "see you at the gate");

    // The option without a path is enough here: read_launch_options finds no picture path in these
    // arguments, yet the run still counts as a smoke run.
    process_args = {"glimtra", "--ui-smoke"};
    app = make_app();  // in screen mode, with no reply
    app->on_exit();
    next->restore_last_session();
    // The last App was in screen mode with an empty reply. Had it stored that, restoring would
    // have switched `next` to Screen.
    EXPECT_EQ(next->mode(), Mode::Reply) << "a smoke run keeps nothing";
}

// An App for tests that look only at its state: it runs no job and copies nothing.
App idle_app() {
    return App(Settings{}, JobServices{},
               AppServices{.repaint = [] {},
                           .make_clipboard = [] { return std::unique_ptr<Clipboard>(); },
                           .paste_signal = std::make_shared<PasteSignal>(),
                           .process_args = {}});
}

// The option counts as the first argument only, has to be spelled exactly, and needs a path after
// it; the other three forms give no path and start the program normally.
TEST(Startup, LaunchOptions) {
    EXPECT_EQ(read_launch_options({"glimtra", "--ui-smoke", "shot.png"}).smoke_image_path,
              std::filesystem::path("shot.png"));
    EXPECT_FALSE(read_launch_options({"glimtra", "--ui-smoke"}).smoke_image_path);
    EXPECT_FALSE(read_launch_options({"glimtra", "other", "--ui-smoke", "shot.png"}).smoke_image_path);
    EXPECT_FALSE(read_launch_options({"glimtra", "--ui-smoke=x", "shot.png"}).smoke_image_path);
}

// Values that are not understood are ignored one by one, and the defaults stay: a wrong width does
// not spoil a right language.
TEST(Startup, PreviewVariablesAreReadExactly) {
    const LaunchOptions smoke = read_launch_options({"glimtra", "--ui-smoke", "shot.png"});
    struct Case {
        std::map<std::string, std::string> env;
        std::string language;
        float width;
    };
    // Widths that can be read are brought into 480 to 1280, so 2000 gives 1280 and 300 gives 480.
    // Letters, "nan" and a leading space are not read as numbers and leave 520. Language codes
    // have to match exactly, so "EN" leaves "tr".
    const std::vector<Case> cases{
        {{}, "tr", 520},
        {{{"GLIMTRA_PREVIEW_LANGUAGE", "de"}, {"GLIMTRA_PREVIEW_WIDTH", "2000"}}, "de", 1280},
        {{{"GLIMTRA_PREVIEW_LANGUAGE", "EN"}, {"GLIMTRA_PREVIEW_WIDTH", "300"}}, "tr", 480},
        {{{"GLIMTRA_PREVIEW_LANGUAGE", "fr"}, {"GLIMTRA_PREVIEW_WIDTH", "abc"}}, "tr", 520},
        {{{"GLIMTRA_PREVIEW_WIDTH", "nan"}}, "tr", 520},
        {{{"GLIMTRA_PREVIEW_WIDTH", "700.5"}}, "tr", 700.5f},
        {{{"GLIMTRA_PREVIEW_WIDTH", " 700"}}, "tr", 520},
    };
    for (const auto& c : cases) {
        // Answers from the case's own map, so variables set on the machine that runs the tests
        // have no influence.
        const EnvironmentReader env = [&c](const char* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        const Settings settings = startup_settings(smoke, env);
        EXPECT_EQ(settings.app_language, c.language);
        EXPECT_EQ(settings.width, c.width);
    }

    std::map<std::string, std::string> values{
        {"GLIMTRA_PREVIEW_DEMO", "1"}, {"GLIMTRA_PREVIEW_MODE", "reply"}, {"GLIMTRA_PREVIEW_SETTINGS", "1"}};
    // Refers to `values` instead of copying it, so the new values assigned further down are read
    // through this same reader.
    const EnvironmentReader env = [&values](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
    App accepted = idle_app();
    apply_preview_state(accepted, env);
    EXPECT_EQ(accepted.reply_input(), "Merhaba, oyuna katılabilir miyim?");
    EXPECT_EQ(accepted.reply_translation(), "Hello, may I join the game?");
    EXPECT_EQ(accepted.mode(), Mode::Reply);
    EXPECT_TRUE(accepted.settings_panel_open());

    // Each value is almost right: a space before the 1, a capital letter, a word for the number.
    // None of them may be accepted.
    values = {{"GLIMTRA_PREVIEW_DEMO", " 1"}, {"GLIMTRA_PREVIEW_MODE", "Reply"}, {"GLIMTRA_PREVIEW_SETTINGS", "true"}};
    App ignored = idle_app();
    apply_preview_state(ignored, env);
    EXPECT_TRUE(ignored.reply_input().empty());
    EXPECT_EQ(ignored.mode(), Mode::Screen);
    EXPECT_FALSE(ignored.settings_panel_open());
}

// Placement needs both coordinates. Fitting limits the window to the screen's area and lowers the
// minimum size where the screen itself is smaller than that.
TEST(Startup, WindowOptionsAndFitting) {
    Settings settings = default_settings();
    settings.left = 100;
    EXPECT_FALSE(window_options(settings).position) << "Left without Top leaves placement to the shell";
    settings.top = 50;
    settings.pin = false;
    const WindowOptions options = window_options(settings);
    EXPECT_EQ(options.title, "Glimtra Translator · v2.1.0");
    EXPECT_EQ(options.position, (std::pair{100.0f, 50.0f}));
    EXPECT_FALSE(options.always_on_top);

    // Turns the result into plain pairs, size first and minimum second, so that one comparison
    // covers both.
    const auto fit = [](std::pair<float, float> size, std::optional<std::pair<float, float>> area) {
        const WindowFit fitted = fit_window_size(size, area);
        return std::pair{fitted.size, fitted.minimum};
    };
    using Sizes = std::pair<std::pair<float, float>, std::pair<float, float>>;
    // The size is cut down to the screen, and the usual minimum of 480 x 600 stays because it fits
    // there.
    EXPECT_EQ(fit({1280, 1400}, std::pair{1024.0f, 768.0f}), (Sizes{{1024, 768}, {480, 600}}));
    // 1920 x 1080 at 200 % with a 30-pixel panel: 960 x 525 points; the window fits the screen and
    // can be made smaller than it.
    EXPECT_EQ(fit({520, 880}, std::pair{960.0f, 525.0f}), (Sizes{{520, 525}, {480, 262.5f}}));
    // Both sides of the screen are below the usual minimum, so each minimum becomes half the
    // screen: 400 / 2 = 200 and 525 / 2 = 262.5. The window's height of 300 already fits and
    // stays.
    EXPECT_EQ(fit({520, 300}, std::pair{400.0f, 525.0f}), (Sizes{{400, 300}, {200, 262.5f}}));
    // Without a known screen nothing is limited.
    EXPECT_EQ(fit({520, 880}, std::nullopt), (Sizes{{520, 880}, {480, 600}}));
}

TEST(FrameRules, PanelBackgroundAlpha) {
    // The share is multiplied by 255 and the fraction cut off: 0.93 gives 237.15, so 237, and 0.1
    // gives 25.5, so 25 and not 26. Values outside 0 to 1 are limited first.
    EXPECT_EQ(panel_background_alpha(0.93f), 237);
    EXPECT_EQ(panel_background_alpha(0.1f), 25);
    EXPECT_EQ(panel_background_alpha(0.95f), 242);
    EXPECT_EQ(panel_background_alpha(2.0f), 255);
    EXPECT_EQ(panel_background_alpha(-1.0f), 0);
}

}  // namespace
}  // namespace glimtra

namespace glimtra {
namespace {

// A service that answers a batch of lines with as many lines, "T1", "T2", ..., and keeps every URL.
class LineEcho final : public HttpClient {
public:
    // The list of URLs is shared, so it outlives the clients. The quota flag is copied, so a
    // change in the fixture counts for clients made after it.
    explicit LineEcho(std::shared_ptr<std::vector<std::string>> urls, bool quota_finished)
        : urls_(std::move(urls)), quota_finished_(quota_finished) {}
    PlatformResult<HttpReply> get(const std::string& url) override {
        urls_->push_back(url);
        // The refusal comes inside a normal reply with status 200, and its own status is a string;
        // the App has to recognize it from the body.
        if (quota_finished_) {
            return HttpReply{200, R"({"responseStatus":"429","responseDetails":"NEXT AVAILABLE IN 3 HOURS 5 MINUTES","quotaFinished":true})"};
        }
        std::string lines = "T1";
        // Each encoded line break in the URL stands for one more line, so a query with two of them
        // is answered with T1, T2 and T3. Numbering starts again with each request, so a log entry
        // ending in T1 was the first of its batch.
        for (std::size_t at = url.find("%0A"), n = 2; at != std::string::npos; at = url.find("%0A", at + 1), ++n) {
            // Writes the escape for a line break into the JSON text, followed by a space. The log
            // shows "T2" without that space, so the tests also cover its removal.
            lines += "\\n T" + std::to_string(n);
        }
        return HttpReply{200, R"({"responseStatus":200,"responseData":{"translatedText":")" + lines + R"("}})"};
    }

private:
    std::shared_ptr<std::vector<std::string>> urls_;
    bool quota_finished_;
};

// The App here already has a region to follow, so following can start without a selection.
struct FollowFixture : CaptureFixture {
    FollowFixture() {
        last_region = ScreenRegion{10, 20, 300, 100};
        make_client = [this]() -> PlatformResult<std::unique_ptr<HttpClient>> {
            // Made anew for each use with the flag's present value, which lets a test end the
            // quota in the middle of following.
            return std::unique_ptr<HttpClient>(std::make_unique<LineEcho>(urls, quota_finished));
        };
        // A platform without the base fixture's standing answer: once its queue is empty, a
        // reading finds no lines, so each text in the log was put there by the test.
        ocr = std::make_shared<testing_ocr::ScriptedPlatform>();
        ocr->tags = std::vector<std::string>{"en"};
        store_daily_usage = [this](const DailyUsage& sent) -> Result<DailyUsage> {
            // Plays the shared file: the App hands over what it has just sent, and the answer is
            // the new total, built on the last stored count.
            stored.push_back(stored.empty() ? sent : count_characters(stored.back(), sent.date, sent.characters));
            return stored.back();
        };
        // Made again, since the region, the recognizer and the storing callback are copied when an
        // App is made.
        app = make_app();
    }

    // The chat box shows `lines` and has settled: the next frames read it, take the reading in,
    // and take the translation of its new lines in.
    void chat_shows(std::vector<std::string> lines, std::vector<LineShape> shapes = {}) {
        // Queued before the frames run, because the engine takes the front of its queue as soon as
        // the reading starts.
        ocr->replies["en"].push_back(EngineReading{std::move(lines), false, std::nullopt, std::move(shapes)});
        capture->report.settled = another_look();
        // Three frames for three steps: start the reading, take it in and start the translation,
        // take that in. With nothing new to translate, the last one has nothing to do.
        frame();
        frame();
        frame();
    }

    // The followed box as it looks after a change: each look differs from the one before.
    ScreenImage another_look() {
        ScreenImage image = region_of({10, 20, 300, 100}).image;
        // Changing one byte is enough, since a box that looks exactly as at the last reading is
        // not read again. The byte repeats after 256 looks.
        image.pixels[0] = static_cast<std::uint8_t>(++looks);
        return image;
    }

    // One text for each entry, so that order, pairing and the number of entries are compared at
    // once.
    std::vector<std::string> log() const {
        std::vector<std::string> out;
        for (const auto& line : app->conversation().lines()) out.push_back(line.original + " => " + line.translation);
        return out;
    }

    std::shared_ptr<std::vector<std::string>> urls = std::make_shared<std::vector<std::string>>();
    // Read when a client is made, not when following starts.
    bool quota_finished = false;
    std::vector<DailyUsage> stored;
    int looks = 0;
};

// One long run of following: start, a first batch, a scrolled chat, nothing new, the count of
// characters, and the stop.
TEST_F(FollowFixture, NewLinesOfTheFollowedRegionAreTranslatedOnceAndLogged) {
    capture->request = CaptureRequest::ToggleFollow;
    frame();
    EXPECT_TRUE(app->follow().active);
    EXPECT_EQ(capture->watched, (ScreenRegion{10, 20, 300, 100}));
    EXPECT_EQ(app->status().key.name(), "Following");
    // The remembered region was used. The capture returns no live picture here, and following
    // starts all the same.
    EXPECT_EQ(capture->selections, 0);

    // A reading of the followed chat runs quietly: no spinner, and no frames kept coming for it.
    ocr->replies["en"].push_back(EngineReading{{"a: hello there", "b: general"}});
    capture->report.settled = another_look();
    frame();
    EXPECT_TRUE(app->busy());
    EXPECT_FALSE(app->shows_progress());
    EXPECT_FALSE(drawer.last_busy);
    // This frame takes in the reading and starts the translation, the next one takes in the
    // translation.
    frame();
    frame();
    EXPECT_EQ(urls->size(), 1u);  // both lines in one request
    EXPECT_EQ(log(), (std::vector<std::string>{"a: hello there => T1", "b: general => T2"}));
    EXPECT_EQ(app->status().key.name(), "Following");

    // Scrolled by one, the old line read with a misread letter: only the new line is sent.
    chat_shows({"b: genera1", "c: kenobi"});
    ASSERT_EQ(urls->size(), 2u);
    // In the URL the colon is %3A and the space a plus sign. The & right after the text shows that
    // nothing else was sent with it.
    EXPECT_NE(urls->back().find("q=c%3A+kenobi&"), std::string::npos) << urls->back();
    EXPECT_EQ(log().back(), "c: kenobi => T1");
    EXPECT_EQ(app->conversation().lines().size(), 3u);

    // Nothing new, or an empty box: no request, the log stays.
    chat_shows({"b: general", "c: kenobi"});
    // The box settled again as it looked at the last reading (a cursor blinked): not read again.
    const std::size_t readings = ocr->calls.size();
    capture->report.settled = region_of({10, 20, 300, 100}).image;
    // The counter still has the value of the last look, so this picture equals the one read last,
    // byte for byte.
    capture->report.settled->pixels[0] = static_cast<std::uint8_t>(looks);
    frame();
    frame();
    EXPECT_EQ(ocr->calls.size(), readings);
    chat_shows({});
    EXPECT_EQ(urls->size(), 2u);
    EXPECT_EQ(app->status().key.name(), "Following");

    // Characters sent today are counted and handed on for storing.
    ASSERT_FALSE(stored.empty());
    // The line break between the two messages counts as well: 14 + 1 + 10 = 25, and 9 for the
    // later line, 34 together.
    EXPECT_EQ(stored.back().characters, std::string("a: hello there\nb: general").size() + std::string("c: kenobi").size());
    EXPECT_EQ(app->daily_usage(), stored.back());

    // The same key again stops.
    capture->request = CaptureRequest::ToggleFollow;
    frame();
    EXPECT_FALSE(app->follow().active);
    // The capture is told to stop watching; without this it would go on looking at the region.
    EXPECT_EQ(capture->watched, std::nullopt);
    EXPECT_EQ(app->status().key.name(), "FollowStopped");
}

// A box that merely scrolled is read from the lower part alone, which saves work but has to be
// checked against the lines already known.
TEST_F(FollowFixture, ABoxThatOnlyGainedRowsBelowIsReadFromAFewOldRowsOn) {
    // 300 rows: grey 40 with 30-row "lines" of other greys; the second look scrolled up by 30.
    const auto box = [](int first_line) {
        ScreenImage image{64, 300, {}};
        for (int y = 0; y < 300; ++y) {
            // Each band of 30 rows is one grey step lighter than the one above, so box(0) has
            // greys 50 to 59 and box(1) 51 to 60: the same picture moved up by one band, with one
            // new band below.
            const auto value = static_cast<std::uint8_t>(50 + (first_line + y / 30) % 200);
            for (int x = 0; x < 64; ++x) image.pixels.insert(image.pixels.end(), {value, value, value, 255});
        }
        return image;
    };
    app->toggle_following();
    ocr->replies["en"].push_back(EngineReading{{"a: one", "b: two", "c: three"}});
    capture->report.settled = box(0);
    frame();
    frame();
    frame();
    // The band repeats "c: three" from the last reading. This shared line is what confirms that
    // the band continues the known text.
    ocr->replies["en"].push_back(EngineReading{{"c: three", "d: four"}});
    capture->report.settled = box(1);
    frame();
    frame();
    frame();
    ASSERT_EQ(ocr->calls.size(), 2u);
    EXPECT_EQ(ocr->calls[0].height, 300u);
    EXPECT_EQ(ocr->calls[1].height, 130u);  // the 30 new rows and 100 old ones above them
    EXPECT_EQ(log().back(), "d: four => T1");
    // The lines of the band replace the earlier list, so the next reading is compared with these
    // two.
    EXPECT_EQ(app->follow().seen_lines, (std::vector<std::string>{"c: three", "d: four"}));

    // A band that shares no line with the last reading is not trusted: the whole box is read.
    ocr->replies["en"].push_back(EngineReading{{"x: junk"}});
    ocr->replies["en"].push_back(EngineReading{{"d: four", "e: five"}});
    capture->report.settled = box(2);
    frame();
    frame();
    frame();
    // The whole box, a band, another band, and the whole box again.
    ASSERT_EQ(ocr->calls.size(), 4u);
    EXPECT_EQ(ocr->calls[3].height, 300u);
    EXPECT_EQ(log().back(), "e: five => T1");
}

// A message already in the log is not added again: the region read just before following, the
// same region read again, lines that flicker between two sets. Lines that differ only in their
// numbers are other lines.
TEST_F(FollowFixture, AMessageAlreadyInTheLogIsNotAddedAgain) {
    capture->live = region_of({10, 20, 300, 100});
    // The second round reads the same text, finds it in the log and adds nothing.
    for (int i = 0; i < 2; ++i) {
        ocr->replies["en"].push_back(EngineReading{{"a: hello there", "b: general"}});
        capture->request = CaptureRequest::ReadLastRegion;
        frame();
        frame();
    }
    EXPECT_EQ(log(), (std::vector<std::string>{"a: hello there => T1", "b: general => T2"}));

    app->toggle_following();
    chat_shows({"a: hello there", "b: general"});
    EXPECT_EQ(log().size(), 2u);
    // New messages, so this is the second and last request up to the check below.
    chat_shows({"c: kenobi", "d: you are a bold one"});
    chat_shows({"a: hello there", "b: genera1"});
    chat_shows({"c: kenobi", "d: you are a bold one"});
    EXPECT_EQ(log().size(), 4u);
    EXPECT_EQ(urls->size(), 2u) << "the flicker sent nothing";

    // One digit apart from the next line. The misread "genera1" above was taken for the known
    // message, but a different number makes a different message.
    chat_shows({"bot: wave 11 cleared"});
    chat_shows({"bot: wave 12 cleared"});
    EXPECT_EQ(log().size(), 6u);
}

// While the service is slow to answer, the chat is read on and its new messages wait; they reach
// the log in order once it answers.
TEST_F(FollowFixture, TheChatIsReadOnWhileTheServiceIsSlow) {
    std::vector<std::packaged_task<void()>> workers;
    start_thread = [&workers](std::packaged_task<void()> work) { workers.push_back(std::move(work)); };
    app = make_app();
    app->toggle_following();
    // Relies on the reading being the newest worker when it runs `workers.back()`. That holds
    // because no translation starts in the frame that starts the reading.
    const auto settles = [&](std::vector<std::string> lines) {
        ocr->replies["en"].push_back(EngineReading{std::move(lines)});
        capture->report.settled = another_look();
        frame();  // the reading starts
        workers.back()();
        frame();  // and is taken in
    };
    settles({"a: one", "b: two"});
    ASSERT_EQ(workers.size(), 2u);  // the reading, and the translation that hangs
    settles({"b: two", "c: three"});
    settles({"c: three", "d: four"});
    // Three readings and the one translation that has not answered; "c: three" and "d: four" are
    // waiting in the App.
    EXPECT_EQ(workers.size(), 4u) << "no second translation while one is on its way";
    EXPECT_TRUE(log().empty());

    workers[1]();
    // Puts the first two messages into the log and at once sends the waiting ones as one new
    // batch, which is worker 4.
    frame();
    ASSERT_EQ(workers.size(), 5u);
    workers[4]();
    frame();
    // T1 and T2 appear twice because two batches of two were sent; the order is the order in which
    // the chat showed the messages.
    EXPECT_EQ(log(), (std::vector<std::string>{"a: one => T1", "b: two => T2", "c: three => T1", "d: four => T2"}));
    EXPECT_EQ(urls->size(), 2u);
}

// The lines of a message that the chat wrapped go as one message, on one line; lines the reader is
// unsure of (a border, the ground's patterns) are not sent.
TEST_F(FollowFixture, WrappedLinesGoAsOneMessageAndUnsureLinesNotAtAll) {
    app->toggle_following();
    // Each line has a shape, its edges followed by a mark for certainty. The first and fourth are
    // marked unsure and drop out, and "at the market?" continues the message above it, so five
    // lines become two messages.
    chat_shows({"x——", "[Kaya]: is the sword worth much", "at the market?", "a a EZ", "[Mira]: no"},
               {{0, 0, 40, 16, false}, {9, 18, 290, 34}, {9, 36, 130, 52}, {9, 54, 60, 70, false}, {9, 72, 90, 88}});
    ASSERT_EQ(urls->size(), 1u);
    // The wrapped message is joined with a space, and the one line break, %0A, stands between the
    // two messages.
    EXPECT_NE(urls->back().find("q=%5BKaya%5D%3A+is+the+sword+worth+much+at+the+market%3F%0A%5BMira%5D%3A+no&"),
              std::string::npos)
        << urls->back();
    EXPECT_EQ(log(), (std::vector<std::string>{"[Kaya]: is the sword worth much at the market? => T1",
                                               "[Mira]: no => T2"}));
}

// A remembered region that no screen shows any more is chosen anew, as for a capture.
TEST_F(FollowFixture, ARegionOffTheScreensIsChosenAnew) {
    // The live screen shows 0 x 0 of the region, so following it could never find a line.
    capture->live = CapturedRegion{ScreenRegion{3000, 20, 0, 0}, {}};
    app->toggle_following();
    EXPECT_EQ(capture->selections, 1);
    // The selection that opened was cancelled, and then following does not start at all.
    EXPECT_FALSE(app->follow().active);

    capture->selection = region_of({5, 6, 200, 80});
    app->toggle_following();
    EXPECT_TRUE(app->follow().active);
    EXPECT_EQ(capture->watched, (ScreenRegion{5, 6, 200, 80}));
}

TEST_F(FollowFixture, WithoutARegionOneIsSelectedFirst) {
    // The App holds a copy of the region, so it has to be made again for the missing one to count.
    last_region.reset();
    app = make_app();
    app->toggle_following();  // the selection is cancelled
    EXPECT_EQ(capture->selections, 1);
    EXPECT_FALSE(app->follow().active);

    capture->selection = region_of({5, 6, 200, 80});
    app->toggle_following();
    EXPECT_TRUE(app->follow().active);
    EXPECT_EQ(capture->watched, (ScreenRegion{5, 6, 200, 80}));
    // A region chosen for following is stored like one chosen for a capture.
    EXPECT_EQ(load_last_region(), (ScreenRegion{5, 6, 200, 80}));
    EXPECT_FALSE(app->busy());  // the first reading waits for the region to settle
}

TEST_F(FollowFixture, OurWindowOverTheRegionPausesFollowing) {
    app->toggle_following();
    capture->report.covered = true;
    // Waits in the queue while the window covers the region. That it is still there afterwards
    // proves that nothing was read meanwhile.
    ocr->replies["en"].push_back(EngineReading{{"a: while covered"}});
    frame();
    EXPECT_EQ(app->status().key.name(), "FollowPaused");

    capture->report.covered = false;
    // Queues a second answer, but the engine takes the oldest first, so the log shows "a: while
    // covered".
    chat_shows({"a: uncovered"});
    EXPECT_EQ(app->status().key.name(), "Following");
    EXPECT_EQ(log(), (std::vector<std::string>{"a: while covered => T1"}));
}

// A busy chat keeps following's reading running most of the time: a capture hotkey pressed
// meanwhile opens the overlay as soon as the reading ends; during a job the user started, the
// status says to wait.
TEST_F(FollowFixture, CaptureKeysWhileAJobRunsOpenTheOverlayOrSayWhyNot) {
    std::vector<std::packaged_task<void()>> workers;  // run when the test says
    start_thread = [&workers](std::packaged_task<void()> work) { workers.push_back(std::move(work)); };
    app->toggle_following();
    capture->reads.clear();  // following looked at its region once, to see that a screen shows it
    ocr->replies["en"].push_back(EngineReading{{"a: hello"}});
    // Settles the box, so that the next frame starts a reading which stays unfinished until its
    // worker is run.
    capture->report.settled = region_of({10, 20, 300, 100}).image;
    frame();
    ASSERT_TRUE(app->busy());

    // Two presses while the reading runs. Neither is carried out or lost: the later one replaces
    // the earlier and waits.
    for (const CaptureRequest request : {CaptureRequest::SelectRegion, CaptureRequest::ReadLastRegion}) {
        capture->request = request;
        frame();
        EXPECT_EQ(capture->selections + capture->reads.size(), 0u);
        EXPECT_EQ(app->status().key.name(), "CaptureWaits");
    }
    workers.back()();
    // Takes in the reading and then carries out the waiting press. The region is read live,
    // nothing comes back, and that counts as a cancelled capture.
    frame();
    EXPECT_EQ(capture->selections, 0);
    EXPECT_EQ(capture->reads, std::vector<ScreenRegion>{(ScreenRegion{10, 20, 300, 100})}) << "the last press counts";
    EXPECT_EQ(app->status().key.name(), "Following") << "a cancelled capture leaves following's message";

    // Now the job is one the user started, and for such a job a press is refused at once and not
    // kept.
    app->edit_reply("Merhaba");
    app->request_translation(TextToTranslate::Reply);
    capture->request = CaptureRequest::SelectRegion;
    frame();
    EXPECT_EQ(app->status().key.name(), "Busy");
    workers.back()();
    // Two frames, so that a press kept by mistake would have had its chance to open the overlay.
    frame();
    frame();
    EXPECT_EQ(capture->selections, 0) << "the refused press does not come back later";
}

TEST_F(FollowFixture, AFinishedQuotaStopsFollowingWithTheServiceMessage) {
    app->toggle_following();
    // Set after following began, which works because the client is made when the translation
    // starts.
    quota_finished = true;
    chat_shows({"a: hello"});
    EXPECT_FALSE(app->follow().active);
    EXPECT_EQ(capture->watched, std::nullopt);
    // The hours and minutes are taken from the service's text, "3 HOURS 5 MINUTES", and become the
    // two arguments.
    EXPECT_EQ(app->status(), (Message{"DailyLimitAgain", {"3", "5"}}));
    ASSERT_EQ(app->conversation().lines().size(), 1u);
    EXPECT_EQ(app->conversation().lines()[0].original, "a: hello");  // kept, untranslated
}

TEST_F(FollowFixture, EveryJobSharesTheCacheAndAddsToTheLog) {
    // A reply, then the same reply again: one request; the log marks it as the player's own.
    Settings settings;
    settings.text_source = "tr";
    settings.text_target = "en";
    app = make_app(settings);
    app->edit_reply("selam");
    // The second round is answered from the cache, so there is one request but two entries: the
    // player's own replies are added each time, also when the log has the same text already.
    for (int i = 0; i < 2; ++i) {
        app->request_translation(TextToTranslate::Reply);
        app->take_job_outcome(shell);
    }
    EXPECT_EQ(urls->size(), 1u);
    ASSERT_EQ(app->conversation().lines().size(), 2u);
    EXPECT_TRUE(app->conversation().lines()[0].own);
    EXPECT_EQ(app->conversation().lines()[0].translation, "T1");

    // A capture adds its lines, paired with the translation's lines.
    ocr->replies["en"].push_back(EngineReading{{"x: one", "y: two"}});
    capture->selection = region_of({1, 2, 30, 40});
    app->capture_screen(shell, CaptureRequest::SelectRegion);
    app->take_job_outcome(shell);
    // The two lines were sent together, and the second line of the answer went to the second line
    // of the capture.
    EXPECT_EQ(log().back(), "y: two => T2");
    EXPECT_FALSE(app->conversation().lines().back().own);
}

TEST(Conversation, KeepsTheLast500LinesAndPairsLinesWhereItCan) {
    Conversation conversation;
    // The fields of a line are the translation, the original and whether it is the player's own,
    // in this order; add_text takes the original first.
    for (int i = 0; i < 505; ++i) conversation.add({"t" + std::to_string(i), "o", false});
    EXPECT_EQ(conversation.lines().size(), Conversation::MAX_LINES);
    // 505 lines went in and 500 stay, so t0 to t4 are gone; added() goes on counting beyond the
    // limit.
    EXPECT_EQ(conversation.lines().front().translation, "t5");
    EXPECT_EQ(conversation.added(), 505u);

    conversation.clear();
    // The empty line in the translation is skipped, which leaves two lines for two: "a" with "A"
    // and "b" with "B".
    conversation.add_text("a\nb", "A\n\nB", false);
    // Two lines against one cannot be paired, so the text becomes a single entry that keeps its
    // line break.
    conversation.add_text("a\nb", "A B", true);
    conversation.add_text(" ", "", false);
    ASSERT_EQ(conversation.lines().size(), 3u);
    EXPECT_EQ(conversation.lines()[1].translation, "B");
    EXPECT_EQ(conversation.lines()[2].original, "a\nb");
    EXPECT_TRUE(conversation.lines()[2].own);
}

// A message read from the screen is in the log as one entry, or as the lines a capture read it
// in; the player's own replies are not messages of the chat. Lines read again are not added again.
TEST(Conversation, HoldsAMessageAsOneEntryOrAsTheLinesItWasWrappedOnto) {
    Conversation conversation;
    // Stored as three entries, so the first message is spread over two of them.
    conversation.add_text("[Kaya]: is the sword worth much at\nthe market?\n[Mira]: no", "T1\nT2\nT3", false);
    conversation.add_text("[Tarik]: selam", "hello", true);
    EXPECT_TRUE(conversation.holds("[Mira]: no"));
    // Found by joining neighbouring lines with a space, although no single entry has this text.
    EXPECT_TRUE(conversation.holds("[Kaya]: is the sword worth much at the market?"));
    // Begins with everything in the log but goes on after it, so it is a new message and not a
    // known one.
    EXPECT_FALSE(conversation.holds("[Kaya]: is the sword worth much at the market? [Mira]: no, keep it for the boss"));
    EXPECT_FALSE(conversation.holds("[Tarik]: selam"));
    EXPECT_FALSE(conversation.holds("[Mira]: no 2"));

    // The first line is known and is left out. The second keeps its own translation, T4, so
    // leaving a line out must not shift the pairs. With the reply that makes 3 + 1 + 1 = 5
    // entries.
    conversation.add_text("[Mira]: no\n[Ilya]: yes", "T3\nT4", false);
    ASSERT_EQ(conversation.lines().size(), 5u);
    EXPECT_EQ(conversation.lines().back().original, "[Ilya]: yes");
}

// The log's lines hold at most a mebibyte of text together, the oldest going first; the newest
// line stays however long it is.
TEST(Conversation, KeepsAMebibyteOfTextAtMostButAlwaysTheNewestLine) {
    Conversation conversation;
    const std::string quarter(Conversation::MAX_BYTES / 4, 't');
    // Four quarters fill the limit by themselves, and the originals count too, so a fourth line
    // does not fit and three remain: 37, 38 and 39.
    for (int i = 0; i < 40; ++i) conversation.add({quarter, std::to_string(i), false});
    ASSERT_EQ(conversation.lines().size(), 3u);
    EXPECT_EQ(conversation.lines().front().original, "37");

    // Four times the limit. All older lines go, but the newest is kept, since removing it as well
    // would lose what has just arrived.
    conversation.add({std::string(4 * Conversation::MAX_BYTES, 'h'), "huge", false});
    ASSERT_EQ(conversation.lines().size(), 1u);
    EXPECT_EQ(conversation.lines().front().original, "huge");
    // The huge line is no longer the newest now and goes, though the new one is short.
    conversation.add({"short", "next", false});
    ASSERT_EQ(conversation.lines().size(), 1u);
    EXPECT_EQ(conversation.lines().front().original, "next");

    conversation.clear();
    for (int i = 0; i < 3; ++i) conversation.add({quarter, "again", false});
    EXPECT_EQ(conversation.lines().size(), 3u) << "a cleared log starts from nothing";
}

// Copies of the program count today's characters in one file: each adds what it sent to the
// count as the file holds it then, and shows that count. A file that leads to a FIFO is left as
// it is and said once; what was sent meanwhile is added once the file takes it again.
TEST_F(CaptureFixture, CopiesCountTodaysCharactersTogetherAndLoseNone) {
    // The real function instead of a fake, so that reading, adding and writing the file are part
    // of the test.
    store_daily_usage = save_daily_usage;
    Settings settings;
    settings.text_source = "tr";
    settings.text_target = "en";
    auto a = make_app(settings);
    auto b = make_app(settings);
    // Each call below uses a different text, because a repeated one would come from the cache and
    // count nothing.
    const auto send = [this](App& copy, const std::string& text) {
        copy.edit_reply(text);
        copy.request_translation(TextToTranslate::Reply);
        copy.take_job_outcome(shell);
    };
    send(*a, "abcdefghi");
    send(*b, "twenty characters...");
    send(*a, "xy");
    EXPECT_EQ(load_daily_usage().characters, 31u);
    EXPECT_EQ(a->daily_usage().characters, 31u);
    // The file went 9, 9 + 20 = 29, 29 + 2 = 31. The second App saw it at 29 and has sent nothing
    // since, so it still shows that.
    EXPECT_EQ(b->daily_usage().characters, 29u);

    const std::filesystem::path file = daily_usage_path();
    // Keeps the count of 31 aside, so that the same file can be put back later.
    std::filesystem::rename(file, folder / "kept.json");
    // Opening a FIFO for writing normally waits for a reader, so a program that simply opened this
    // path could hang here.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder / "fifo", file);
    send(*a, "abc");
    EXPECT_EQ(a->status().key.name(), "Failed");
    // The count in memory goes on although the file refused it: 31 + 3 = 34.
    EXPECT_EQ(a->daily_usage().characters, 34u);
    send(*a, "de");
    EXPECT_EQ(a->status().key.name(), "Done") << "said once";
    EXPECT_EQ(std::filesystem::symlink_status(folder / "fifo").type(), std::filesystem::file_type::fifo);
    EXPECT_TRUE(std::filesystem::is_symlink(file));

    std::filesystem::remove(file);
    std::filesystem::rename(folder / "kept.json", file);
    // The file still holds 31, and what was not stored is added along with this text: 31 + 3 + 2 +
    // 1 = 37.
    send(*a, "f");
    EXPECT_EQ(load_daily_usage().characters, 37u);
    EXPECT_EQ(a->daily_usage().characters, 37u);
}

// A region file that leads to a FIFO is left as it is; the region is read and followed all the
// same, and the status says why it was not kept.
TEST_F(CaptureFixture, ARegionThatCannotBeKeptIsUsedAndSaidSo) {
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    // The folder has to exist for the link to be made, since no settings were written before this.
    std::filesystem::create_directories(last_region_path().parent_path());
    std::filesystem::create_symlink(folder / "fifo", last_region_path());
    capture->selection = region_of({100, 50, 400, 40});
    app->capture_screen(shell, CaptureRequest::SelectRegion);
    // The failure to store is said right after the capture, while the reading of the picture goes
    // on.
    EXPECT_EQ(app->status().key.name(), "Failed");
    EXPECT_EQ(app->last_region(), (ScreenRegion{100, 50, 400, 40}));
    app->take_job_outcome(shell);
    EXPECT_EQ(app->recognized_text(), "Hello there");

    // A new App without a remembered region: the earlier one could not be stored, so following has
    // to ask for a selection again.
    app = make_app();
    app->toggle_following();
    EXPECT_TRUE(app->follow().active);
    EXPECT_EQ(app->status().key.name(), "Failed");
    // The FIFO and the link to it are both still there, so storing neither replaced nor removed
    // what it could not write to.
    EXPECT_EQ(std::filesystem::symlink_status(folder / "fifo").type(), std::filesystem::file_type::fifo);
    EXPECT_TRUE(std::filesystem::is_symlink(last_region_path()));
}

}  // namespace
}  // namespace glimtra
