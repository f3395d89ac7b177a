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

#include "main/app/app.hpp"
#include "main/app/jobs.hpp"
#include "main/app/startup.hpp"
#include "main/settings/last_region.hpp"
#include "scripted_ocr.hpp"

namespace glimtra {
namespace {

using namespace std::chrono_literals;

class FakeTexture final : public Texture {
public:
    FakeTexture(std::uint32_t w, std::uint32_t h, int* alive) : w_(w), h_(h), alive_(alive) { ++*alive_; }
    ~FakeTexture() override { --*alive_; }
    void* id() const override { return nullptr; }
    std::uint32_t width() const override { return w_; }
    std::uint32_t height() const override { return h_; }

private:
    std::uint32_t w_, h_;
    int* alive_;
};

class FakeShell final : public WindowShell {
public:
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
    std::unique_ptr<Texture> load_texture(const std::string& name, std::uint32_t w, std::uint32_t h,
                                          const std::vector<std::uint8_t>& rgba) override {
        texture_names.push_back(name);
        EXPECT_EQ(rgba.size(), std::size_t{w} * h * 4);
        return std::make_unique<FakeTexture>(w, h, &textures_alive);
    }

    int closes = 0;
    int screenshot_requests = 0;
    int textures_alive = 0;
    std::vector<std::string> texture_names;
};

class NullDrawer final : public FrameDrawer {
public:
    void draw_status_bar(App&, bool busy, const LocaleTexts&) override { last_busy = busy; }
    void draw_main_panel(App&, WindowShell&, bool, const LocaleTexts&) override {}
    bool last_busy = false;
};

class FakeClipboard final : public Clipboard {
public:
    PlatformResult<ClipboardImage> image = PlatformError{PlatformError::Kind::ContentNotAvailable, ""};
    bool writable = true;
    std::size_t max_text = 1000;
    std::string text;

    PlatformResult<ClipboardImage> get_image() override { return image; }
    PlatformResult<> set_text(const std::string& value) override {
        if (!writable) return PlatformError{.detail = "held"};
        if (value.size() > max_text) return PlatformError{PlatformError::Kind::TooLarge, "long"};
        text = value;
        return Done{};
    }
};

// A service that answers every request with the given translation and counts the requests.
class ScriptedHttp final : public HttpClient {
public:
    explicit ScriptedHttp(std::shared_ptr<std::atomic<int>> requests) : requests_(std::move(requests)) {}
    PlatformResult<HttpReply> get(const std::string&) override {
        ++*requests_;
        return HttpReply{200, R"({"responseStatus":200,"responseData":{"translatedText":"Hallo"}})"};
    }

private:
    std::shared_ptr<std::atomic<int>> requests_;
};

struct AppFixture : ::testing::Test {
    AppFixture() {
        app.locale_table = LocaleTable::embedded();
        app.paste_signal = std::make_shared<PasteSignal>();
        app.jobs->services.translation = TranslationService{
            "https://service.invalid/get", [requests = requests]() -> PlatformResult<std::unique_ptr<HttpClient>> {
                return std::make_unique<ScriptedHttp>(requests);
            }};
        auto ocr = std::make_shared<testing_ocr::ScriptedPlatform>();  // only English is installed
        ocr->tags = std::vector<std::string>{"en"};
        ocr->otherwise = EngineReading{{"Hello there"}};
        app.jobs->services.ocr = std::move(ocr);
        run_jobs_inline();
        auto owned = std::make_unique<FakeClipboard>();
        clipboard = owned.get();
        app.clipboard = std::move(owned);
    }

    // Jobs run to completion inside the call that starts them; their outcome waits in the future.
    void run_jobs_inline() {
        app.jobs->services.start_thread = [](std::packaged_task<void()> work) { work(); };
    }

    void frame(FrameInput input = {}) { update(app, shell, drawer, input); }

    static ClipboardImage picture(std::uint32_t w, std::uint32_t h) {
        return ClipboardImage{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 200)};
    }

