#include "main/app/app.hpp"

#include <string>
#include <utility>

#include "main/app/jobs.hpp"
#include "main/app/smoke.hpp"
#include "main/screen/preview.hpp"
#include "main/settings/last_session.hpp"
#include "main/text/unicode_text.hpp"

namespace glimtra {

App::App() : jobs(std::make_unique<AppJobs>()) {}
App::~App() = default;

const LocaleTexts& interface_texts(const App& app) { return app.locale_table.texts(app.settings.app_language); }

void set_status(App& app, std::string key) {
    app.status = Status{std::move(key), {}};
    app.status_note.reset();
}

void set_status(App& app, const Failure& failure) { app.status = status_of(failure); }

namespace {

// The clipboard component, made on first use and kept.
Clipboard* clipboard_of(App& app) {
    if (!app.clipboard && app.make_clipboard) app.clipboard = app.make_clipboard();
    return app.clipboard.get();
}

void report_clipboard_error(App& app, const PlatformError& error) {
    if (error.kind == PlatformError::Kind::ContentNotAvailable) {
        set_status(app, "NoImage");
    } else {
        set_status(app, Failure{"ImageError", {error.detail}});
    }
}

}  // namespace

void change_languages(App& app, bool source_changed) {
    if (app.mode == Mode::Reply) {
        ++app.reply_request_counter;
        app.reply_translation.clear();
    } else {
        if (source_changed) {
            app.recognized_text.clear();
            app.recognized_text_edited = false;
        }
        app.screen_translation.clear();
    }
    set_status(app, "Ready");
}

void swap_languages(App& app) {
    if (app.busy()) {
        set_status(app, "Busy");
        return;
    }
    const bool screen = app.mode == Mode::Screen;
    std::string& source = screen ? app.settings.image_source : app.settings.text_source;
    std::string& target = screen ? app.settings.image_target : app.settings.text_target;
    if (source == target) return;
    std::swap(source, target);
    change_languages(app, true);
}

void report_message_cut(App& app) {
    app.status = Status{"TextCut", {std::to_string(MAX_MESSAGE_CHARS)}};
    app.status_note.reset();
}

void copy_translation(App& app, const std::string& text) {
    if (text.empty()) {
        set_status(app, "NoCopy");
        return;
    }
    Clipboard* clipboard = clipboard_of(app);
    if (!clipboard) {
        set_status(app, "ClipboardBusy");
        return;
    }
    const auto written = clipboard->set_text(app.settings.copy_one_line ? one_line(text) : text);
    if (const auto* error = std::get_if<PlatformError>(&written)) {
        set_status(app, error->kind == PlatformError::Kind::TooLarge ? "CopyTooLong" : "ClipboardBusy");
        return;
    }
    set_status(app, "Copied");
}

void take_clipboard_image(App& app, WindowShell& shell) {
    if (app.busy()) return;

    Clipboard* clipboard = clipboard_of(app);
    if (!clipboard) {
        set_status(app, Failure{"ImageError", {"The selected clipboard is not supported with the current system configuration."}});
        return;
    }
    auto read = clipboard->take_image();
    if (auto* error = std::get_if<PlatformError>(&read)) {
        report_clipboard_error(app, *error);
        return;
    }
    start_picture_decode(app, std::move(std::get<ClipboardPicture>(read)));
    take_clipboard_image_decoded(app, shell);  // a decoder that finished at once
}

void take_clipboard_image_decoded(App& app, WindowShell& shell) {
    auto decoded = take_decoded_picture(app);
    if (!decoded) return;
    if (auto* error = std::get_if<PlatformError>(&*decoded)) {
        report_clipboard_error(app, *error);
        return;
    }
    auto& picture = std::get<ClipboardImage>(*decoded);
    take_screen_image(app, shell, ScreenImage{picture.width, picture.height, std::move(picture.rgba)},
                      std::move(picture.preview));
}

void take_screen_image(App& app, WindowShell& shell, ScreenImage image, std::optional<ScreenImage> preview) {
    if (std::max(image.width, image.height) > MAX_PASTE_SIDE) {
        set_status(app, "ImageLarge");
        return;
    }
    // A picture too large to hold arrives with its preview only; recognition refuses it by size.
    const bool preview_only = preview.has_value();
    if (!preview_only && !holds_pixels(image.pixels.size(), image.width, image.height)) {
        set_status(app, "NoImage");
        return;
    }

    if (image.width != 0 && image.height != 0) {
        const ScreenImage shown = preview_only ? std::move(*preview) : make_preview(image);
        if (auto texture = shell.load_texture("screenshot", shown.width, shown.height, shown.pixels)) {
            app.preview_texture = std::move(texture);
        }
    }

    auto picture = std::make_shared<const ScreenImage>(std::move(image));
    app.picture = preview_only ? nullptr : picture;
    app.picture_part.reset();
    app.mode = Mode::Screen;
    app.recognized_text.clear();
    app.recognized_text_edited = false;
    app.screen_translation.clear();
    set_status(app, "Reading");
    start_screen_job(app, std::move(picture), std::nullopt, app.settings.image_source, app.settings.image_target);
}

void read_picture_part(App& app, float left, float top, float right, float bottom) {
    if (app.busy() || !app.picture) return;
    const auto part = part_of_picture(app.picture->width, app.picture->height, left, top, right, bottom);
    if (!part) return;
    app.picture_part = part;
    app.mode = Mode::Screen;
    app.recognized_text.clear();
    app.recognized_text_edited = false;
    app.screen_translation.clear();
    set_status(app, "Reading");
    start_screen_job(app, app.picture, part, app.settings.image_source, app.settings.image_target);
}

namespace {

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

void smoke_step(App& app, WindowShell& shell, const FrameInput& input) {
    if (!app.screenshot_requested) {
        app.screenshot_requested = true;
        shell.request_screenshot();
    }
    if (!input.screenshot) return;
    const auto written = write_screenshot(*app.smoke_image_path, *input.screenshot);
    if (const auto* failure = std::get_if<Failure>(&written)) {
        if (app.report_smoke_failure) app.report_smoke_failure(failure->args.front());
    } else {
        write_smoke_marker(*app.smoke_image_path);
    }
    shell.close();
}

}  // namespace

void update(App& app, WindowShell& shell, FrameDrawer& drawer, const FrameInput& input) {
    take_job_outcome(app);

    const bool paste_requested = std::exchange(app.paste_signal->paste_requested, false);
    const bool translate_requested = input.ctrl_enter_presses > 0 || input.ctrl_shift_enter_presses > 0;
    const bool copy_when_done = input.ctrl_shift_enter_presses > 0;

    record_geometry(app.settings, input);

    if (paste_requested) take_clipboard_image(app, shell);
    take_clipboard_image_decoded(app, shell);
    if (app.screen_capture) {
        report_taken_hotkeys(app);
        if (const auto request = app.screen_capture->take_request()) {
            if (*request == CaptureRequest::ToggleFollow) {
                toggle_following(app);
            } else {
                capture_screen(app, shell, *request);
            }
        }
        follow_step(app, shell);
    }
    for (int i = 0; i < input.swap_presses; ++i) swap_languages(app);
    if (translate_requested) {
        if (app.mode == Mode::Screen && app.recognized_text_focused) {
            request_recognized_text_translation(app, copy_when_done);
        } else {
            app.mode = Mode::Reply;
            request_reply_translation(app, copy_when_done);
        }
    }

    const LocaleTexts& texts = interface_texts(app);
    const bool busy = app.busy();
    app.paste_signal->text_field_focused = false;  // the message box says so again as it is drawn
    drawer.draw_status_bar(app, app.shows_progress(), texts);
    drawer.draw_main_panel(app, shell, busy, texts);

    if (app.smoke_image_path) smoke_step(app, shell, input);
}

void restore_last_session(App& app) {
    const auto session = load_last_session();
    if (!session) return;
    app.mode = session->reply_mode ? Mode::Reply : Mode::Screen;
    app.reply_input = session->draft;
}

void on_exit(App& app) {
    save_settings(app.settings, app.process_args);
    save_last_session(LastSession{app.mode == Mode::Reply, app.reply_input}, app.process_args);
}

}  // namespace glimtra
