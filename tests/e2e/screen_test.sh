#!/usr/bin/env bash
# Screen mode in the real window: pictures from the clipboard, read by Tesseract, translated by a
# local stand-in of the service.
source "$(dirname "$0")/lib.sh"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
CAPTURES="$ROOT/bench/captures"

write_png() {  # write_png FILE WIDTH HEIGHT: a grey picture
  python3 "$(dirname "${BASH_SOURCE[0]}")/write_png.py" "$1" "$2" "$3" 128
}

start_service_and_app
click_at "${EMPTY_TITLE_BAR[@]}"

# Ctrl + V in reply mode: back to screen mode, read, translated.
click_at "${REPLY_MODE[@]}"
offer_clipboard image/png "$CAPTURES/en-chat-scene.png"
xdotool key ctrl+v
expect_status "Translation complete" 60
click_at "${SCREEN_COPY_AFTER_PREVIEW[@]}"
expect_status "Copied to clipboard"
copied=$(clipboard_text)
[[ $copied == "[en|tr] [Kaya]: are you coming to the castle tonight?"* ]] || fail "copied '$copied'"
grep -q '^q=%5BKaya%5D%3A+are+you+coming+to+the+castle+tonight%3F%0A' "$SERVICE_LOG" ||
  fail "sent $(tail -n 1 "$SERVICE_LOG")"
pass "Ctrl + V reads and translates a chat capture"

# Our own window now owns the clipboard; Ctrl + V must not wait on ourselves.
xdotool key ctrl+v
window_settled
expect_status "Copied to clipboard" 3
pass "Ctrl + V while we own the clipboard"

# Selecting the recognized text and Ctrl + C copies exactly what was read and sent; a click on a
# line of the conversation log copies that line's translation.
click_at 100 471   # opens "Recognized text"
offer_clipboard UTF8_STRING <(printf 'something else')
click_at 260 540   # the recognized-text box
xdotool key ctrl+a ctrl+c
sent=$(last_query)
wait_for 5 bash -c '[[ $(timeout 5 xclip -o -selection clipboard 2>/dev/null) == "$0" ]]' "$sent" ||
  fail "selection copied '$(clipboard_text)', sent '$(last_query)'"
click_at 100 471   # closes "Recognized text" again
offer_clipboard UTF8_STRING <(printf 'something else')
click_at 260 560   # the log's first line
expect_status "Copied to clipboard"
[[ $(clipboard_text) == "${copied%%$'\n'*}" ]] || fail "the log's first line copied '$(clipboard_text)', Copy '$copied'"
pass "selection + Ctrl + C in the recognized-text box, a click on a line of the log"

# Text on the clipboard still pastes into the message box.
offer_clipboard UTF8_STRING <(printf 'plain words')
click_at "${REPLY_MODE[@]}"
click_at "${MESSAGE_BOX[@]}"
xdotool key ctrl+v
xdotool key ctrl+Return
expect_status "Translation complete"
click_at "${REPLY_COPY[@]}"
[[ $(clipboard_text) == "[tr|en] plain words" ]] || fail "copied '$(clipboard_text)'"
pass "text still pastes into the message box"

# Pictures that cannot be used end on the status line, without harm.
write_png "$E2E_TMP/one.png" 1 1
write_png "$E2E_TMP/wide.png" 16385 1
printf '\x89PNG\r\n\x1a\nnot really a picture' >"$E2E_TMP/corrupt.png"
offer_clipboard image/png "$E2E_TMP/wide.png"
xdotool key ctrl+v
expect_status "Image is too large"
offer_clipboard image/png "$E2E_TMP/corrupt.png"
xdotool key ctrl+v
expect_status "Could not paste image"
offer_clipboard image/png "$E2E_TMP/one.png"
xdotool key ctrl+v
expect_status "Could not read the text" 60
pass "1 x 1, 16385 wide and corrupt pictures"

close_with_button
wait_app_exit

# A language without recognition data: English reads it, and the window says so. The paste button
# does the same as Ctrl + V.
mkdir -p "$E2E_TMP/tessdata"
ln -s /usr/share/tesseract-ocr/5/tessdata/eng.traineddata "$E2E_TMP/tessdata/eng.traineddata"
write_settings '"ImageSource": "de", "ImageTarget": "en"'
offer_clipboard image/png "$CAPTURES/en-chat-scene.png"
TESSDATA_PREFIX="$E2E_TMP/tessdata" start_e2e_app
click_at "${SCREEN_PASTE_BUTTON[@]}"
expect_status "Translation complete" 60
expect_status "No recognition data for Deutsch; read with English"
click_at "${SCREEN_COPY_AFTER_PREVIEW[@]}"
[[ $(clipboard_text) == "[de|en] [Kaya]: are you coming"* ]] || fail "copied '$(clipboard_text)'"
pass "fallback note and the paste button"
close_with_button
wait_app_exit
