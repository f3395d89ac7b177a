#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "main/app/clipboard.hpp"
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

// One settled look at the followed chat box, and the lines its last reading held.
struct FollowJob {
    ScreenImage image;
    std::string source;
    std::string target;
    std::vector<std::string> seen_lines;
    std::shared_ptr<std::atomic<bool>> cancel;  // as for a screen job
    // Where the rows that the last reading did not see start, when the box only gained rows below
    // (scrolled or not): those rows, with some of the old ones above, are read first.
    std::optional<std::uint32_t> new_from_row;
};

// The recognized text as the user corrected it, translated again with the screen mode's languages.
struct RecognizedTextJob {
    std::string text;
    std::string source;
    std::string target;
};

using Job = std::variant<ScreenJob, ReplyJob, FollowJob, RecognizedTextJob>;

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
    std::vector<std::string> lines;    // of this reading: what the next one is matched against
    std::vector<TranslatedLine> added;  // the new lines, in order
    std::optional<Message> translation_failure;  // the lines from the failed one on have no translation
    ServiceUse use;
};

struct RecognizedTextOutcome {
    Result<std::string> translation;
    bool same_language = false;
    ServiceUse use;
};

using JobOutcome = std::variant<ScreenOutcome, ReplyOutcome, FollowOutcome, RecognizedTextOutcome>;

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

// The jobs of one App: the services every job is given and the job in flight.
struct AppJobs {
    JobServices services;
    std::future<JobOutcome> running;  // valid while a job is in flight
    // Valid while a pasted picture is decoded on a worker, ahead of its screen job.
    std::future<PlatformResult<ClipboardImage>> decoding;
    std::shared_ptr<std::atomic<bool>> reading_cancel;  // the running screen job's flag
    bool copy_when_done = false;      // the job's translation goes to the clipboard when it arrives
    bool quiet = false;  // the job in flight reads the followed chat
    // Jobs given up on (cancel_job) whose workers may still run; their outcomes are thrown away.
    std::vector<std::future<JobOutcome>> abandoned;
};

}  // namespace glimtra