    App app;
    FakeShell shell;
    NullDrawer drawer;
    FakeClipboard* clipboard = nullptr;
    std::shared_ptr<std::atomic<int>> requests = std::make_shared<std::atomic<int>>(0);
};

TEST_F(AppFixture, ReplyRequestIsRefusedWhileBusyOrEmpty) {
    app.reply_input = " \n\t\u00a0";
    request_reply_translation(app);
    EXPECT_EQ(app.status.key, "EmptyInput");
    EXPECT_FALSE(app.busy());

    app.reply_input = "Merhaba";
    request_reply_translation(app);
    EXPECT_EQ(app.status.key, "Translating");
    EXPECT_TRUE(app.busy());
    request_reply_translation(app);
    EXPECT_EQ(app.status.key, "Busy");

    take_job_outcome(app);
    EXPECT_FALSE(app.busy());
    EXPECT_EQ(app.status.key, "Done");
    EXPECT_EQ(app.reply_translation, "Hallo");
    EXPECT_EQ(*requests, 1);
}

TEST_F(AppFixture, SameLanguageReturnsTheTextUntouchedWithoutARequest) {
    app.settings.text_source = app.settings.text_target = "en";
    app.reply_input = "  keep\tthis  ";
    request_reply_translation(app);
    take_job_outcome(app);
    EXPECT_EQ(app.reply_translation, "  keep\tthis  ");
    EXPECT_EQ(app.status.key, "SameLanguage");
    EXPECT_EQ(*requests, 0);
}

TEST_F(AppFixture, ReplyEditedWhileTranslatingIsDiscarded) {
    app.reply_input = "Merhaba";
    request_reply_translation(app);
    ++app.reply_request_counter;  // the user typed while the job ran
    take_job_outcome(app);
    EXPECT_EQ(app.status.key, "Changed");
    EXPECT_TRUE(app.reply_translation.empty());

    request_reply_translation(app);  // idle again in the same frame
    take_job_outcome(app);
    EXPECT_EQ(app.status.key, "Done");
}

TEST_F(AppFixture, CancelFreesTheWindowAtOnceAndDropsWhatTheWorkerBringsLate) {
    std::vector<std::packaged_task<void()>> workers;  // run when the test says
    app.jobs->services.start_thread = [&workers](std::packaged_task<void()> work) {
        workers.push_back(std::move(work));
    };
    cancel_job(app);
    EXPECT_EQ(app.status.key, "Ready") << "nothing to cancel";

    start_screen_job(app, std::make_shared<const ScreenImage>(ScreenImage{2, 2, std::vector<std::uint8_t>(16, 255)}),
                     std::nullopt, "en", "tr");
    const auto reading_cancel = app.jobs->reading_cancel;
    app.reply_input = "Merhaba";
    cancel_job(app);
    EXPECT_FALSE(app.busy());
    EXPECT_TRUE(*reading_cancel) << "the reading is asked to stop";
    EXPECT_EQ(app.status.key, "Cancelled");
    EXPECT_TRUE(app.workers_running());

    request_reply_translation(app);  // the window is free for the next job
    EXPECT_EQ(app.status.key, "Translating");
    workers[0]();  // the given-up worker ends late
    take_job_outcome(app);
    EXPECT_TRUE(app.busy());
    EXPECT_TRUE(app.recognized_text.empty());
    workers[1]();
    take_job_outcome(app);
    EXPECT_EQ(app.status.key, "Done");
    EXPECT_EQ(app.reply_translation, "Hallo");
    EXPECT_FALSE(app.workers_running());
}

TEST_F(AppFixture, ThreadFailuresEndOnTheStatusLine) {
    app.reply_input = "Merhaba";
    app.jobs->services.start_thread = [](std::packaged_task<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    request_reply_translation(app);
    EXPECT_FALSE(app.busy());
    EXPECT_EQ(app.status, (Status{"Failed", {std::make_error_code(std::errc::resource_unavailable_try_again).message()}}));

    app.jobs->services.start_thread = [](std::packaged_task<void()>) {};  // the worker dies without answering
    request_reply_translation(app);
    EXPECT_TRUE(app.busy());
    take_job_outcome(app);
    EXPECT_FALSE(app.busy());
    EXPECT_EQ(app.status, (Status{"Failed", {"Worker stopped"}}));
}

TEST_F(AppFixture, WorkerRunsOnItsOwnNamedThreadAndWakesTheWindow) {
    app.jobs->services.start_thread = {};
    std::promise<std::string> worker_name;
    std::promise<void> repainted;
    app.repaint = [&repainted] { repainted.set_value(); };
    app.jobs->services.translation.make_client = [&]() -> PlatformResult<std::unique_ptr<HttpClient>> {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        worker_name.set_value(name);
        return std::make_unique<ScriptedHttp>(requests);
    };
    app.reply_input = "Merhaba";
    request_reply_translation(app);
    EXPECT_EQ(worker_name.get_future().get(), "glimtra-work");
    ASSERT_EQ(repainted.get_future().wait_for(5s), std::future_status::ready);
    take_job_outcome(app);  // the outcome is sent before the repaint
    EXPECT_EQ(app.reply_translation, "Hallo");
}

TEST_F(AppFixture, CancelledReadingSendsNothing) {
    std::packaged_task<void()> deferred;
    app.jobs->services.start_thread = [&deferred](std::packaged_task<void()> work) { deferred = std::move(work); };
    start_screen_job(app, std::make_shared<const ScreenImage>(ScreenImage{4, 4, std::vector<std::uint8_t>(64, 200)}),
                     std::nullopt, "en", "de");
    cancel_reading(app);
    deferred();  // the worker runs after the flag is set; the engine sees it
    take_job_outcome(app);
    const auto& calls = std::static_pointer_cast<const testing_ocr::ScriptedPlatform>(app.jobs->services.ocr)->calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls[0].cancelled);
    EXPECT_EQ(app.status, (Status{"Changed", {}}));
    EXPECT_EQ(*requests, 0);
    cancel_reading(app);  // no job: nothing happens
}

TEST_F(AppFixture, PasteReadsThePictureMakesThePreviewAndStartsAScreenJob) {
    app.mode = Mode::Reply;
    app.recognized_text = "old";
    clipboard->image = picture(4000, 100);
    take_clipboard_image(app, shell);
    EXPECT_EQ(app.mode, Mode::Screen);
    EXPECT_EQ(app.status.key, "Reading");
    ASSERT_TRUE(app.preview_texture);
    EXPECT_EQ(app.preview_texture->width(), 800u);
    EXPECT_EQ(app.preview_texture->height(), 20u);
    EXPECT_EQ(shell.texture_names, std::vector<std::string>{"screenshot"});
    EXPECT_TRUE(app.recognized_text.empty());

    take_job_outcome(app);
    EXPECT_EQ(app.recognized_text, "Hello there");
    EXPECT_EQ(app.screen_translation, "Hallo");
    EXPECT_EQ(app.status.key, "Done");
    EXPECT_FALSE(app.status_note);  // English was the source

    clipboard->image = picture(10, 10);
    take_clipboard_image(app, shell);
    EXPECT_EQ(shell.textures_alive, 1) << "a new preview frees the previous one";
}

TEST_F(AppFixture, FallbackRecognizerLeavesANoteUntilTheNextStatus) {
    app.settings.image_source = "de";
    clipboard->image = picture(20, 20);
    take_clipboard_image(app, shell);
    take_job_outcome(app);
    EXPECT_EQ(app.status.key, "Done");
    ASSERT_TRUE(app.status_note);
    EXPECT_EQ(*app.status_note, (std::vector<std::string>{"Deutsch", "English", "pkg-de"}));

    clipboard->image = PlatformError{PlatformError::Kind::Other, "held"};
    take_clipboard_image(app, shell);
    EXPECT_EQ(app.status, (Status{"ImageError", {"held"}}));
    EXPECT_TRUE(app.status_note) << "a clipboard failure keeps the note";

    clipboard->image = PlatformError{PlatformError::Kind::ContentNotAvailable, "empty"};
    take_clipboard_image(app, shell);
    EXPECT_EQ(app.status, (Status{"NoImage", {}}));
    EXPECT_FALSE(app.status_note);
}

TEST_F(AppFixture, RefusedPastesChangeOnlyTheStatus) {
    struct Case {
        ClipboardImage image;
        const char* status;
    };
    ClipboardImage short_buffer = picture(10, 10);
    short_buffer.rgba.pop_back();
    const std::vector<Case> cases{
        {ClipboardImage{16385, 100, {}}, "ImageLarge"},
        {ClipboardImage{100, 16385, {}}, "ImageLarge"},
        {short_buffer, "NoImage"},
    };
    for (const auto& c : cases) {
        app.mode = Mode::Reply;
        clipboard->image = c.image;
        take_clipboard_image(app, shell);
        EXPECT_EQ(app.status.key, c.status);
        EXPECT_EQ(app.mode, Mode::Reply);
        EXPECT_FALSE(app.busy());
        EXPECT_FALSE(app.preview_texture);
    }

    clipboard->image = picture(16384, 1);
    take_clipboard_image(app, shell);
    EXPECT_EQ(app.status.key, "Reading") << "the longest accepted side";
}

TEST_F(AppFixture, PasteWhileBusyDoesNothingAtAll) {
    app.reply_input = "Merhaba";
    request_reply_translation(app);
    clipboard->image = picture(10, 10);
    take_clipboard_image(app, shell);
    EXPECT_EQ(app.status.key, "Translating");
    EXPECT_FALSE(app.preview_texture);
}

TEST_F(AppFixture, EmptyPicturePassesIntakeAndRecognitionRefusesIt) {
    clipboard->image = ClipboardImage{0, 5, {}};
    take_clipboard_image(app, shell);
    EXPECT_EQ(app.status.key, "Reading");
    take_job_outcome(app);
    EXPECT_EQ(app.status.key, "ImageLarge");
}

TEST_F(AppFixture, PictureTooLargeToHoldShowsItsPreviewAndRecognitionRefusesIt) {
    ScreenImage preview{320, 320, std::vector<std::uint8_t>(std::size_t{320} * 320 * 4, 90)};
    clipboard->image = ClipboardImage{12000, 12000, {}, preview};
    app.mode = Mode::Reply;
    take_clipboard_image(app, shell);
    EXPECT_EQ(app.status.key, "Reading");
    EXPECT_EQ(app.mode, Mode::Screen);
    ASSERT_TRUE(app.preview_texture);
    EXPECT_EQ(app.preview_texture->width(), 320u);
    EXPECT_EQ(app.preview_texture->height(), 320u);
    take_job_outcome(app);
    EXPECT_EQ(app.status.key, "ImageLarge");
    EXPECT_EQ(*requests, 0);
}

TEST_F(AppFixture, LanguageChangesEmptyWhatNoLongerMatches) {
    struct Case {
        Mode mode;
        bool source_changed;
        bool recognized_kept;
        bool screen_translation_kept;
        bool reply_translation_kept;
        std::uint64_t counter_step;
    };
    const Case cases[] = {
        {Mode::Screen, true, false, false, true, 0},
        {Mode::Screen, false, true, false, true, 0},
        {Mode::Reply, true, true, true, false, 1},
        {Mode::Reply, false, true, true, false, 1},
    };
    for (const Case& c : cases) {
        app.mode = c.mode;
        app.recognized_text = "recognized";
        app.screen_translation = "screen";
        app.reply_translation = "reply";
        app.status = Status{"Done", {}};
        app.status_note = std::vector<std::string>{"a", "b"};
        const std::uint64_t counter = app.reply_request_counter;
        change_languages(app, c.source_changed);
        EXPECT_EQ(!app.recognized_text.empty(), c.recognized_kept);
        EXPECT_EQ(!app.screen_translation.empty(), c.screen_translation_kept);
        EXPECT_EQ(!app.reply_translation.empty(), c.reply_translation_kept);
        EXPECT_EQ(app.reply_request_counter, counter + c.counter_step);
        EXPECT_EQ(app.status.key, "Ready");
        EXPECT_FALSE(app.status_note);
    }
}

TEST_F(AppFixture, ReplyForOldLanguagesIsDiscarded) {
    app.mode = Mode::Reply;
    app.reply_input = "Merhaba";
    request_reply_translation(app);
    change_languages(app, false);
    take_job_outcome(app);
    EXPECT_EQ(app.status.key, "Changed");
    EXPECT_TRUE(app.reply_translation.empty());
}

TEST_F(AppFixture, CopyReportsItsOutcome) {
    copy_translation(app, "");
    EXPECT_EQ(app.status.key, "NoCopy");
    copy_translation(app, "Hallo");
    EXPECT_EQ(app.status.key, "Copied");
    EXPECT_EQ(clipboard->text, "Hallo");
    copy_translation(app, std::string(clipboard->max_text + 1, 'a'));
    EXPECT_EQ(app.status.key, "CopyTooLong");
    EXPECT_EQ(clipboard->text, "Hallo");
    clipboard->writable = false;
    copy_translation(app, "again");
    EXPECT_EQ(app.status.key, "ClipboardBusy");
    EXPECT_EQ(clipboard->text, "Hallo");
}

TEST_F(AppFixture, PasteAndCtrlEnterInOneFrame) {
    clipboard->image = picture(10, 10);
    app.reply_input = "Merhaba";
    app.paste_signal->paste_requested = true;
    FrameInput input;
    input.ctrl_enter_presses = 1;
    frame(input);
    EXPECT_FALSE(app.paste_signal->paste_requested);
    EXPECT_EQ(app.mode, Mode::Reply);
    EXPECT_EQ(app.status.key, "Busy");
    EXPECT_TRUE(drawer.last_busy);
}

TEST_F(AppFixture, SwapExchangesTheCurrentModesLanguagesAsTheMenusWould) {
    app.recognized_text = "read";
    app.screen_translation = "gelesen";
    FrameInput swap;
    swap.swap_presses = 1;
    frame(swap);
    EXPECT_EQ(app.settings.image_source, "tr");
    EXPECT_EQ(app.settings.image_target, "en");
    EXPECT_EQ(app.settings.text_source, "tr") << "the other mode keeps its pair";
    EXPECT_TRUE(app.recognized_text.empty());
    EXPECT_TRUE(app.screen_translation.empty());
    EXPECT_EQ(app.status.key, "Ready");

    app.mode = Mode::Reply;
    app.reply_input = "Merhaba";
    request_reply_translation(app);  // on its way while the languages are swapped: stale
    set_status(app, "Copied");
    app.jobs->services.start_thread = {};
    swap_languages(app);
    EXPECT_EQ(app.status.key, "Busy") << "the menus are shut while a job runs";
    EXPECT_EQ(app.settings.text_source, "tr");
    take_job_outcome(app);
    swap_languages(app);
    EXPECT_EQ(app.settings.text_source, "en");
    EXPECT_EQ(app.settings.text_target, "tr");
    EXPECT_TRUE(app.reply_translation.empty());

    app.settings.text_target = "en";
    set_status(app, "Done");
    swap_languages(app);
    EXPECT_EQ(app.status.key, "Done") << "equal languages: nothing to exchange";
}

TEST_F(AppFixture, CtrlShiftEnterTranslatesAndCopiesWhatArrives) {
    app.reply_input = "Merhaba";
    FrameInput input;
    input.ctrl_shift_enter_presses = 1;
    frame(input);
    EXPECT_EQ(app.mode, Mode::Reply);
    EXPECT_EQ(app.status.key, "Translating");
    frame();
    EXPECT_EQ(app.reply_translation, "Hallo");
    EXPECT_EQ(clipboard->text, "Hallo");
    EXPECT_EQ(app.status.key, "Copied");

    // A translation made stale on its way, and a plain Ctrl + Enter, copy nothing.
    clipboard->text.clear();
    frame(input);
    ++app.reply_request_counter;
    frame();
    EXPECT_EQ(app.status.key, "Changed");
    FrameInput plain;
    plain.ctrl_enter_presses = 1;
    frame(plain);
    frame();
    EXPECT_EQ(app.status.key, "Done");
    EXPECT_TRUE(clipboard->text.empty());
}

TEST_F(AppFixture, CopyAsOneLineWhenTheSettingsSaySo) {
    copy_translation(app, "first line\n\nsecond line\n");
    EXPECT_EQ(clipboard->text, "first line\n\nsecond line\n");
    app.settings.copy_one_line = true;
    copy_translation(app, "first line\n\nsecond line\n");
    EXPECT_EQ(clipboard->text, "first line second line");
    EXPECT_EQ(app.status.key, "Copied");
}

TEST_F(AppFixture, CorrectedRecognizedTextIsTranslatedWithTheScreenLanguages) {
    clipboard->image = picture(20, 20);
    take_clipboard_image(app, shell);
    frame();
    ASSERT_EQ(app.recognized_text, "Hello there");
    app.recognized_text = "Hello, there";
    app.screen_translation.clear();

    // Ctrl + Enter in the recognized text stays in screen mode and fills the screen translation.
    app.recognized_text_focused = true;
    FrameInput input;
    input.ctrl_enter_presses = 1;
    frame(input);
    EXPECT_EQ(app.mode, Mode::Screen);
    EXPECT_EQ(app.status.key, "Translating");
    frame();
    EXPECT_EQ(app.screen_translation, "Hallo");
    EXPECT_EQ(app.recognized_text, "Hello, there");
    EXPECT_TRUE(app.reply_translation.empty());
    EXPECT_EQ(app.status.key, "Done");
    EXPECT_EQ(*requests, 2);

    app.recognized_text = " \n";
    request_recognized_text_translation(app);
    EXPECT_EQ(app.status.key, "EmptyInput");

    // Elsewhere it is the reply's shortcut, as before.
    app.recognized_text_focused = false;
    app.reply_input = "Merhaba";
    frame(input);
    EXPECT_EQ(app.mode, Mode::Reply);
}

TEST_F(AppFixture, PartOfThePictureIsReadAndThePictureKept) {
    const auto& ocr = dynamic_cast<const testing_ocr::ScriptedPlatform&>(*app.jobs->services.ocr);
    read_picture_part(app, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(app.status.key, "Ready") << "nothing pasted yet";

    clipboard->image = picture(40, 20);
    take_clipboard_image(app, shell);
    frame();
    read_picture_part(app, 0.5f, 0.25f, 1.0f, 1.0f);
    EXPECT_EQ(app.status.key, "Reading");
    EXPECT_TRUE(app.recognized_text.empty());
    ASSERT_TRUE(app.picture_part);
    EXPECT_EQ(*app.picture_part, (PicturePart{20, 5, 20, 15}));
    read_picture_part(app, 0.0f, 0.0f, 0.5f, 0.5f);  // busy: ignored
    EXPECT_EQ(*app.picture_part, (PicturePart{20, 5, 20, 15}));
    frame();
    EXPECT_EQ(app.recognized_text, "Hello there");
    ASSERT_EQ(ocr.calls.size(), 2u);
    EXPECT_EQ(ocr.calls[1].width, 20u);
    EXPECT_EQ(ocr.calls[1].height, 15u);
    ASSERT_TRUE(app.picture);
    EXPECT_EQ(app.picture->width, 40u) << "the whole picture stays for another part";

    clipboard->image = picture(10, 10);
    take_clipboard_image(app, shell);
    EXPECT_EQ(app.picture->width, 10u);
    EXPECT_FALSE(app.picture_part);
}

TEST_F(AppFixture, FrameRecordsGeometryExceptWhileMinimized) {
    FrameInput input;
    input.outer = Rect{40, 50, 702, 652};
    input.inner = Rect{41, 51, 700, 650};
    frame(input);
    EXPECT_EQ(app.settings.left, 40.0f);
    EXPECT_EQ(app.settings.top, 50.0f);
    EXPECT_EQ(app.settings.width, 700.0f);
    EXPECT_EQ(app.settings.height, 650.0f);

    input.minimized = true;
    input.outer = Rect{0, 0, 10, 10};
    frame(input);
    EXPECT_EQ(app.settings.left, 40.0f);

    input.minimized = false;
    input.inner = Rect{0, 0, 400, 650};  // below the minimum: not recorded
    frame(input);
    EXPECT_EQ(app.settings.width, 700.0f);
    EXPECT_EQ(app.settings.left, 0.0f);
}

TEST_F(AppFixture, SmokeRunWritesScreenshotAndMarkerThenCloses) {
    const auto folder = std::filesystem::temp_directory_path() / ("glimtra-smoke-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const std::string name : {"shot.png", "shot.bmp", "shot.jpg", "missing/shot.png"}) {
        FakeShell fresh;
        App& a = app;
        std::optional<std::string> reported;
        a.report_smoke_failure = [&reported](std::string what) { reported = std::move(what); };
        a.smoke_image_path = folder / name;
        a.screenshot_requested = false;
        update(a, fresh, drawer, {});
        update(a, fresh, drawer, {});
        EXPECT_EQ(fresh.screenshot_requests, 1);
        FrameInput with_shot;
        with_shot.screenshot = Screenshot{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
        update(a, fresh, drawer, with_shot);
        EXPECT_EQ(fresh.closes, 1);
        auto marker = a.smoke_image_path->replace_extension("txt");
        const bool supported = name == "shot.png" || name == "shot.bmp";
        EXPECT_EQ(std::filesystem::exists(folder / name), supported) << name;
        EXPECT_EQ(std::filesystem::exists(marker), supported) << name;
        EXPECT_EQ(reported.has_value(), !supported) << name;
        if (supported) {
            std::ifstream in(marker, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "UI_FRAME_OK v2.1.0\n");
            std::filesystem::remove(marker);
        }
    }
    std::filesystem::remove_all(folder);
}

// Plays the platform's screen capture: answers with what the test put in, records the calls.
class FakeCapture final : public ScreenCapture {
public:
    std::optional<CaptureRequest> request;
    CaptureResult selection = std::nullopt;
    CaptureResult live = std::nullopt;
    std::vector<std::string> taken;
    int selections = 0;
    std::vector<ScreenRegion> reads;

    std::optional<CaptureRequest> take_request() override { return std::exchange(request, std::nullopt); }
    CaptureResult select_region(const std::string&) override {
        ++selections;
        return selection;
    }
    CaptureResult read_region(const ScreenRegion& region) override {
        reads.push_back(region);
        return live;
    }
    std::vector<std::string> taken_hotkeys() const override { return taken; }
    void watch(std::optional<ScreenRegion> region) override { watched = region; }
    WatchReport take_watch_report() override { return std::exchange(report, WatchReport{report.covered, {}}); }

    std::optional<ScreenRegion> watched;
    WatchReport report;
};

// The region file goes to a folder of the test's own.
struct CaptureFixture : AppFixture {
    CaptureFixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "glimtra-capture-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        const char* before = std::getenv("LOCALAPPDATA");
        if (before) saved_local_app_data = before;
        ::setenv("LOCALAPPDATA", folder.c_str(), 1);
        auto owned = std::make_unique<FakeCapture>();
        capture = owned.get();
        app.screen_capture = std::move(owned);
    }
    ~CaptureFixture() override {
        if (saved_local_app_data) {
            ::setenv("LOCALAPPDATA", saved_local_app_data->c_str(), 1);
        } else {
            ::unsetenv("LOCALAPPDATA");
        }
        std::filesystem::remove_all(folder);
    }

    static CapturedRegion region_of(ScreenRegion region) {
        return CapturedRegion{region, ScreenImage{region.width, region.height,
                                                  std::vector<std::uint8_t>(std::size_t{region.width} * region.height * 4, 90)}};
    }

    std::filesystem::path folder;
    std::optional<std::string> saved_local_app_data;
    FakeCapture* capture = nullptr;
};

TEST_F(CaptureFixture, SelectedRegionBecomesAScreenJobAndIsRemembered) {
    app.mode = Mode::Reply;
    app.recognized_text = "old";
    capture->selection = region_of({100, 50, 400, 40});
    capture->request = CaptureRequest::SelectRegion;
    frame();
    EXPECT_EQ(capture->selections, 1);
    EXPECT_EQ(app.mode, Mode::Screen);
    EXPECT_EQ(app.status.key, "Reading");
    EXPECT_TRUE(app.recognized_text.empty());
    ASSERT_TRUE(app.preview_texture);
    EXPECT_EQ(app.preview_texture->width(), 800u);
    EXPECT_EQ(app.preview_texture->height(), 80u);
    EXPECT_EQ(app.last_region, (ScreenRegion{100, 50, 400, 40}));
    EXPECT_EQ(load_last_region(), (ScreenRegion{100, 50, 400, 40}));
    EXPECT_EQ(shell.shown, 1) << "a minimized window comes back to show the result";

    frame();
    EXPECT_EQ(app.recognized_text, "Hello there");
    EXPECT_EQ(app.screen_translation, "Hallo");
    EXPECT_EQ(app.status.key, "Done");
}

TEST_F(CaptureFixture, ReadingAgainUsesTheRememberedRegionOrSelectsOne) {
    // Nothing remembered yet: the same as selecting.
    capture->selection = region_of({10, 20, 30, 40});
    capture_screen(app, shell, CaptureRequest::ReadLastRegion);
    EXPECT_EQ(capture->selections, 1);
    EXPECT_TRUE(capture->reads.empty());
    take_job_outcome(app);

    // The live screen at the remembered place, no selection, the file unchanged.
    capture->live = region_of({10, 20, 30, 40});
    capture_screen(app, shell, CaptureRequest::ReadLastRegion);
    EXPECT_EQ(capture->selections, 1);
    EXPECT_EQ(capture->reads, std::vector<ScreenRegion>{(ScreenRegion{10, 20, 30, 40})});
    EXPECT_EQ(app.status.key, "Reading");
    take_job_outcome(app);

    // The screens no longer show enough of it: select anew.
    capture->live = region_of({1270, 20, 2, 40});
    capture->selection = region_of({5, 6, 70, 80});
    capture_screen(app, shell, CaptureRequest::ReadLastRegion);
    EXPECT_EQ(capture->selections, 2);
    EXPECT_EQ(app.last_region, (ScreenRegion{5, 6, 70, 80}));
    EXPECT_EQ(load_last_region(), app.last_region);
}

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
    app.mode = Mode::Reply;
    app.recognized_text = "kept";
    for (const Case& c : cases) {
        capture->selection = c.selection;
        capture_screen(app, shell, CaptureRequest::SelectRegion);
        EXPECT_EQ(app.status, (Status{"Ready", {}})) << c.what;
        EXPECT_EQ(app.mode, Mode::Reply) << c.what;
        EXPECT_EQ(app.recognized_text, "kept") << c.what;
        EXPECT_FALSE(app.preview_texture) << c.what;
        EXPECT_FALSE(app.busy()) << c.what;
        EXPECT_FALSE(app.last_region) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(last_region_path()));

    app.reply_input = "Merhaba";
    request_reply_translation(app);
    capture->selection = region_of({10, 10, 50, 50});
    capture_screen(app, shell, CaptureRequest::SelectRegion);
    EXPECT_EQ(capture->selections, static_cast<int>(std::size(cases))) << "no overlay while a job runs";
    EXPECT_EQ(app.status.key, "Translating");
}

TEST_F(CaptureFixture, FailuresAndTakenHotkeysEndOnTheStatusLine) {
    capture->selection = PlatformError{.detail = "the pointer is held by another program"};
    capture_screen(app, shell, CaptureRequest::SelectRegion);
    EXPECT_EQ(app.status, (Status{"CaptureError", {"the pointer is held by another program"}}));
    EXPECT_EQ(app.locale_table.texts("en").format(app.status.key, app.status.args),
              "Could not capture the screen: the pointer is held by another program");

    set_status(app, "Ready");
    report_taken_hotkeys(app);
    EXPECT_EQ(app.status, (Status{"Ready", {}})) << "all hotkeys ours";
    capture->taken = {"Ctrl + Alt + C", "Ctrl + Alt + R"};
    report_taken_hotkeys(app);
    EXPECT_EQ(app.locale_table.texts("en").format(app.status.key, app.status.args),
              "Shortcut taken by another program: Ctrl + Alt + C, Ctrl + Alt + R. Ctrl + V still pastes pictures.");

    // Reported once, not every frame; when the keys become ours the message goes.
    set_status(app, "Copied");
    report_taken_hotkeys(app);
    EXPECT_EQ(app.status.key, "Copied");
    capture->taken = {"Ctrl + Alt + R"};
    report_taken_hotkeys(app);
    EXPECT_EQ(app.status, (Status{"HotkeyTaken", {"Ctrl + Alt + R"}}));
    capture->taken.clear();
    report_taken_hotkeys(app);
    EXPECT_EQ(app.status, (Status{"Ready", {}}));
    // Freed keys leave another message alone.
    capture->taken = {"Ctrl + Alt + C"};
    report_taken_hotkeys(app);
    set_status(app, "Copied");
    capture->taken.clear();
    report_taken_hotkeys(app);
    EXPECT_EQ(app.status.key, "Copied");
}

// (The capture fixture gives the App a settings folder of its own.)
TEST_F(CaptureFixture, ModeAndUnsentReplyOutliveTheRun) {
    app.process_args = {"glimtra"};
    app.mode = Mode::Reply;
    app.reply_input = "see you at the gate";
    on_exit(app);

    App next;
    restore_last_session(next);
    EXPECT_EQ(next.mode, Mode::Reply);
    EXPECT_EQ(next.reply_input, "see you at the gate");
    EXPECT_EQ(next.reply_request_counter, 0u);

    app.mode = Mode::Screen;
    app.reply_input.clear();
    app.process_args = {"glimtra", "--ui-smoke"};
    on_exit(app);
    restore_last_session(next);
    EXPECT_EQ(next.mode, Mode::Reply) << "a smoke run keeps nothing";
}

TEST(Startup, LaunchOptions) {
    EXPECT_EQ(read_launch_options({"glimtra", "--ui-smoke", "shot.png"}).smoke_image_path,
              std::filesystem::path("shot.png"));
    EXPECT_FALSE(read_launch_options({"glimtra", "--ui-smoke"}).smoke_image_path);
    EXPECT_FALSE(read_launch_options({"glimtra", "other", "--ui-smoke", "shot.png"}).smoke_image_path);
    EXPECT_FALSE(read_launch_options({"glimtra", "--ui-smoke=x", "shot.png"}).smoke_image_path);
}

TEST(Startup, PreviewVariablesAreReadExactly) {
    const LaunchOptions smoke = read_launch_options({"glimtra", "--ui-smoke", "shot.png"});
    struct Case {
        std::map<std::string, std::string> env;
        std::string language;
        float width;
    };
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
    const EnvironmentReader env = [&values](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
    App accepted;
    apply_preview_state(accepted, env);
    EXPECT_EQ(accepted.reply_input, "Merhaba, oyuna katılabilir miyim?");
    EXPECT_EQ(accepted.reply_translation, "Hello, may I join the game?");
    EXPECT_EQ(accepted.mode, Mode::Reply);
    EXPECT_TRUE(accepted.settings_panel_open);

    values = {{"GLIMTRA_PREVIEW_DEMO", " 1"}, {"GLIMTRA_PREVIEW_MODE", "Reply"}, {"GLIMTRA_PREVIEW_SETTINGS", "true"}};
    App ignored;
    apply_preview_state(ignored, env);
    EXPECT_TRUE(ignored.reply_input.empty());
    EXPECT_EQ(ignored.mode, Mode::Screen);
    EXPECT_FALSE(ignored.settings_panel_open);
}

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

    const auto fit = [](std::pair<float, float> size, std::optional<std::pair<float, float>> area) {
        const WindowFit fitted = fit_window_size(size, area);
        return std::pair{fitted.size, fitted.minimum};
    };
    using Sizes = std::pair<std::pair<float, float>, std::pair<float, float>>;
    EXPECT_EQ(fit({1280, 1400}, std::pair{1024.0f, 768.0f}), (Sizes{{1024, 768}, {480, 600}}));
    // 1920 x 1080 at 200 % with a 30-pixel panel: 960 x 525 points; the minimum gives way.
    EXPECT_EQ(fit({520, 880}, std::pair{960.0f, 525.0f}), (Sizes{{520, 525}, {480, 525}}));
    EXPECT_EQ(fit({520, 300}, std::pair{400.0f, 525.0f}), (Sizes{{400, 525}, {400, 525}}));
    EXPECT_EQ(fit({520, 880}, std::nullopt), (Sizes{{520, 880}, {480, 600}}));
}

TEST(FrameRules, PanelBackgroundAlpha) {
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
    explicit LineEcho(std::shared_ptr<std::vector<std::string>> urls, bool quota_finished)
        : urls_(std::move(urls)), quota_finished_(quota_finished) {}
    PlatformResult<HttpReply> get(const std::string& url) override {
        urls_->push_back(url);
        if (quota_finished_) {
            return HttpReply{200, R"({"responseStatus":"429","responseDetails":"NO MORE TODAY","quotaFinished":true})"};
        }
        std::string lines = "T1";
        for (std::size_t at = url.find("%0A"), n = 2; at != std::string::npos; at = url.find("%0A", at + 1), ++n) {
            lines += "\\n T" + std::to_string(n);
        }
        return HttpReply{200, R"({"responseStatus":200,"responseData":{"translatedText":")" + lines + R"("}})"};
    }

private:
    std::shared_ptr<std::vector<std::string>> urls_;
    bool quota_finished_;
};

struct FollowFixture : CaptureFixture {
    FollowFixture() {
        app.last_region = ScreenRegion{10, 20, 300, 100};
        app.jobs->services.translation.make_client = [this]() -> PlatformResult<std::unique_ptr<HttpClient>> {
            return std::unique_ptr<HttpClient>(std::make_unique<LineEcho>(urls, quota_finished));
        };
        ocr = std::make_shared<testing_ocr::ScriptedPlatform>();
        ocr->tags = std::vector<std::string>{"en"};
        app.jobs->services.ocr = ocr;
        app.store_daily_usage = [this](const DailyUsage& usage) { stored.push_back(usage); };
    }

