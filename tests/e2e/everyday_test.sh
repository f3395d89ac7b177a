#!/usr/bin/env bash
# The small things of every evening: swapping the languages, translate and copy, copying as one
# line, reading part of a picture, correcting the recognized text, and the mode and unsent reply
# that the next start brings back.
source "$(dirname "$0")/lib.sh"
CAPTURES="$(dirname "$0")/../../bench/captures"

SWAP_LANGUAGES=(259 247)
ONE_LINE_BOX=(40 214)               # in the open settings panel
RECOGNIZED_EXPANDER=(100 471)       # with the preview of a wide chat capture
RECOGNIZED_BOX=(260 540)
PREVIEW_SECOND_LINE=(52 336)        # the top left of the preview's second line

# The language row as read off the window, "English ... Türkçe" or the other way round.
source_first() { window_band 230 264 | grep -qiE "^\W*$1"; }
more_requests_than() { (($(requests_sent) > $1)); }
sent_pair() { [[ $(tail -n 1 "$SERVICE_LOG") == *"&langpair=$1" ]]; }

start_service_and_app
click_at "${EMPTY_TITLE_BAR[@]}"

# Ctrl + Shift + S swaps the reply languages; Ctrl + Shift + Enter translates with the swapped
# pair and copies what arrives.
click_at "${REPLY_MODE[@]}"
wait_for 5 source_first "T" || fail "reply mode does not start as Türkçe to English"
click_at "${MESSAGE_BOX[@]}"
xdotool key ctrl+shift+s
wait_for 5 source_first "English" || fail "Ctrl + Shift + S left the menus: $(window_band 230 264)"
xdotool type --delay 30 "Good evening"
xdotool key ctrl+shift+Return
expect_status "Copied to clipboard"
sent_pair "en%7Ctr" || fail "sent $(tail -n 1 "$SERVICE_LOG")"
[[ $(clipboard_text) == "[en|tr] Good evening" ]] || fail "copied '$(clipboard_text)'"
pass "Ctrl + Shift + S swaps, Ctrl + Shift + Enter translates and copies"

# The control between the menus swaps them back.
click_at "${SWAP_LANGUAGES[@]}"
wait_for 5 source_first "T" || fail "the swap control left the menus: $(window_band 230 264)"
xdotool key ctrl+Return
expect_status "Translation complete"
sent_pair "tr%7Cen" || fail "sent $(tail -n 1 "$SERVICE_LOG")"
pass "the swap control"

# Copy as one line, turned on in the settings panel.
click_at "${SETTINGS_BUTTON[@]}"
click_at "${ONE_LINE_BOX[@]}"
click_at "${SETTINGS_BUTTON[@]}"
click_at "${CLEAR_BUTTON[@]}"
xdotool type --delay 30 "two"
xdotool key Return Return
xdotool type --delay 30 "lines"
xdotool key ctrl+shift+Return
expect_status "Copied to clipboard"
[[ $(last_query) == $'two\n\nlines' ]] || fail "sent '$(last_query)'"
[[ $(clipboard_text) == "[tr|en] two lines" ]] || fail "copied '$(clipboard_text)'"
pass "copy as one line"

# A rectangle dragged over the preview's second line reads only that line.
offer_clipboard image/png "$CAPTURES/en-chat-scene.png"
xdotool key ctrl+v
expect_status "Translation complete" 60
sent=$(requests_sent)
drag_from "${PREVIEW_SECOND_LINE[@]}" 440 40
expect_status "Translation complete" 60
wait_for 10 more_requests_than "$sent" || fail "no request for the part"
query=$(last_query)
[[ $query == *"wait for me at the gate" && $query != *Kaya* ]] || fail "sent '$query'"
pass "a part of the picture"

# A misread is corrected in the recognized text and translated again with Ctrl + Enter.
click_at "${RECOGNIZED_EXPANDER[@]}"
click_at "${RECOGNIZED_BOX[@]}"
xdotool key ctrl+a
xdotool type --delay 20 "[Mira]: wait for me at the castle gate"
xdotool key ctrl+Return
wait_for 10 more_requests_than "$((sent + 1))" || fail "no request for the corrected text"
expect_status "Translation complete"
[[ $(last_query) == "[Mira]: wait for me at the castle gate" ]] || fail "sent '$(last_query)'"
sent_pair "en%7Ctr" || fail "sent $(tail -n 1 "$SERVICE_LOG")"
pass "the corrected recognized text is translated again"

# The mode and the unsent reply come back at the next start; the settings file keeps its layout.
click_at "${REPLY_MODE[@]}"
click_at "${CLEAR_BUTTON[@]}"
xdotool type --delay 30 "see you at the gate"
close_with_button
wait_app_exit
[[ $(settings_value CopyOneLine) == true && $(settings_value TextSource) == '"tr"' ]] ||
  fail "settings: $(cat "$SETTINGS_FILE")"
grep -q "gate" "$SETTINGS_FILE" && fail "the draft went into the settings file"
start_e2e_app
wait_for 10 bash -c "python3 '$(dirname "$0")/window_text.py' $WIN 280 320 | grep -q 'Your message'" ||
  fail "not in reply mode after the restart: $(window_band 280 320)"
sent=$(requests_sent)
xdotool key ctrl+Return
wait_for 10 more_requests_than "$sent" || fail "no request for the restored reply"
[[ $(last_query) == "see you at the gate" ]] || fail "sent '$(last_query)'"
close_with_button
wait_app_exit
pass "mode and unsent reply after a restart"
