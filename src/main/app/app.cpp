/*
 * Holds the state behind the translator's window and advances it frame by frame. update() first
 * collects a finished background job, then serves paste, capture, swap and translation requests,
 * and only then draws the resulting state. A clipboard picture is decoded, checked and previewed
 * before start_reading() hands it to a recognition job. Screen and reply modes keep separate
 * language pairs and translations, and a change of text or languages drops the translation that no
 * longer fits. While busy() holds, pastes, part reads and language swaps are turned away.
 */
#include "main/app/app.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "main/app/jobs.hpp"
#include "main/app/smoke.hpp"
#include "main/screen/preview.hpp"
#include "main/settings/last_session.hpp"
#include "main/text/unicode_text.hpp"

namespace glimtra {

// The repaint handle, clipboard factory and paste signal are required and checked before the
// signal is dereferenced. The screen capture, smoke image path and smoke failure callback may be
// empty, and are tested where they are used.
App::App(Settings settings, JobServices jobs, AppServices services)
    : settings_(std::move(settings)),
      locale_table_(LocaleTable::embedded()),
      daily_usage_(std::move(services.daily_usage)),
      last_region_(services.last_region),
      jobs_(std::make_unique<AppJobs>()),
      repaint_(std::move(services.repaint)),
      make_clipboard_(std::move(services.make_clipboard)),
      paste_signal_(std::move(services.paste_signal)),
      process_args_(std::move(services.process_args)),
      screen_capture_(std::move(services.screen_capture)),
      store_daily_usage_(std::move(services.store_daily_usage)),
      smoke_image_path_(std::move(services.smoke_image_path)),
      report_smoke_failure_(std::move(services.report_smoke_failure)) {
    if (!repaint_ || !make_clipboard_ || !paste_signal_) {
        throw std::invalid_argument("the App needs a repaint handle, a clipboard and a paste signal");
    }
    paste_signal_->repaint = repaint_;
    jobs_->services = std::move(jobs);
    jobs_->outcomes = std::make_shared<JobOutcomes>(repaint_);
}

// Defined here, where AppJobs is a complete type, as its unique_ptr needs to delete it.
App::~App() = default;

// Also removes the note beside the status; the overload taking a whole Message leaves the note in
// place.
void App::set_status(TextKey key) {
    status_ = Message{key, {}};
    status_note_.reset();
}

void App::set_status(Message message) { status_ = std::move(message); }

// Made on first use and owned by the App. If the factory returns null, callers get null and the
// next call tries again.
Clipboard* App::clipboard() {
    if (!clipboard_) clipboard_ = make_clipboard_();
    return clipboard_.get();
}

void App::report_clipboard_error(const PlatformError& error) {
    if (error.kind == PlatformError::Kind::ContentNotAvailable) {
        set_status("NoImage");
    } else {
        set_status(Message{"ImageError", {error.detail}});
    }
}

// Moving the counter on as well as clearing the text means a request numbered earlier no longer
// matches the current number.
void App::drop_reply_translation() {
    ++reply_request_counter_;
    reply_translation_.clear();
}

void App::edit_reply(std::string text) {
    reply_input_ = std::move(text);
    drop_reply_translation();
}

// Hands the old draft back to the caller, since nothing here keeps a copy of it.
std::string App::clear_reply() {
    std::string cleared = std::exchange(reply_input_, {});
    drop_reply_translation();
    set_status("Cleared");
    return cleared;
}

void App::report_message_cut() {
    status_ = Message{"TextCut", {std::to_string(MAX_MESSAGE_CHARS)}};
    status_note_.reset();
}

void App::edit_recognized_text(std::string text) {
    recognized_text_ = std::move(text);
    screen_translation_.clear();  // it no longer matches the text
    recognized_text_edited_ = true;
}

// Works on the pair of the current mode only. The arguments are taken by value because
// swap_languages() passes the settings strings themselves, which are overwritten below.
void App::choose_languages(std::string source, std::string target) {
    const bool screen = mode_ == Mode::Screen;
    std::string& current_source = screen ? settings_.image_source : settings_.text_source;
    std::string& current_target = screen ? settings_.image_target : settings_.text_target;
    if (source == current_source && target == current_target) return;
    const bool source_changed = source != current_source;
    // Must run before the pair is overwritten, as it records the old one. After en to tr is
    // switched to en to de, going back to tr restores the translation without a new request. There
    // is one slot, so a translation made in de would replace it on the way back.
    if (!screen && !reply_translation_.empty()) {
        hidden_reply_ = HiddenReply{reply_translation_, reply_input_, current_source, current_target};
    }
    current_source = std::move(source);
    current_target = std::move(target);
    set_status("Ready");
    if (!screen) {
        drop_reply_translation();
        // The draft must be unchanged too, or the restored translation would belong to another
        // text.
        if (hidden_reply_ && hidden_reply_->input == reply_input_ && hidden_reply_->source == current_source &&
            hidden_reply_->target == current_target) {
            reply_translation_ = std::move(hidden_reply_->translation);
            hidden_reply_.reset();
        }
        return;
    }
    screen_translation_.clear();
    // Recognized text depends on the source language alone, so a new target keeps it.
    if (!source_changed) return;
    recognized_text_.clear();
    recognized_text_edited_ = false;
    // Reads the same part as before. Without a held picture, or during a job, the text just stays
    // empty.
    if (picture_ && !busy()) start_reading(picture_, picture_part_);
}

// An empty conversation returns early, so a second clear does not overwrite the copy kept for
// undo.
void App::clear_conversation() {
    if (conversation_.lines().empty()) return;
    cleared_log_ = ClearedLog{conversation_, std::move(screen_translation_)};
    conversation_.clear();
    screen_translation_.clear();
    set_status("LogCleared");
}

// Undo is offered only while the log is still empty and added() equals the value in the saved
// copy; anything added since then rules it out, even if the log was emptied again.
bool App::can_undo_clear() const {
    return cleared_log_ && conversation_.lines().empty() && cleared_log_->conversation.added() == conversation_.added();
}

void App::undo_clear_conversation() {
    if (!can_undo_clear()) return;
    conversation_ = std::move(cleared_log_->conversation);
    screen_translation_ = std::move(cleared_log_->screen_translation);
    cleared_log_.reset();
    set_status("Ready");
}

void App::swap_languages() {
    if (busy()) {
        set_status("Busy");
        return;
    }
    const bool screen = mode_ == Mode::Screen;
    const std::string& source = screen ? settings_.image_source : settings_.text_source;
    const std::string& target = screen ? settings_.image_target : settings_.text_target;
    if (source == target) return;
    // For en to tr this passes tr, en. Both are copied before either setting changes.
    choose_languages(target, source);
}

void App::copy_translation(const std::string& text) {
    if (text.empty()) {
        set_status("NoCopy");
        return;
    }
    Clipboard* board = clipboard();
    if (!board) {
        set_status("ClipboardBusy");
        return;
    }
    // Only the copied text is joined into one line; the displayed translation keeps its breaks.
    const auto written = board->set_text(settings_.copy_one_line ? one_line(text) : text);
    if (const auto* error = std::get_if<PlatformError>(&written)) {
        set_status(error->kind == PlatformError::Kind::TooLarge ? TextKey("CopyTooLong") : TextKey("ClipboardBusy"));
        return;
    }
    set_status("Copied");
}

void App::take_clipboard_image(WindowShell& shell) {
    if (busy()) return;

    Clipboard* board = clipboard();
    if (!board) {
        set_status(Message{"ImageError", {"The selected clipboard is not supported with the current system configuration."}});
        return;
    }
    auto read = board->take_image();
    if (auto* error = std::get_if<PlatformError>(&read)) {
        report_clipboard_error(*error);
        return;
    }
    start_picture_decode(std::move(std::get<ClipboardPicture>(read)));
    // Picks up such a result in this frame instead of waiting for the next update().
    take_job_outcome(shell);  // a decoder that finished at once
}

void App::take_decoded_picture(WindowShell& shell, PlatformResult<ClipboardImage> decoded) {
    if (auto* error = std::get_if<PlatformError>(&decoded)) {
        report_clipboard_error(*error);
        return;
    }
    auto& picture = std::get<ClipboardImage>(decoded);
    take_screen_image(shell, ScreenImage{picture.width, picture.height, std::move(picture.rgba)},
                      std::move(picture.preview));
}

// If no texture can be made, the previous preview stays.
void App::show_preview(WindowShell& shell, const ScreenImage& preview) {
    if (auto texture = shell.load_texture(preview.width, preview.height, preview.pixels)) {
        preview_texture_ = std::move(texture);
    }
}

// Refuses a picture by its longer side first, then one whose pixels do not match its size. A
// refusal leaves the current picture, preview and text untouched.
void App::take_screen_image(WindowShell& shell, ScreenImage image, std::optional<ScreenImage> preview) {
    if (std::max(image.width, image.height) > MAX_PASTE_SIDE) {
        set_status("ImageLarge");
        return;
    }
    // A picture too large to hold arrives with its preview only; recognition refuses it by size.
    const bool preview_only = preview.has_value();
    if (!preview_only && !holds_pixels(image.pixels.size(), image.width, image.height)) {
        set_status("NoImage");
        return;
    }
    if (image.width != 0 && image.height != 0) {
        // Has to come before the image is moved into the shared picture below, since
        // make_preview() reads its pixels.
        show_preview(shell, preview_only ? std::move(*preview) : make_preview(image));
    }

    auto picture = std::make_shared<const ScreenImage>(std::move(image));
    // Null for a preview-only picture, which keeps read_picture_part() and a change of source
    // language from reading it again.
    picture_ = preview_only ? nullptr : picture;
    start_reading(std::move(picture), std::nullopt);
}

// The part is cut from the whole held picture, not from a part read earlier. An area that yields
// no part changes nothing.
void App::read_picture_part(float left, float top, float right, float bottom) {
    if (busy() || !picture_) return;
    const auto part = part_of_picture(picture_->width, picture_->height, left, top, right, bottom);
    if (!part) return;
    start_reading(picture_, part);
}

// An empty part means the whole picture. The part is remembered so that choose_languages() can
// repeat the reading, and the old text and translation go before the job starts.
void App::start_reading(std::shared_ptr<const ScreenImage> picture, std::optional<PicturePart> part) {
    picture_part_ = part;
    mode_ = Mode::Screen;
    recognized_text_.clear();
    recognized_text_edited_ = false;
    screen_translation_.clear();
    set_status("Reading");
    start_screen_job(std::move(picture), part);
}

namespace {

// Keeps the last usable geometry: a minimized window records nothing, and a size below either
// minimum is skipped while the position is still taken.
void record_geometry(Settings& settings, const FrameInput& input) {
    if (input.minimized) return;
    if (input.outer) {
        settings.left = input.outer->x;
        settings.top = input.outer->y;
    }
    if (input.inner && input.inner->width >= MIN_WIDTH && input.inner->height >= MIN_HEIGHT) {
        settings.width = input.inner->width;
        settings.height = input.inner->height;
    }
}

}  // namespace

// Runs over several frames: the first call requests a screenshot, later ones wait until the input
// carries it. The marker is written only on success, but the window closes either way.
void App::smoke_step(WindowShell& shell, const FrameInput& input) {
    if (!screenshot_requested_) {
        screenshot_requested_ = true;
        shell.request_screenshot();
    }
    if (!input.screenshot) return;
    const auto written = write_screenshot(*smoke_image_path_, *input.screenshot);
    if (const auto* failure = std::get_if<Message>(&written)) {
        if (report_smoke_failure_) report_smoke_failure_(failure->args.front());
    } else {
        write_smoke_marker(*smoke_image_path_);
    }
    shell.close();
}

void App::update(WindowShell& shell, FrameDrawer& drawer, const FrameInput& input) {
    // Comes first so that the requests below see busy() without the job that has just finished.
    take_job_outcome(shell);

    // Reading the flag also resets it, so one paste request is served once.
    const bool paste_requested = std::exchange(paste_signal_->paste_requested, false);
    const bool translate_requested = input.ctrl_enter_presses > 0 || input.ctrl_shift_enter_presses > 0;
    const bool copy_when_done = input.ctrl_shift_enter_presses > 0;

    record_geometry(settings_, input);

    if (paste_requested) take_clipboard_image(shell);
    if (screen_capture_) {
        report_taken_hotkeys();
        serve_capture_request(shell);
        follow_step(shell);
    }
    // Every press counts, so two in one frame cancel out. Swapping before translating makes the
    // translation use the new pair.
    for (int i = 0; i < input.swap_presses; ++i) swap_languages();
    if (translate_requested) {
        if (mode_ == Mode::Screen && recognized_text_focused_) {
            request_translation(TextToTranslate::Recognized, copy_when_done);
        } else {
            mode_ = Mode::Reply;
            request_translation(TextToTranslate::Reply, copy_when_done);
        }
    }

    const LocaleTexts& texts = interface_texts();
    // Taken after the requests above, so a job they started already counts for the drawing.
    const bool is_busy = busy();
    paste_signal_->text_field_focused = false;  // the message box says so again as it is drawn
    drawer.draw_status_bar(*this, shows_progress(), texts);
    drawer.draw_main_panel(*this, shell, is_busy, texts);

    if (smoke_image_path_) smoke_step(shell, input);
}

// Without a saved session the mode and draft stay as they are.
void App::restore_last_session() {
    const auto session = load_last_session();
    if (!session) return;
    mode_ = session->reply_mode ? Mode::Reply : Mode::Screen;
    reply_input_ = session->draft;
}

void App::on_exit() {
    save_settings(settings_, process_args_);
    save_last_session(LastSession{mode_ == Mode::Reply, reply_input_}, process_args_);
}

// The reply fields are set first because the last conversation line is built from them.
void App::show_demo() {
    reply_input_ = "Merhaba, oyuna katılabilir miyim?";
    reply_translation_ = "Hello, may I join the game?";
    conversation_.add({"[Kaya]: Akşam kaleye geliyor musun?", "[Kaya]: are you coming to the castle tonight?", false});
    conversation_.add({"[Ilya]: Kapıda buluşalım.", "[Ilya]: let's meet at the gate.", false});
    conversation_.add({reply_translation_, reply_input_, true});
}

}  // namespace glimtra