    // The chat box shows `lines` and has settled: the next frames read it and take the outcome in.
    void chat_shows(std::vector<std::string> lines) {
        ocr->replies["en"].push_back(EngineReading{std::move(lines)});
        capture->report.settled = region_of({10, 20, 300, 100}).image;
        frame();
        frame();
    }

    std::vector<std::string> log() const {
        std::vector<std::string> out;
        for (const auto& line : app.conversation.lines()) out.push_back(line.original + " => " + line.translation);
        return out;
    }

    std::shared_ptr<std::vector<std::string>> urls = std::make_shared<std::vector<std::string>>();
    bool quota_finished = false;
    std::shared_ptr<testing_ocr::ScriptedPlatform> ocr;
    std::vector<DailyUsage> stored;
};

TEST_F(FollowFixture, NewLinesOfTheFollowedRegionAreTranslatedOnceAndLogged) {
    capture->request = CaptureRequest::ToggleFollow;
    frame();
    EXPECT_TRUE(app.follow.active);
    EXPECT_EQ(capture->watched, (ScreenRegion{10, 20, 300, 100}));
    EXPECT_EQ(app.status.key, "Following");
    EXPECT_EQ(capture->selections, 0);

    // A reading of the followed chat runs quietly: no spinner, and no frames kept coming for it.
    ocr->replies["en"].push_back(EngineReading{{"a: hello there", "b: general"}});
    capture->report.settled = region_of({10, 20, 300, 100}).image;
    frame();
    EXPECT_TRUE(app.busy());
    EXPECT_FALSE(app.shows_progress());
    EXPECT_FALSE(drawer.last_busy);
    frame();
    EXPECT_EQ(urls->size(), 1u);  // both lines in one request
    EXPECT_EQ(log(), (std::vector<std::string>{"a: hello there => T1", "b: general => T2"}));
    EXPECT_EQ(app.status.key, "Following");

    // Scrolled by one, the old line read with a misread letter: only the new line is sent.
    chat_shows({"b: genera1", "c: kenobi"});
    ASSERT_EQ(urls->size(), 2u);
    EXPECT_NE(urls->back().find("q=c%3A+kenobi&"), std::string::npos) << urls->back();
    EXPECT_EQ(log().back(), "c: kenobi => T1");
    EXPECT_EQ(app.conversation.lines().size(), 3u);

    // Nothing new, or an empty box: no request, the log stays.
    chat_shows({"b: general", "c: kenobi"});
    chat_shows({});
    EXPECT_EQ(urls->size(), 2u);
    EXPECT_EQ(app.status.key, "Following");

    // Characters sent today are counted and handed on for storing.
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back().characters, std::string("a: hello there\nb: general").size() + std::string("c: kenobi").size());
    EXPECT_EQ(app.daily_usage, stored.back());

