#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/app/clipboard.hpp"
#include "main/app/conversation.hpp"
#include "main/app/follow.hpp"
#include "main/app/status.hpp"
#include "main/app/window_shell.hpp"
#include "main/screen/picture_part.hpp"
#include "main/screen/screen_capture.hpp"
#include "main/screen/screen_region.hpp"
#include "main/settings/daily_usage.hpp"
#include "main/settings/settings.hpp"
#include "main/text/locale.hpp"

namespace glimtra {

// main/app/jobs.hpp
struct AppJobs;
struct JobServices;
struct ScreenOutcome;
struct ReplyOutcome;
struct FollowOutcome;
struct FollowTranslationOutcome;
struct RecognizedTextOutcome;
struct ServiceUse;  // main/translation/translation_cache.hpp

enum class Mode { Screen, Reply };
enum class TextToTranslate { Reply, Recognized };

// Alpha of the main panel's background for a BackgroundOpacity: 0.93 gives 237, 0.1 gives 25.
constexpr std::uint8_t panel_background_alpha(float opacity) {
    const float alpha = opacity * 255.0f;
    if (!(alpha > 0.0f)) return 0;
    if (alpha >= 255.0f) return 255;
    return static_cast<std::uint8_t>(alpha);
}

constexpr std::string_view mode_name(Mode mode) { return mode == Mode::Screen ? "screen" : "reply"; }

// The paste request that the paste-key hook leaves for the next frame.
struct PasteSignal {
    bool paste_requested = false;
    // The message box had the keyboard focus in the frame last drawn: there Ctrl + V pastes the
    // clipboard's text when it offers some, though it offers a picture too.
    bool text_field_focused = false;
    RepaintHandle repaint;  // the App's, set when the App is made
};

// How the App reaches the platform, and what earlier runs left for it. The first four have no
// default: g++ (-Wextra) refuses a designated initializer that leaves one out, and the App refuses
// to be made without the first three.
struct AppServices {
    RepaintHandle repaint;  // asks the window for a frame; a worker that is done calls it
    std::function<std::unique_ptr<Clipboard>()> make_clipboard;  // called on first use
    std::shared_ptr<PasteSignal> paste_signal;                  // shared with the paste-key hook
    std::vector<std::string> process_args;  // with "--ui-smoke" among them nothing is saved at exit
    // Region capture by hotkey; absent in a smoke run and where the platform offers none.
    std::unique_ptr<ScreenCapture> screen_capture = {};
    std::optional<ScreenRegion> last_region = {};
    // Characters sent to the service today, and where the count is kept; absent: for this run only.
    // The store adds the characters just sent to the kept count and answers the count now kept.
    DailyUsage daily_usage = {};
    std::function<Result<DailyUsage>(const DailyUsage& sent)> store_daily_usage = {};
    // A smoke run: where its screenshot goes, and where it says, in the system's words, that the
    // screenshot could not be written.
    std::optional<std::filesystem::path> smoke_image_path = {};
    std::function<void(std::string)> report_smoke_failure = {};
};

// The longest message, in characters, that the message box takes: the longest that common chats
// accept (Discord's limit), a few requests to the translation service.
inline constexpr std::size_t MAX_MESSAGE_CHARS = 2000;

class FrameDrawer;

// The running program's state and everything that changes it. The interface reads the state and
// calls the operations; jobs run on workers and their outcomes come in at the start of a frame.
class App {
public:
    // Throws std::invalid_argument when a needed service is missing.
    App(Settings settings, JobServices jobs, AppServices services);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // --- What the interface shows.
    const Settings& settings() const { return settings_; }
    const LocaleTable& locale_table() const { return locale_table_; }
    // The interface texts in the language the user chose.
    const LocaleTexts& interface_texts() const { return locale_table_.texts(settings_.app_language); }
    Mode mode() const { return mode_; }
    const Message& status() const { return status_; }
    // The arguments of the "OcrFallback" note under the status, while it applies.
    const std::optional<std::vector<std::string>>& status_note() const { return status_note_; }
    const std::string& reply_input() const { return reply_input_; }
    const std::string& reply_translation() const { return reply_translation_; }
    const std::string& recognized_text() const { return recognized_text_; }
    const std::string& screen_translation() const { return screen_translation_; }
    // The user corrected the recognized text since it was read or last translated.
    bool recognized_text_edited() const { return recognized_text_edited_; }
    const Texture* preview_texture() const { return preview_texture_.get(); }
    // The last pasted or captured picture, kept until the next one so that a part of it can be
    // read; absent for a picture too large to hold. `picture_part` is the part read last.
    const ScreenImage* picture() const { return picture_.get(); }
    const std::optional<PicturePart>& picture_part() const { return picture_part_; }
    const std::optional<ScreenRegion>& last_region() const { return last_region_; }
    const FollowState& follow() const { return follow_; }
    // What was translated in this run, never written anywhere.
    const Conversation& conversation() const { return conversation_; }
    const DailyUsage& daily_usage() const { return daily_usage_; }
    bool settings_panel_open() const { return settings_panel_open_; }
    // Where the capture keys reach the program (a Wayland desktop may not let them).
    HotkeyReach hotkey_reach() const;
    const std::vector<std::string>& process_args() const { return process_args_; }
    // A smoke run that has not asked for its screenshot yet.
    bool smoke_screenshot_pending() const { return smoke_image_path_ && !screenshot_requested_; }

