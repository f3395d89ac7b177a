#include "main/app/follow.hpp"

#include <utility>

#include "main/app/app.hpp"
#include "main/app/jobs.hpp"
#include "main/screen/new_rows.hpp"
#include "main/screen/preview.hpp"
#include "main/settings/last_region.hpp"

namespace glimtra {
namespace {

void show_following(App& app) { set_status(app, app.follow.covered ? "FollowPaused" : "Following"); }

}  // namespace

void toggle_following(App& app) {
    if (app.follow.active) {
        stop_following(app);
        return;
    }
    if (!app.screen_capture) return;
    std::optional<ScreenRegion> region = app.last_region;
    if (!region) {
        auto selected = app.screen_capture->select_region(std::string(interface_texts(app).text("OverlayHint")));
        if (const auto* error = std::get_if<PlatformError>(&selected)) {
            set_status(app, Failure{"CaptureError", {error->detail}});
            return;
        }
        auto& captured = std::get<std::optional<CapturedRegion>>(selected);
        if (!captured || !region_is_usable(captured->region)) return;  // cancelled, or a mere click
        region = captured->region;
        app.last_region = region;
        save_last_region(*region);
    }
    if (app.follow.region != *region) {
        app.follow.seen_lines.clear();
        app.follow.last_read.reset();
    }
    app.follow.region = *region;
    app.follow.active = true;
    app.follow.covered = false;
    app.follow.pending.reset();
    app.screen_capture->watch(*region);
    app.mode = Mode::Screen;
    show_following(app);
}

void stop_following(App& app, bool quietly) {
    if (!app.follow.active) return;
    app.follow.active = false;
    app.follow.covered = false;
    app.follow.pending.reset();
    if (app.screen_capture) app.screen_capture->watch(std::nullopt);
    if (!quietly) set_status(app, "FollowStopped");
}

void follow_step(App& app, WindowShell& shell) {
    if (!app.follow.active || !app.screen_capture) return;
    WatchReport report = app.screen_capture->take_watch_report();
    if (report.covered != app.follow.covered) {
        app.follow.covered = report.covered;
        show_following(app);
    }
    if (report.settled) app.follow.pending = std::move(report.settled);
    if (!app.follow.pending || app.follow.covered || app.busy()) return;

    ScreenImage image = std::move(*app.follow.pending);
    app.follow.pending.reset();
    if (image.width != 0 && image.height != 0) {
        const ScreenImage shown = make_preview(image);
        if (auto texture = shell.load_texture("screenshot", shown.width, shown.height, shown.pixels)) {
            app.preview_texture = std::move(texture);
        }
    }
    std::optional<std::uint32_t> new_from;
    if (app.follow.last_read) new_from = first_new_row(*app.follow.last_read, image);
    app.follow.last_read = image;
    start_follow_job(app, std::move(image), new_from);
}

void apply_follow_outcome(App& app, FollowOutcome outcome) {
    if (const auto* failure = std::get_if<Failure>(&outcome.recognition)) {
        // An empty chat box reads as no text; following goes on quietly.
        if (failure->key != "NoText") set_status(app, *failure);
        return;
    }
    app.recognized_text = std::move(std::get<RecognitionResult>(outcome.recognition).text);
    if (app.follow.active) app.follow.seen_lines = std::move(outcome.lines);
    if (!outcome.added.empty()) {
        std::string translations;
        for (TranslatedLine& line : outcome.added) {
            translations += (translations.empty() ? "" : "\n") + line.translation;
            app.conversation.add({std::move(line.translation), std::move(line.original), false});
        }
        app.screen_translation = std::move(translations);
    }
    if (outcome.translation_failure) {
        set_status(app, *outcome.translation_failure);
    } else if (app.follow.active) {
        show_following(app);
    }
}

void note_service_use(App& app, const ServiceUse& use) {
    if (use.characters > 0) {
        app.daily_usage = count_characters(std::move(app.daily_usage), local_date_today(), use.characters);
        if (app.store_daily_usage) app.store_daily_usage(app.daily_usage);
    }
    if (use.quota_finished) stop_following(app, true);
}

}  // namespace glimtra