    // The same key again stops.
    capture->request = CaptureRequest::ToggleFollow;
    frame();
    EXPECT_FALSE(app.follow.active);
    EXPECT_EQ(capture->watched, std::nullopt);
    EXPECT_EQ(app.status.key, "FollowStopped");
}

TEST_F(FollowFixture, ABoxThatOnlyGainedRowsBelowIsReadFromAFewOldRowsOn) {
    // 300 rows: grey 40 with 30-row "lines" of other greys; the second look scrolled up by 30.
    const auto box = [](int first_line) {
        ScreenImage image{4, 300, {}};
        for (int y = 0; y < 300; ++y) {
            const auto value = static_cast<std::uint8_t>(50 + (first_line + y / 30) % 200);
            for (int x = 0; x < 4; ++x) image.pixels.insert(image.pixels.end(), {value, value, value, 255});
        }
        return image;
    };
    toggle_following(app);
    ocr->replies["en"].push_back(EngineReading{{"a: one", "b: two", "c: three"}});
    capture->report.settled = box(0);
    frame();
    frame();
    ocr->replies["en"].push_back(EngineReading{{"c: three", "d: four"}});
    capture->report.settled = box(1);
    frame();
    frame();
    ASSERT_EQ(ocr->calls.size(), 2u);
    EXPECT_EQ(ocr->calls[0].height, 300u);
    EXPECT_EQ(ocr->calls[1].height, 130u);  // the 30 new rows and 100 old ones above them
    EXPECT_EQ(log().back(), "d: four => T1");
    EXPECT_EQ(app.follow.seen_lines, (std::vector<std::string>{"c: three", "d: four"}));

    // A band that shares no line with the last reading is not trusted: the whole box is read.
    ocr->replies["en"].push_back(EngineReading{{"x: junk"}});
    ocr->replies["en"].push_back(EngineReading{{"d: four", "e: five"}});
    capture->report.settled = box(2);
    frame();
    frame();
    ASSERT_EQ(ocr->calls.size(), 4u);
    EXPECT_EQ(ocr->calls[3].height, 300u);
    EXPECT_EQ(log().back(), "e: five => T1");
}

