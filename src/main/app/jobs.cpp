/*
 * Runs jobs on worker threads and brings their outcomes back to the interface thread. spawn_job
 * numbers a job, starts a worker that calls run_job, and records the job as in flight; the
 * worker's OutcomeSender posts the outcome, and take_job_outcome matches it by id and hands it to
 * the apply_outcome for its type. There are two slots: `translating` for the followed chat's lines
 * and `running` for the other jobs, so a reading and a translation may overlap. Workers use what
 * was moved or copied into the job and the shared services, while the slots belong to the
 * interface thread.
 */
#include "main/app/jobs.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "main/app/app.hpp"
#include "main/app/follow.hpp"
#include "main/screen/chat_lines.hpp"
#include "main/screen/cursor_block.hpp"
#include "main/screen/new_rows.hpp"
#include "main/text/catalogue.hpp"
#include "main/text/unicode_text.hpp"

namespace glimtra {
namespace {

// Linux takes thread names of at most 15 characters and refuses longer ones; this one has 12.
constexpr const char* WORKER_THREAD_NAME = "glimtra-work";

// The std::thread constructor throws std::system_error when no thread can be started, which
// spawn_job catches.
void start_named_thread(std::packaged_task<void()> work) {
    std::thread([work = std::move(work)]() mutable {
        pthread_setname_np(pthread_self(), WORKER_THREAD_NAME);
        // The packaged_task keeps whatever the job throws; an exception that left the thread's
        // function would end the program.
        work();
    }).detach();
}

// Travels with a worker and posts its job's outcome, or none when the worker ends without one
// (its job threw, or its thread never ran it); counts the worker from its start until then. The
// posted task runs on the interface thread from the queue that `outcomes` owns, so the raw pointer
// it keeps is alive whenever it runs.
class OutcomeSender {
public:
    // Counted here, on the thread that starts the job, so workers_running() is already true before
    // the worker first runs.
    OutcomeSender(std::shared_ptr<JobOutcomes> outcomes, std::uint64_t id) : outcomes_(std::move(outcomes)), id_(id) {
        ++outcomes_->workers;
    }
    // Leaves the other sender's pointer empty, so its destructor posts nothing and the worker is
    // counted out once.
    OutcomeSender(OutcomeSender&& other) noexcept : outcomes_(std::move(other.outcomes_)), id_(other.id_) {}
    OutcomeSender(const OutcomeSender&) = delete;
    OutcomeSender& operator=(const OutcomeSender&) = delete;
    OutcomeSender& operator=(OutcomeSender&&) = delete;
    ~OutcomeSender() { send(std::nullopt); }