    bool busy() const;  // a job is in flight
    // A job is in flight that the user waits for: the spinner turns and frames keep coming. A
    // reading of the followed chat runs quietly.
    bool shows_progress() const;
    bool workers_running() const;  // a worker has not ended yet, its job in flight or given up on

    // --- One frame: takes in a finished job, the keys and requests of the frame, then draws.
    void update(WindowShell& shell, FrameDrawer& drawer, const FrameInput& input);
    // At the start of a normal run: the mode and the unsent reply that the last run left.
    void restore_last_session();
    // After the last frame: saves the settings, the mode and the unsent reply unless
    // "--ui-smoke" is among the arguments.
    void on_exit();

    // --- The status line.
    // The status becomes `key` without arguments, and the fallback note goes away.
    void set_status(TextKey key);
    // Key and arguments are replaced together; the note stays.
    void set_status(Message message);

    // --- The user's edits and choices.
    // The message box's new text: a reply still on its way becomes stale and the shown
    // translation goes.
    void edit_reply(std::string text);
    // Empties the message box as an edit does, with "Cleared"; answers the text it held.
    std::string clear_reply();
    // Typing or a paste did not fit in the message box: "TextCut" with the limit.
    void report_message_cut();
    // The user's correction of the recognized text: its translation no longer matches and goes.
    void edit_recognized_text(std::string text);
    // Whether the recognized-text box has the keyboard focus in this frame: Ctrl + Enter there
    // translates the corrected text instead of the reply.
    void note_recognized_text_focus(bool focused) { recognized_text_focused_ = focused; }
    // The message box has the keyboard focus in the frame being drawn.
    void note_message_box_focus() { paste_signal_->text_field_focused = true; }

    void set_mode(Mode mode) { mode_ = mode; }
    // The user picked these source and target languages for the current mode: the texts that no
    // longer match are emptied (a reply still on its way becomes stale) and the status is "Ready".
    // A new source language for the screen reads the kept picture again in it. A reply translation
    // comes back when its languages do and the message is as it was.
    void choose_languages(std::string source, std::string target);
    // Exchanges the current mode's source and target languages, as choosing them in the menus
    // would. "Busy" while a job runs; equal languages change nothing.
    void swap_languages();

    void set_app_language(std::string code) { settings_.app_language = std::move(code); }
    void set_pin(bool pin) { settings_.pin = pin; }
    void set_background_opacity(float opacity) { settings_.background_opacity = opacity; }
    void set_copy_one_line(bool one_line) { settings_.copy_one_line = one_line; }
    void show_settings_panel(bool open) { settings_panel_open_ = open; }
    // Empties the log and the screen translation with "LogCleared"; until the log gets a new entry,
    // undo_clear_conversation brings both back.
    void clear_conversation();
    bool can_undo_clear() const;
    void undo_clear_conversation();
    // The smoke run's example conversation and reply.
    void show_demo();