TEST_F(FollowFixture, WithoutARegionOneIsSelectedFirst) {
    app.last_region.reset();
    toggle_following(app);  // the selection is cancelled
    EXPECT_EQ(capture->selections, 1);
    EXPECT_FALSE(app.follow.active);

    capture->selection = region_of({5, 6, 200, 80});
    toggle_following(app);
    EXPECT_TRUE(app.follow.active);
    EXPECT_EQ(capture->watched, (ScreenRegion{5, 6, 200, 80}));
    EXPECT_EQ(load_last_region(), (ScreenRegion{5, 6, 200, 80}));
    EXPECT_FALSE(app.busy());  // the first reading waits for the region to settle
}

TEST_F(FollowFixture, OurWindowOverTheRegionPausesFollowing) {
    toggle_following(app);
    capture->report.covered = true;
    ocr->replies["en"].push_back(EngineReading{{"a: while covered"}});
    frame();
    EXPECT_EQ(app.status.key, "FollowPaused");

    capture->report.covered = false;
    chat_shows({"a: uncovered"});
    EXPECT_EQ(app.status.key, "Following");
    EXPECT_EQ(log(), (std::vector<std::string>{"a: while covered => T1"}));
}

TEST_F(FollowFixture, AFinishedQuotaStopsFollowingWithTheServiceMessage) {
    toggle_following(app);
    quota_finished = true;
    chat_shows({"a: hello"});
    EXPECT_FALSE(app.follow.active);
    EXPECT_EQ(capture->watched, std::nullopt);
    EXPECT_EQ(app.status, (Status{"LimitSays", {"NO MORE TODAY"}}));
    ASSERT_EQ(app.conversation.lines().size(), 1u);
    EXPECT_EQ(app.conversation.lines()[0].original, "a: hello");  // kept, untranslated
}