    // Only the first call posts.
    void send(std::optional<JobOutcome> outcome) {
        if (!outcomes_) return;
        // Holding a shared_ptr here would make a cycle: the queue would own a task that owns the
        // queue.
        outcomes_->queue.post([outcomes = outcomes_.get(), finished = FinishedJob{id_, std::move(outcome)}]() mutable {
            outcomes->arrived.push_back(std::move(finished));
        });
        // Counted down only after the post, so once the count is zero the last outcome is already
        // in the queue. The pointer is let go last, since both steps need it.
        --outcomes_->workers;
        outcomes_.reset();
    }

private:
    std::shared_ptr<JobOutcomes> outcomes_;
    std::uint64_t id_;
};

// Without a shared cache the text goes straight to the service and `use` stays as the caller made
// it.
Result<std::string> translate_for_job(std::string_view text, std::string_view source, std::string_view target,
                                      const JobServices& services, ServiceUse& use) {
    if (!services.translations) return translate(text, source, target, services.translation);
    return translate_cached(text, source, target, services.translation, *services.translations, &use);
}

// `lines` stays empty when the recognition failed; `fresh` and `rows` are left for run_follow_job
// to fill.
FollowOutcome follow_reading(Result<RecognitionResult> recognition) {
    FollowOutcome outcome{std::move(recognition), {}, {}, {}, {}};
    if (const auto* recognized = std::get_if<RecognitionResult>(&outcome.recognition)) {
        outcome.lines = chat_messages(recognized->text, recognized->shapes);
    }
    return outcome;
}

// Reads only the rows below `new_from` and a band of old rows above them. Kept only when it holds
// a line of the last reading, so that it is known where the new lines start; otherwise nothing.
std::optional<FollowOutcome> read_new_rows(const FollowJob& job, std::uint32_t new_from, const JobServices& services) {
    // A band of a third of the box (at least 60 rows) above the new rows: a few old lines.
    const std::uint32_t band = std::max<std::uint32_t>(60, job.image.height / 3);
    // With a box 300 rows high the band is 100: new rows from 250 on mean reading from row 150. At
    // 100 or less the part would be the whole box, and below that the unsigned subtraction would
    // wrap around.
    if (new_from <= band || job.seen_lines.empty()) return std::nullopt;
    FollowOutcome outcome = follow_reading(
        recognize_text(rows_from(job.image, new_from - band), job.source, *services.ocr, job.cancel.get()));
    if (!std::holds_alternative<RecognitionResult>(outcome.recognition)) return std::nullopt;
    // As many new lines as lines read means that none was known. A reading without any lines, 0
    // against 0, is dropped here too.
    if (new_chat_lines(job.seen_lines, outcome.lines).size() == outcome.lines.size()) return std::nullopt;
    return outcome;
}

// Tries the cheapest way first: no reading when the rows are unchanged, then only the new rows,
// then the whole box.
JobOutcome run_follow_job(FollowJob& job, const JobServices& services) {
    // A terminal's cursor under the newest line would cost that line its first word; painted over
    // before the rows are compared, its blinking is no change either.
    erase_cursor_blocks(job.image);
    std::vector<std::uint64_t> rows = row_signatures(job.image);
    // Equal rows count only if the last reading held messages; after a newly chosen region, whose
    // seen lines were cleared, the box is read in any case.
    if (!job.seen_lines.empty() && rows == job.seen_rows) {
        // The message only fills the variant: apply_outcome returns on `unchanged` before it looks
        // at the recognition.
        FollowOutcome same{Message{"NoText", {}}, {}, {}, {}, {}};
        same.unchanged = true;
        return same;
    }
    std::optional<FollowOutcome> read;
    if (const auto new_from = first_new_row(job.seen_rows, rows)) read = read_new_rows(job, *new_from, services);
    if (!read) read = follow_reading(recognize_text(job.image, job.source, *services.ocr, job.cancel.get()));
    job.image = {};
    // These are the signatures of the whole box even if only a part was read, so the next look
    // compares full pictures.
    read->rows = std::move(rows);
    // A failed reading leaves `fresh` empty, and apply_outcome then keeps the earlier seen lines
    // and rows.
    if (std::holds_alternative<RecognitionResult>(read->recognition)) read->fresh = new_chat_lines(job.seen_lines, read->lines);
    return std::move(*read);
}

JobOutcome run_follow_translation(const FollowTranslationJob& job, const JobServices& services) {
    FollowTranslationOutcome outcome;
    TranslationCache scratch(0, 0);  // remembers nothing: for a program without a shared cache
    TranslationCache& cache = services.translations ? *services.translations : scratch;
    // A failure part of the way does not discard the batch: the lines and the failure are both
    // handed back.
    auto translated = translate_lines(job.lines, job.source, job.target, services.translation, cache, &outcome.use);
    outcome.added = std::move(translated.lines);
    outcome.translation_failure = std::move(translated.failure);
    return outcome;
}

}  // namespace

// Each other alternative is tried before the final std::get<ScreenJob>. A new kind of job needs
// its own branch above that, or std::get throws and the job ends as a stopped worker.
JobOutcome run_job(Job job, const JobServices& services) {
    if (auto* reply = std::get_if<ReplyJob>(&job)) {
        ServiceUse use;
        auto translation = translate_for_job(reply->text, reply->source, reply->target, services, use);
        return ReplyOutcome{std::move(translation), reply->request_id, reply->source == reply->target, use};
    }
    if (auto* follow = std::get_if<FollowJob>(&job)) return run_follow_job(*follow, services);
    if (auto* lines = std::get_if<FollowTranslationJob>(&job)) return run_follow_translation(*lines, services);
    if (auto* picture = std::get_if<PictureJob>(&job)) return PictureOutcome{picture->picture.decode()};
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
    // Stays empty when the recognition fails, so the service is not asked and `use` remains
    // unchanged.
    std::optional<Result<std::string>> translation;
    if (auto* recognized = std::get_if<RecognitionResult>(&recognition)) {
        translation = translate_for_job(recognized->text, screen.source, screen.target, services, use);
    }
    return ScreenOutcome{screen.source, std::move(recognition), std::move(translation),
                         screen.source == screen.target, use};
}

// Runs the job on a worker, which posts its outcome, and makes it the job in flight; a "Failed"
// status instead when no thread can be started. A job that throws, or a worker that never runs
// it, ends as a stopped worker.
template <typename AnyJob>
void App::spawn_job(AnyJob job, bool copy_when_done) {
    constexpr bool following = std::is_same_v<AnyJob, FollowJob> || std::is_same_v<AnyJob, FollowTranslationJob>;
    // Ids start at 1 and are not used twice, which lets take_job_outcome tell a late outcome from
    // that of the job now in flight.
    JobInFlight flight{++jobs_->started, nullptr, copy_when_done, following};
    // Taken before the job is moved into the task below. Both sides share one flag; job types
    // without a `cancel` member leave it empty.
    if constexpr (requires { job.cancel; }) flight.cancel = job.cancel;
    std::packaged_task<void()> work([sender = OutcomeSender(jobs_->outcomes, flight.id), job = Job(std::move(job)),
                                     services = jobs_->services]() mutable {
        JobOutcome outcome = run_job(std::move(job), services);
        sender.send(std::move(outcome));
    });
    // The slot is filled only after the start. That is no race: a worker that finishes at once
    // merely posts, and the post is looked at on this thread, in take_job_outcome.
    try {
        if (jobs_->services.start_thread) {
            jobs_->services.start_thread(std::move(work));
        } else {
            start_named_thread(std::move(work));
        }
    } catch (const std::system_error& error) {
        set_status(failed(error.code().message()));
        // Both slots stay as they were. The dropped task's sender still posts an empty outcome,
        // but its id is in no slot and it is passed over.
        return;
    }
    (std::is_same_v<AnyJob, FollowTranslationJob> ? jobs_->translating : jobs_->running) = std::move(flight);
}

const std::string* App::apply_outcome(ReplyOutcome outcome) {
    // The counter has moved on since request_translation copied it into the job, so this
    // translation belongs to an earlier request and is not shown. Its service use is still counted
    // by the caller.
    if (outcome.request_id != reply_request_counter_) {
        set_status("Changed");
        return nullptr;
    }
    return show_translation(std::move(outcome.translation), outcome.same_language, reply_input_, reply_translation_,
                            true);
}

const std::string* App::apply_outcome(RecognizedTextOutcome outcome) {
    const std::string* shown = show_translation(std::move(outcome.translation), outcome.same_language,
                                                recognized_text_, screen_translation_, false);
    // A failed translation leaves the mark as it was.
    if (shown != nullptr) recognized_text_edited_ = false;
    return shown;
}

// Returns a pointer to `shown`, a member of the App in each call here, so it outlives the outcome;
// null means there is nothing to copy. On failure the old `shown` and the log stay untouched.
const std::string* App::show_translation(Result<std::string> translation, bool same_language,
                                         const std::string& original, std::string& shown, bool own) {
    if (auto* failure = std::get_if<Message>(&translation)) {
        set_status(*failure);
        return nullptr;
    }
    // A NUL from the service would end the text wherever it is passed on as a C string.
    shown = clean_utf8(std::get<std::string>(translation));
    conversation_.add_text(original, shown, own);
    set_status(same_language ? TextKey("SameLanguage") : TextKey("Done"));
    return &shown;
}

const std::string* App::apply_outcome(ScreenOutcome outcome) {
    if (auto* failure = std::get_if<Message>(&outcome.recognition)) {
        set_status(*failure);
        return nullptr;
    }
    auto& recognized = std::get<RecognitionResult>(outcome.recognition);
    // Stored before show_translation is called, which logs this member as the original.
    recognized_text_ = std::move(recognized.text);
    recognized_text_edited_ = false;
    const std::string* filled = nullptr;
    if (outcome.translation) {
        filled = show_translation(std::move(*outcome.translation), outcome.same_language, recognized_text_,
                                  screen_translation_, false);
    }
    // Set whether or not the translation succeeded, and cleared by a reading that needed no
    // fallback, so the note fits the latest recognized text.
    if (recognized.fallback_language) {
        status_note_ = std::vector<std::string>{std::string(display_name(outcome.source)),
                                                *recognized.fallback_language, recognized.source_package};
    } else {
        status_note_.reset();
    }
    return filled;
}

// Looks at `running` alone: chat lines on their way to the service do not keep the user from
// starting a job.
bool App::busy() const { return jobs_->running.has_value(); }
bool App::shows_progress() const { return jobs_->running && !jobs_->running->quiet; }
// Also counts workers whose jobs were cancelled, as they run on until they end by themselves.
bool App::workers_running() const { return jobs_->outcomes->workers > 0; }

void App::request_translation(TextToTranslate which, bool copy_when_done) {
    const bool reply = which == TextToTranslate::Reply;
    const std::string& text = reply ? reply_input_ : recognized_text_;
    if (busy()) {
        set_status("Busy");
        return;
    }
    if (is_blank(text)) {
        set_status("EmptyInput");
        return;
    }
    // Set before the job starts, so that a failure to start a thread replaces it.
    set_status("Translating");
    if (reply) {
        reply_translation_.clear();
        spawn_job(ReplyJob{text, settings_.text_source, settings_.text_target, reply_request_counter_}, copy_when_done);
    } else {
        screen_translation_.clear();
        spawn_job(RecognizedTextJob{text, settings_.image_source, settings_.image_target}, copy_when_done);
    }
}

void App::start_screen_job(std::shared_ptr<const ScreenImage> image, std::optional<PicturePart> part) {
    // Each reading gets a flag of its own, so stopping one cannot stop a later one.
    spawn_job(ScreenJob{std::move(image), part, settings_.image_source, settings_.image_target,
                        std::make_shared<std::atomic<bool>>(false)},
              false);
}

void App::start_picture_decode(ClipboardPicture picture) { spawn_job(PictureJob{std::move(picture)}, false); }

void App::cancel_reading() {
    if (jobs_->running && jobs_->running->cancel) jobs_->running->cancel->store(true);
}

void App::start_follow_job(ScreenImage image) {
    // The seen lines and rows are copied, as the interface thread may change its own while the
    // worker compares.
    spawn_job(FollowJob{std::move(image), settings_.image_source, follow_.seen_lines, follow_.seen_rows,
                        std::make_shared<std::atomic<bool>>(false)},
              false);
}

void App::start_follow_translation() {
    // One batch at a time: `sending` is exactly what the job in flight holds, and lines found
    // meanwhile gather in `waiting` until its outcome arrives.
    if (jobs_->translating || follow_.waiting.empty()) return;
    follow_.sending = std::exchange(follow_.waiting, {});
    spawn_job(FollowTranslationJob{follow_.sending, settings_.image_source, settings_.image_target}, false);
    if (!jobs_->translating) {  // no thread: the lines wait for the next try
        // Nothing is overwritten: `waiting` was emptied just above, on this same thread.
        follow_.waiting = std::exchange(follow_.sending, {});
    }
}

void App::cancel_job() {
    if (!busy()) return;
    // Must come before the reset, which drops this side's hold on the flag. The worker is not
    // waited for; its outcome will match no slot. A translation of chat lines goes on.
    cancel_reading();
    jobs_->running.reset();
    set_status("Cancelled");
}

void App::take_job_outcome(WindowShell& shell) {
    jobs_->outcomes->queue.run_pending();
    // The tasks just run have filled `arrived`; it is taken as a whole, so it is empty again
    // before any outcome is applied.
    for (FinishedJob& finished : std::exchange(jobs_->outcomes->arrived, {})) {
        std::optional<JobInFlight>* slot = nullptr;
        for (auto* flight : {&jobs_->running, &jobs_->translating}) {
            if (*flight && (*flight)->id == finished.id) slot = flight;
        }
        if (slot == nullptr) continue;  // given up on
        // The slot is freed before the outcome is applied, because apply_outcome may start the
        // next translation, which needs `translating` empty.
        const bool copy = std::exchange(*slot, std::nullopt)->copy_when_done;
        if (!finished.outcome) {
            set_status(failed("Worker stopped"));
            if (slot == &jobs_->translating) {  // the lines are kept, untranslated
                for (std::string& line : std::exchange(follow_.sending, {})) conversation_.add({{}, std::move(line), false});
            }
            continue;
        }
        std::visit(
            [&](auto&& outcome) {
                // Handled apart: this outcome carries no ServiceUse and needs the shell.
                if constexpr (std::is_same_v<std::decay_t<decltype(outcome)>, PictureOutcome>) {
                    take_decoded_picture(shell, std::move(outcome.picture));
                } else {
                    // Copied first, since the outcome is moved away on the next line.
                    const ServiceUse use = outcome.use;
                    const std::string* translation = apply_outcome(std::move(outcome));
                    note_service_use(use);
                    if (translation != nullptr && copy) copy_translation(*translation);
                }
            },
            std::move(*finished.outcome));
    }
}

// Counts the characters in two places: daily_usage_ for the running total, unstored_usage_ for
// what no store has taken yet. A successful store returns the total to go on with and empties the
// second.
void App::note_service_use(const ServiceUse& use) {
    if (use.characters > 0) {
        const std::string today = local_date_today();
        daily_usage_ = count_characters(std::move(daily_usage_), today, use.characters);
        if (store_daily_usage_) {
            // What could not be stored goes with the next store.
            unstored_usage_ = count_characters(std::move(unstored_usage_), today, use.characters);
            auto stored = store_daily_usage_(unstored_usage_);
            if (auto* kept = std::get_if<DailyUsage>(&stored)) {
                daily_usage_ = std::move(*kept);
                unstored_usage_ = {};
                // Forgotten after a success, so the same failure is reported again if it returns;
                // while it lasts it is reported once.
                usage_store_failure_.reset();
            } else if (std::get<Message>(stored) != usage_store_failure_) {
                usage_store_failure_ = std::get<Message>(stored);
                set_status(*usage_store_failure_);
            }
        }
    }
    // Checked even when no characters were counted. Stopping quietly leaves the status just set in
    // place.
    if (use.quota_finished) stop_following(true);
}

}  // namespace glimtra
