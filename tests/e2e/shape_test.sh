#!/usr/bin/env bash
# Text that keeps its shape in the real window: emoji drawn in colour, the caret and deletion by
# grapheme cluster, double-click on a word, Ctrl + Z after the clear button, a long paste scrolled
# to its end.
source "$(dirname "$0")/lib.sh"

# Puts text on the clipboard, in place of the text offered before; xclip keeps serving it in the
# background.
TEXT_PID=""
offer_text() {
  [[ -n $TEXT_PID ]] && kill "$TEXT_PID" 2>/dev/null || true
  printf '%s' "$1" >"$E2E_TMP/offered"
  xclip -quiet -selection clipboard -i "$E2E_TMP/offered" >/dev/null 2>&1 &
  TEXT_PID=$!
  E2E_PIDS+=("$TEXT_PID")
  wait_for 5 bash -c "timeout 2 xclip -o -selection clipboard 2>/dev/null | cmp -s - '$E2E_TMP/offered'" ||
    fail "the clipboard does not offer the text"
}

# Empties the message box and pastes the text into it.
paste_message() {
  click_at "${MESSAGE_BOX[@]}"
  xdotool key ctrl+a BackSpace
  offer_text "$1"
  xdotool key ctrl+v
  window_settled
}

sent_after_translate() {
  xdotool key ctrl+Return
  expect_status "Translation complete"
  last_query
}

start_service_and_app
click_at "${REPLY_MODE[@]}"

# Fails unless the smiley's yellow shows in the window between rows $1 and $2.
expect_yellow() {
  python3 - "$WIN" "$(dirname "$0")" "$1" "$2" <<'PY' || fail "no colour emoji in $3"
import sys
sys.path.insert(0, sys.argv[2])
from window_text import capture
rows = capture(sys.argv[1])
top, bottom = int(sys.argv[3]), int(sys.argv[4])
yellow = sum(1 for y in range(top, bottom) for (r, g, b) in rows[y][40:480] if r > 200 and g > 150 and b < 100)
assert yellow >= 20, yellow
PY
}

# Emoji come from the colour emoji font: the smiley's yellow shows in the message box, and in
# the conversation log (screen mode), where the translated reply goes.
paste_message "Good game 😀👍🏽 🇹🇷 👨‍👩‍👧"
expect_yellow 340 400 "the message box"
xdotool key ctrl+Return
expect_status "Translation complete"
click_at "${SCREEN_MODE[@]}"
expect_yellow 530 700 "the conversation log"
click_at "${REPLY_MODE[@]}"
pass "emoji drawn in colour in the message box and the log"

# Left, Backspace, Delete and Shift + Right step over whole clusters: a letter with its combining
# accent, a thumb with its skin tone.
paste_message $'cafe\u0301 \U0001F44D\U0001F3FD\U0001F44D\U0001F3FD'
xdotool key BackSpace Left Left Left
xdotool type --delay 0 X
xdotool key Home shift+Right shift+Right
xdotool type --delay 0 Y
xdotool key End Left Delete
xdotool type --delay 0 Z
sent=$(sent_after_translate)
[[ $sent == $'YfXe\u0301 Z' ]] || fail "editing by clusters sent '$sent'"
pass "caret, Backspace, Delete and selection by grapheme cluster"

# A double-click takes the word without the punctuation beside it.
paste_message "TEAM, (READY?) go"
# Each press and release held long enough for a frame to see it, even on a busy machine.
xdotool mousemove --window "$WIN" 58 356 mousedown 1 sleep 0.07 mouseup 1 sleep 0.1 mousedown 1 sleep 0.07 mouseup 1
xdotool type --delay 0 X
sent=$(sent_after_translate)
[[ $sent == "X, (READY?) go" ]] || fail "double-click replaced into '$sent'"
pass "double-click selects a word without its punctuation"

# The clear button can be undone.
paste_message "keep this message"
click_at "${CLEAR_BUTTON[@]}"
expect_status "Cleared"
xdotool key ctrl+z
sent=$(sent_after_translate)
[[ $sent == "keep this message" ]] || fail "Ctrl + Z after clearing sent '$sent'"
pass "Ctrl + Z brings a cleared message back"

# After a long paste the caret, at its end, is in view at once: the last line shows, the first not.
many_lines=$'FIRST LINE OF THE PASTE'
for _ in $(seq 12); do many_lines+=$'\nok'; done
many_lines+=$'\nLAST LINE'
# (Some forty lines, within the message's 2000 characters.)
long_line="FIRST WORDS $(printf 'filler words %.0s' $(seq 150)) LAST WORDS"
for text in "$many_lines" "$long_line"; do
  paste_message "$text"
  shown=$(window_band 336 488)
  grep -qF LAST <<<"$shown" || fail "the end of a pasted text of ${#text} characters is not in view: $shown"
  ! grep -qF FIRST <<<"$shown" || fail "the message box still shows the start of ${#text} characters: $shown"
done
pass "a long paste scrolls to the caret"

close_with_button
wait_app_exit
