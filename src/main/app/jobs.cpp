#include "main/app/jobs.hpp"

#include <pthread.h>

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "main/app/app.hpp"
#include "main/app/follow.hpp"
#include "main/screen/chat_lines.hpp"
#include "main/screen/new_rows.hpp"
#include "main/text/catalogue.hpp"
#include "main/text/unicode_text.hpp"

namespace glimtra {
namespace {

constexpr const char* WORKER_THREAD_NAME = "glimtra-work";

void start_named_thread(std::packaged_task<void()> work) {
    std::thread([work = std::move(work)]() mutable {
        pthread_setname_np(pthread_self(), WORKER_THREAD_NAME);
        work();
    }).detach();
}

// Runs `task` on a worker, which asks for a repaint when it is done; the future of its result,
// or nothing (and a "Failed" status) when no thread can be started. A task that throws, or a
// worker that never runs it, leaves the future with an exception (a broken promise in the second
// case).
template <typename Result>
std::optional<std::future<Result>> start_worker(App& app, std::packaged_task<Result()> task) {
    std::future<Result> result = task.get_future();
    std::packaged_task<void()> work([task = std::move(task), repaint = app.repaint]() mutable {
        task();
        if (repaint) repaint();
    });
    try {
        if (app.jobs->services.start_thread) {
            app.jobs->services.start_thread(std::move(work));
        } else {
            start_named_thread(std::move(work));
        }
    } catch (const std::system_error& error) {
        set_status(app, failed(error.code().message()));
        return std::nullopt;
    }
    return result;
}

// The interface reports a job that threw or never ran as a stopped worker.
void spawn_job(App& app, Job job, bool copy_when_done) {
    const bool quiet = std::holds_alternative<FollowJob>(job);
    std::packaged_task<JobOutcome()> task(
        [job = std::move(job), services = app.jobs->services]() mutable { return run_job(std::move(job), services); });
    auto outcome = start_worker(app, std::move(task));
    if (!outcome) return;
    app.jobs->running = std::move(*outcome);
    app.jobs->copy_when_done = copy_when_done;
    app.jobs->quiet = quiet;
}

// Each apply_outcome answers the translation it filled in, or nothing.
const std::string* apply_outcome(App& app, ReplyOutcome outcome) {
    if (outcome.request_id != app.reply_request_counter) {
        set_status(app, "Changed");
        return nullptr;
    }
    if (auto* failure = std::get_if<Failure>(&outcome.translation)) {
        set_status(app, *failure);
        return nullptr;
    }
    // A NUL from the service would end the text wherever it is passed on as a C string.
    app.reply_translation = clean_utf8(std::get<std::string>(outcome.translation));
    app.conversation.add_text(app.reply_input, app.reply_translation, true);
    set_status(app, outcome.same_language ? "SameLanguage" : "Done");
    return &app.reply_translation;
}

const std::string* apply_outcome(App& app, RecognizedTextOutcome outcome) {
    if (auto* failure = std::get_if<Failure>(&outcome.translation)) {
        set_status(app, *failure);
        return nullptr;
    }
    app.screen_translation = clean_utf8(std::get<std::string>(outcome.translation));
    app.conversation.add_text(app.recognized_text, app.screen_translation, false);
    app.recognized_text_edited = false;
    set_status(app, outcome.same_language ? "SameLanguage" : "Done");
    return &app.screen_translation;
}

const std::string* apply_outcome(App& app, ScreenOutcome outcome) {
    if (auto* failure = std::get_if<Failure>(&outcome.recognition)) {
        set_status(app, *failure);
        return nullptr;
    }
    auto& recognized = std::get<RecognitionResult>(outcome.recognition);
    app.recognized_text = std::move(recognized.text);
    app.recognized_text_edited = false;
    const std::string* filled = nullptr;
    if (outcome.translation) {
        if (auto* failure = std::get_if<Failure>(&*outcome.translation)) {
            set_status(app, *failure);
        } else {
            app.screen_translation = clean_utf8(std::get<std::string>(*outcome.translation));
            app.conversation.add_text(app.recognized_text, app.screen_translation, false);
            set_status(app, outcome.same_language ? "SameLanguage" : "Done");
            filled = &app.screen_translation;
        }
    }
    if (recognized.fallback_language) {
        app.status_note = std::vector<std::string>{std::string(display_name(outcome.source)),
                                                   *recognized.fallback_language, recognized.source_package};
    } else {
        app.status_note.reset();
    }
    return filled;
}

Result<std::string> translate_for_job(std::string_view text, std::string_view source, std::string_view target,
                                      const JobServices& services, ServiceUse& use) {
    if (!services.translations) return translate(text, source, target, services.translation);
    return translate_cached(text, source, target, services.translation, *services.translations, &use);
}

// Reads only the rows below `new_from` and a band of old rows above them. Kept only when it holds
// a line of the last reading, so that it is known where the new lines start; otherwise nothing.
std::optional<FollowOutcome> read_new_rows(const FollowJob& job, std::uint32_t new_from, const JobServices& services) {
    // A band of a third of the box (at least 60 rows) above the new rows: a few old lines.
    const std::uint32_t band = std::max<std::uint32_t>(60, job.image.height / 3);
    if (new_from <= band || job.seen_lines.empty()) return std::nullopt;
    FollowOutcome outcome{recognize_text(rows_from(job.image, new_from - band), job.source, *services.ocr,
                                         job.cancel.get()),
                          {}, {}, std::nullopt, {}};
    const auto* recognized = std::get_if<RecognitionResult>(&outcome.recognition);
    if (recognized == nullptr) return std::nullopt;
    outcome.lines = split_chat_lines(recognized->text);
    if (new_chat_lines(job.seen_lines, outcome.lines).size() == outcome.lines.size()) return std::nullopt;
    return outcome;
}

JobOutcome run_follow_job(FollowJob& job, const JobServices& services) {
    std::optional<FollowOutcome> read;
    if (job.new_from_row) read = read_new_rows(job, *job.new_from_row, services);
    if (!read) read = FollowOutcome{recognize_text(job.image, job.source, *services.ocr, job.cancel.get()), {}, {}, std::nullopt, {}};
    FollowOutcome& outcome = *read;
    job.image = {};
    const auto* recognized = std::get_if<RecognitionResult>(&outcome.recognition);
    if (recognized == nullptr) return outcome;
    if (outcome.lines.empty()) outcome.lines = split_chat_lines(recognized->text);
    const auto fresh = new_chat_lines(job.seen_lines, outcome.lines);
    if (fresh.empty()) return outcome;
    TranslationCache scratch(0, 0);  // remembers nothing: for a program without a shared cache
    TranslationCache& cache = services.translations ? *services.translations : scratch;
    auto translated = translate_lines(fresh, job.source, job.target, services.translation, cache, &outcome.use);
    outcome.added = std::move(translated.lines);
    outcome.translation_failure = std::move(translated.failure);
    return std::move(outcome);
}

const std::string* apply_outcome(App& app, FollowOutcome outcome) {
    apply_follow_outcome(app, std::move(outcome));
    return nullptr;
}

}  // namespace

JobOutcome run_job(Job job, const JobServices& services) {
    if (auto* reply = std::get_if<ReplyJob>(&job)) {
        ServiceUse use;
        auto translation = translate_for_job(reply->text, reply->source, reply->target, services, use);
        return ReplyOutcome{std::move(translation), reply->request_id, reply->source == reply->target, use};
    }
    if (auto* follow = std::get_if<FollowJob>(&job)) return run_follow_job(*follow, services);
    if (auto* recognized = std::get_if<RecognizedTextJob>(&job)) {
        ServiceUse use;
        auto translation = translate_for_job(recognized->text, recognized->source, recognized->target, services, use);
        return RecognizedTextOutcome{std::move(translation), recognized->source == recognized->target, use};
    }
    auto& screen = std::get<ScreenJob>(job);
    const auto* cancel = screen.cancel.get();
    auto recognition = screen.part
                           ? recognize_text(crop_picture(*screen.image, *screen.part), screen.source, *services.ocr, cancel)
                           : recognize_text(*screen.image, screen.source, *services.ocr, cancel);
    screen.image.reset();  // the picture is no longer needed while the service is asked
    ServiceUse use;
    std::optional<Result<std::string>> translation;
    if (auto* recognized = std::get_if<RecognitionResult>(&recognition)) {
        translation = translate_for_job(recognized->text, screen.source, screen.target, services, use);
    }
    return ScreenOutcome{screen.source, std::move(recognition), std::move(translation),
                         screen.source == screen.target, use};
}

bool App::busy() const { return jobs->running.valid() || jobs->decoding.valid(); }
bool App::shows_progress() const { return jobs->decoding.valid() || (jobs->running.valid() && !jobs->quiet); }

bool App::workers_running() const {
    if (busy()) return true;
    for (const std::future<JobOutcome>& worker : jobs->abandoned) {
        if (worker.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return true;
    }
    return false;
}

void request_reply_translation(App& app, bool copy_when_done) {
    if (app.busy()) {
        set_status(app, "Busy");
        return;
    }
    if (is_blank(app.reply_input)) {
        set_status(app, "EmptyInput");
        return;
    }
    ReplyJob job{app.reply_input, app.settings.text_source, app.settings.text_target,
                 app.reply_request_counter};
    app.reply_translation.clear();
    set_status(app, "Translating");
    spawn_job(app, std::move(job), copy_when_done);
}

void request_recognized_text_translation(App& app, bool copy_when_done) {
    if (app.busy()) {
        set_status(app, "Busy");
        return;
    }
    if (is_blank(app.recognized_text)) {
        set_status(app, "EmptyInput");
        return;
    }
    RecognizedTextJob job{app.recognized_text, app.settings.image_source, app.settings.image_target};
    app.screen_translation.clear();
    set_status(app, "Translating");
    spawn_job(app, std::move(job), copy_when_done);
}

void start_screen_job(App& app, std::shared_ptr<const ScreenImage> image, std::optional<PicturePart> part,
                      std::string source, std::string target) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    app.jobs->reading_cancel = cancel;
    spawn_job(app, ScreenJob{std::move(image), part, std::move(source), std::move(target), std::move(cancel)}, false);
}

void start_picture_decode(App& app, ClipboardPicture picture) {
    std::packaged_task<PlatformResult<ClipboardImage>()> task(std::move(picture.decode));
    if (auto decoded = start_worker(app, std::move(task))) app.jobs->decoding = std::move(*decoded);
}

std::optional<PlatformResult<ClipboardImage>> take_decoded_picture(App& app) {
    std::future<PlatformResult<ClipboardImage>>& decoding = app.jobs->decoding;
    if (!decoding.valid() || decoding.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return std::nullopt;
    }
    try {
        return decoding.get();
    } catch (...) {
        return PlatformError{PlatformError::Kind::Other, "Worker stopped"};
    }
}

void cancel_reading(App& app) {
    if (app.jobs->reading_cancel) app.jobs->reading_cancel->store(true);
}

void start_follow_job(App& app, ScreenImage image, std::optional<std::uint32_t> new_from_row) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    app.jobs->reading_cancel = cancel;
    spawn_job(app, FollowJob{std::move(image), app.settings.image_source, app.settings.image_target,
                             app.follow.seen_lines, std::move(cancel), new_from_row},
              false);
}

void cancel_job(App& app) {
    if (!app.busy()) return;
    cancel_reading(app);
    app.jobs->reading_cancel.reset();
    auto& abandoned = app.jobs->abandoned;
    std::erase_if(abandoned, [](const std::future<JobOutcome>& worker) {
        return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    abandoned.push_back(std::move(app.jobs->running));
    set_status(app, "Cancelled");
}

void take_job_outcome(App& app) {
    std::future<JobOutcome>& running = app.jobs->running;
    if (!running.valid() || running.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    const bool copy = std::exchange(app.jobs->copy_when_done, false);
    JobOutcome outcome;
    try {
        app.jobs->reading_cancel.reset();
        outcome = running.get();
    } catch (...) {
        set_status(app, failed("Worker stopped"));
        return;
    }
    const ServiceUse use = std::visit([](const auto& value) { return value.use; }, outcome);
    const std::string* translation =
        std::visit([&app](auto&& value) { return apply_outcome(app, std::move(value)); }, std::move(outcome));
    note_service_use(app, use);
    if (translation != nullptr && copy) copy_translation(app, *translation);
}

}  // namespace glimtra