    // --- Jobs.
    // Starts a job that translates the message box's text with the reply languages, or the
    // recognized text as the user corrected it with the screen mode's languages (its translation
    // replaces the screen translation): "Busy" while a job runs, "EmptyInput" for blank text.
    // With `copy_when_done`, the translation goes to the clipboard when it arrives.
    void request_translation(TextToTranslate which, bool copy_when_done = false);
    // Gives up on the job in flight, whichever it is (a pasted picture still being decoded too):
    // the window is free at once, a reading is asked to stop (cancel_reading), and whatever the
    // worker still brings back is thrown away. The status becomes "Cancelled". Nothing happens
    // without a job.
    void cancel_job();
    // Asks the running screen job to stop reading its picture (Tesseract stops at its next word).
    // Nothing is sent to the translation service after that; the job's outcome is "Changed".
    // Safe to call at any time, also without a job.
    void cancel_reading();
    // Takes in what the workers posted since: the outcome of the job in flight, if it came (a
    // decoded picture goes on to its screen job). Every frame.
    void take_job_outcome(WindowShell& shell);

    // Puts `text` on the clipboard, on one line when the settings ask for it: "NoCopy", "Copied",
    // "CopyTooLong" or "ClipboardBusy".
    void copy_translation(const std::string& text);

    // --- Pictures.
    // The paste action: reads the clipboard picture and has it decoded on a worker (busy
    // meanwhile).
    void take_clipboard_image(WindowShell& shell);
    // What a paste does once it has a picture: size checks, preview, screen mode, "Reading", the
    // job. `preview` comes ready-made with a picture too large to hold (then `image` has no
    // pixels).
    void take_screen_image(WindowShell& shell, ScreenImage image, std::optional<ScreenImage> preview = std::nullopt);
    // Reads only an area of the kept picture, given in fractions of its width and height, as a
    // new screen job; the picture stays for further parts. Ignored while busy, as a paste is.
    void read_picture_part(float left, float top, float right, float bottom);

    // --- The screen: capture hotkeys and following a chat box.
    // A capture hotkey: a region of the screen goes the way of a pasted picture. Ignored while
    // busy.
    void capture_screen(WindowShell& shell, CaptureRequest request);
    // The capture hotkey pressed since the last frame, or one held back. A capture asked for while
    // following's quiet reading runs waits for it to end (the status says so); during any other
    // job the status says to wait. Every frame.
    void serve_capture_request(WindowShell& shell);
    // Says which capture hotkeys another program holds, whenever that changes; once they are all
    // ours again, their message gives way to "Ready". Says once where the keys reach the program
    // when that is not everywhere, and again when the desktop's answer changes it. Every frame.
    void report_taken_hotkeys();
    // Ctrl + Alt + F: starts following the last region (asking for one first when there is
    // none), or stops.
    void toggle_following();
    // Ends following; the status says so unless `quietly` (another message is already shown).
    void stop_following(bool quietly = false);

private:
    // A reply still on its way becomes stale, and the shown reply translation goes.
    void drop_reply_translation();
    // A new reading of the picture (or of `part` of it) starts: the screen's texts go.
    void start_reading(std::shared_ptr<const ScreenImage> picture, std::optional<PicturePart> part);
    void show_preview(WindowShell& shell, const ScreenImage& preview);
    Clipboard* clipboard();
    void report_clipboard_error(const PlatformError& error);
    // Once the pasted picture is decoded: makes the preview and starts a screen job.
    void take_decoded_picture(WindowShell& shell, PlatformResult<ClipboardImage> decoded);
    void smoke_step(WindowShell& shell, const FrameInput& input);

