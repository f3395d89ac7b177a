#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "main/app/clipboard.hpp"
#include "main/app/interface_queue.hpp"
#include "main/app/window_shell.hpp"
#include "main/failure.hpp"
#include "main/screen/recognition.hpp"
#include "main/screen/picture_part.hpp"
#include "main/screen/screen_image.hpp"
#include "main/translation/translation.hpp"
#include "main/translation/translation_cache.hpp"

namespace glimtra {

struct ScreenJob {
    // Shared with the App, which keeps the last picture so that a part of it can be read later.
    std::shared_ptr<const ScreenImage> image;
    std::optional<PicturePart> part;  // read only this part of the picture
    std::string source;
    std::string target;
    std::shared_ptr<std::atomic<bool>> cancel;  // set from the interface thread to stop the reading
};

struct ReplyJob {
    std::string text;  // exactly as typed
    std::string source;
    std::string target;
    std::uint64_t request_id = 0;
};

// One settled look at the followed chat box, and what its last reading held: its messages, and
// its rows' signatures (row_signatures). Reads the messages; translates nothing.
struct FollowJob {
    ScreenImage image;
    std::string source;
    std::vector<std::string> seen_lines;
    std::vector<std::uint64_t> seen_rows;
    std::shared_ptr<std::atomic<bool>> cancel;  // as for a screen job
};

// New messages of the followed chat, translated while the chat is read on.
struct FollowTranslationJob {
    std::vector<std::string> lines;
    std::string source;
    std::string target;
};

// The recognized text as the user corrected it, translated again with the screen mode's languages.
struct RecognizedTextJob {
    std::string text;
    std::string source;
    std::string target;
};

// A pasted picture, decoded ahead of the screen job that reads it.
struct PictureJob {
    ClipboardPicture picture;
};

using Job = std::variant<ScreenJob, ReplyJob, FollowJob, FollowTranslationJob, RecognizedTextJob, PictureJob>;

struct ScreenOutcome {
    std::string source;
    Result<RecognitionResult> recognition;
    std::optional<Result<std::string>> translation;  // absent exactly when recognition failed
    bool same_language = false;
    ServiceUse use;
};

struct ReplyOutcome {
    Result<std::string> translation;
    std::uint64_t request_id = 0;
    bool same_language = false;
    ServiceUse use;
};

struct FollowOutcome {
    Result<RecognitionResult> recognition;
    std::vector<std::string> lines;  // the messages of this reading: what the next one is matched against
    std::vector<std::string> fresh;  // those not in the last reading, in order
    std::vector<std::uint64_t> rows;  // the signatures of the rows read
    ServiceUse use;  // none: a reading costs nothing at the service
    bool unchanged = false;  // the box looks as it did at the last reading: it was not read again
};

struct FollowTranslationOutcome {
    std::vector<TranslatedLine> added;  // the lines, in order
    std::optional<Message> translation_failure;  // the lines from the failed one on have no translation
    ServiceUse use;
};

struct RecognizedTextOutcome {
    Result<std::string> translation;
    bool same_language = false;
    ServiceUse use;
};

struct PictureOutcome {
    PlatformResult<ClipboardImage> picture;
};

using JobOutcome = std::variant<ScreenOutcome, ReplyOutcome, FollowOutcome, FollowTranslationOutcome,
                                RecognizedTextOutcome, PictureOutcome>;

// Starts `work` on a new thread; throws std::system_error when no thread can be started.
using ThreadStarter = std::function<void(std::packaged_task<void()> work)>;

// What a worker needs from the platform; copied into every job.
struct JobServices {
    TranslationService translation;
    std::shared_ptr<const OcrPlatform> ocr;
    ThreadStarter start_thread;  // empty: a detached std::thread named "glimtra-work"
    // Every job's translations go through it; shared by all copies.
    std::shared_ptr<TranslationCache> translations = std::make_shared<TranslationCache>();
};

// The worker's whole job, run on its own thread.
JobOutcome run_job(Job job, const JobServices& services);

// A worker's outcome as it reaches the interface thread; none when the worker ended without one
// (its job threw, or its thread never ran it).
struct FinishedJob {
    std::uint64_t id = 0;
    std::optional<JobOutcome> outcome;
};

// Where workers hand in their outcomes. Shared with them: a worker given up on may outlive the App.
struct JobOutcomes {
    explicit JobOutcomes(std::function<void()> wake) : queue(std::move(wake)) {}
    InterfaceQueue queue;  // any thread posts; the App runs it when it takes outcomes in
    std::vector<FinishedJob> arrived;  // what the posted tasks leave; the interface thread's only
    std::atomic<int> workers{0};       // started and not yet ended, given up on or not
};

// The job in flight, as the interface thread knows it.
struct JobInFlight {
    std::uint64_t id = 0;
    std::shared_ptr<std::atomic<bool>> cancel;  // a reading job's stop flag; empty for the others
    bool copy_when_done = false;  // its translation goes to the clipboard when it arrives
    bool quiet = false;           // it reads the followed chat
};

// The jobs of one App. Every job, a pasted picture's decoding as well, runs on a worker of its own
// that posts its outcome; only the outcome of the job in flight is taken in, so a job given up on
// (cancel_job) is simply no longer in flight.
struct AppJobs {
    JobServices services;
    std::shared_ptr<JobOutcomes> outcomes;
    std::optional<JobInFlight> running;
    // The followed chat's new messages on their way to the service: beside the job in flight, so
    // that the chat is read on while the service is slow to answer.
    std::optional<JobInFlight> translating;
    std::uint64_t started = 0;  // jobs started so far; the last one's id
};

}  // namespace glimtra