TEST_F(FollowFixture, EveryJobSharesTheCacheAndAddsToTheLog) {
    // A reply, then the same reply again: one request; the log marks it as the player's own.
    app.settings.text_source = "tr";
    app.settings.text_target = "en";
    app.reply_input = "selam";
    for (int i = 0; i < 2; ++i) {
        request_reply_translation(app);
        take_job_outcome(app);
    }
    EXPECT_EQ(urls->size(), 1u);
    ASSERT_EQ(app.conversation.lines().size(), 2u);
    EXPECT_TRUE(app.conversation.lines()[0].own);
    EXPECT_EQ(app.conversation.lines()[0].translation, "T1");

    // A capture adds its lines, paired with the translation's lines.
    ocr->replies["en"].push_back(EngineReading{{"x: one", "y: two"}});
    capture->selection = region_of({1, 2, 30, 40});
    capture_screen(app, shell, CaptureRequest::SelectRegion);
    take_job_outcome(app);
    EXPECT_EQ(log().back(), "y: two => T2");
    EXPECT_FALSE(app.conversation.lines().back().own);
}

TEST(Conversation, KeepsTheLast500LinesAndPairsLinesWhereItCan) {
    Conversation conversation;
    for (int i = 0; i < 505; ++i) conversation.add({"t" + std::to_string(i), "o", false});
    EXPECT_EQ(conversation.lines().size(), Conversation::MAX_LINES);
    EXPECT_EQ(conversation.lines().front().translation, "t5");
    EXPECT_EQ(conversation.added(), 505u);

    conversation.clear();
    conversation.add_text("a\nb", "A\n\nB", false);
    conversation.add_text("a\nb", "A B", true);
    conversation.add_text(" ", "", false);
    ASSERT_EQ(conversation.lines().size(), 3u);
    EXPECT_EQ(conversation.lines()[1].translation, "B");
    EXPECT_EQ(conversation.lines()[2].original, "a\nb");
    EXPECT_TRUE(conversation.lines()[2].own);
}

}  // namespace
}  // namespace glimtra
