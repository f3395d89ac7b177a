#include "main/app/follow.hpp"

#include <algorithm>
#include <utility>

#include "main/app/app.hpp"
#include "main/app/jobs.hpp"
#include "main/screen/chat_lines.hpp"
#include "main/screen/preview.hpp"
#include "main/settings/last_region.hpp"

namespace glimtra {

void App::show_following() { set_status(follow_.covered ? TextKey("FollowPaused") : TextKey("Following")); }

void App::toggle_following() {
    if (follow_.active) {
        stop_following();
        return;
    }
    if (!screen_capture_) return;
    std::optional<ScreenRegion> region = last_region_;
    if (region) {
        // A region that the screens no longer show (a monitor unplugged, the resolution lowered)
        // is chosen anew.
        auto visible = screen_capture_->read_region(*region);
        const auto* read = std::get_if<std::optional<CapturedRegion>>(&visible);
        if (read && *read && !region_is_usable((*read)->region)) region.reset();
    }
    Result<> unsaved = Done{};
    if (!region) {
        auto selected = screen_capture_->select_region(std::string(interface_texts().text("OverlayHint")));
        if (const auto* error = std::get_if<PlatformError>(&selected)) {
            set_status(Message{"CaptureError", {error->detail}});
            return;
        }
        auto& captured = std::get<std::optional<CapturedRegion>>(selected);
        if (!captured || !region_is_usable(captured->region)) return;  // cancelled, or a mere click
        region = captured->region;
        last_region_ = region;
        unsaved = save_last_region(*region);
    }
    if (follow_.region != *region) {
        follow_.seen_lines.clear();
        follow_.seen_rows.clear();
    }
    follow_.region = *region;
    follow_.active = true;
    follow_.covered = false;
    follow_.pending.reset();
    screen_capture_->watch(*region);
    mode_ = Mode::Screen;
    show_following();
    if (const auto* failure = std::get_if<Message>(&unsaved)) set_status(*failure);  // followed all the same
}

void App::stop_following(bool quietly) {
    if (!follow_.active) return;
    follow_.active = false;
    follow_.covered = false;
    follow_.pending.reset();
    if (screen_capture_) screen_capture_->watch(std::nullopt);
    if (!quietly) set_status("FollowStopped");
}

void App::follow_step(WindowShell& shell) {
    if (!follow_.active || !screen_capture_) return;
    WatchReport report = screen_capture_->take_watch_report();
    if (report.covered != follow_.covered) {
        follow_.covered = report.covered;
        show_following();
    }
    if (report.settled) follow_.pending = std::move(report.settled);
    if (!follow_.pending || follow_.covered || busy()) return;

    ScreenImage image = std::move(*follow_.pending);
    follow_.pending.reset();
    if (image.width != 0 && image.height != 0) show_preview(shell, make_preview(image));
    start_follow_job(std::move(image));
}

const std::string* App::apply_outcome(FollowOutcome outcome) {
    if (outcome.unchanged) return nullptr;
    if (const auto* failure = std::get_if<Message>(&outcome.recognition)) {
        // An empty chat box reads as no text; following goes on quietly.
        if (failure->key != "NoText") set_status(*failure);
        return nullptr;
    }
    recognized_text_ = std::move(std::get<RecognitionResult>(outcome.recognition).text);
    if (follow_.active) {
        follow_.seen_lines = std::move(outcome.lines);
        follow_.seen_rows = std::move(outcome.rows);
    }
    // A message already in the log, or on its way there, is not added again: a region read
    // just before, lines that flicker, a chat drawn anew at another size.
    const auto known = [&](const std::string& line) {
        const auto same = [&line](const std::string& other) { return same_chat_line(line, other); };
        return conversation_.holds(line) || std::any_of(follow_.waiting.begin(), follow_.waiting.end(), same) ||
               std::any_of(follow_.sending.begin(), follow_.sending.end(), same);
    };
    for (std::string& line : outcome.fresh) {
        if (!known(line)) follow_.waiting.push_back(std::move(line));
    }
    start_follow_translation();
    return nullptr;  // nothing to copy: the lines go to the conversation
}

const std::string* App::apply_outcome(FollowTranslationOutcome outcome) {
    follow_.sending.clear();
    if (!outcome.added.empty()) {
        std::string translations;
        for (TranslatedLine& line : outcome.added) {
            translations += (translations.empty() ? "" : "\n") + line.translation;
            conversation_.add({std::move(line.translation), std::move(line.original), false});
        }
        screen_translation_ = std::move(translations);
    }
    if (outcome.translation_failure) {
        set_status(*outcome.translation_failure);
    } else if (follow_.active) {
        show_following();
    }
    start_follow_translation();
    return nullptr;  // nothing to copy: the lines are in the conversation
}

}  // namespace glimtra