    // jobs.cpp: workers, and what their outcomes change.
    template <typename Job>
    void spawn_job(Job job, bool copy_when_done);
    void start_screen_job(std::shared_ptr<const ScreenImage> image, std::optional<PicturePart> part);
    void start_picture_decode(ClipboardPicture picture);
    void start_follow_job(ScreenImage image);
    // Sends the followed chat's waiting messages to the service, unless some are on their way.
    void start_follow_translation();
    // Each answers the translation it filled in, or nothing.
    const std::string* apply_outcome(ReplyOutcome outcome);
    const std::string* apply_outcome(RecognizedTextOutcome outcome);
    const std::string* apply_outcome(ScreenOutcome outcome);
    const std::string* apply_outcome(FollowOutcome outcome);
    const std::string* apply_outcome(FollowTranslationOutcome outcome);
    // Puts a finished translation of `original` into `shown` and the conversation, or its failure
    // into the status; answers the translation shown, or nothing.
    const std::string* show_translation(Result<std::string> translation, bool same_language,
                                        const std::string& original, std::string& shown, bool own);

    // follow.cpp
    void show_following();
    // A frame's part: takes in what the watch saw and starts a reading when the job slot is free.
    void follow_step(WindowShell& shell);
    // What a job cost at the service: counted for today; a finished quota stops following.
    void note_service_use(const ServiceUse& use);

    Settings settings_;
    LocaleTable locale_table_;
    Mode mode_ = Mode::Screen;
    bool settings_panel_open_ = false;
    Message status_{"Ready", {}};
    std::optional<std::vector<std::string>> status_note_;

    std::string reply_input_;
    std::string reply_translation_;
    // The reply translation that a change of languages hid, with what it was made of.
    struct HiddenReply {
        std::string translation;
        std::string input;
        std::string source;
        std::string target;
    };
    std::optional<HiddenReply> hidden_reply_;
    // Counts the reply's changes; a reply job's outcome is taken only while it is unchanged.
    std::uint64_t reply_request_counter_ = 0;
    std::string recognized_text_;
    std::string screen_translation_;
    bool recognized_text_focused_ = false;
    bool recognized_text_edited_ = false;

    std::unique_ptr<Texture> preview_texture_;
    std::shared_ptr<const ScreenImage> picture_;
    std::optional<PicturePart> picture_part_;
    Conversation conversation_;
    struct ClearedLog {
        Conversation conversation;
        std::string screen_translation;
    };
    std::optional<ClearedLog> cleared_log_;  // what Clear took away, for its undo
    DailyUsage daily_usage_;
    DailyUsage unstored_usage_;  // sent but not in the kept count yet: its store failed
    std::optional<Message> usage_store_failure_;  // as last shown
    std::optional<ScreenRegion> last_region_;
    FollowState follow_;
    std::vector<std::string> taken_hotkeys_;  // as last reported
    std::optional<CaptureRequest> waiting_capture_;  // until following's reading ends
    HotkeyReach reported_reach_ = HotkeyReach::Everywhere;

    // The services. The jobs (the services they use, the job in flight) sit behind a pointer so
    // that the interface, which only asks busy(), sees none of their types.
    std::unique_ptr<AppJobs> jobs_;
    RepaintHandle repaint_;
    std::function<std::unique_ptr<Clipboard>()> make_clipboard_;
    std::unique_ptr<Clipboard> clipboard_;  // made on first use and kept
    std::shared_ptr<PasteSignal> paste_signal_;
    std::vector<std::string> process_args_;
    std::unique_ptr<ScreenCapture> screen_capture_;
    std::function<Result<DailyUsage>(const DailyUsage&)> store_daily_usage_;
    std::optional<std::filesystem::path> smoke_image_path_;
    std::function<void(std::string)> report_smoke_failure_;
    bool screenshot_requested_ = false;
};

// Draws the interface from the App; the frame cycle calls it after its own steps.
class FrameDrawer {
public:
    virtual ~FrameDrawer() = default;
    virtual void draw_status_bar(App& app, bool busy, const LocaleTexts& texts) = 0;
    virtual void draw_main_panel(App& app, WindowShell& shell, bool busy, const LocaleTexts& texts) = 0;
};

}  // namespace glimtra
