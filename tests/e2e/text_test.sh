#!/usr/bin/env bash
# The text boxes and the keyboard in the real window: typing at machine speed, exact copies by
# selection, characters beyond U+FFFF, Tab and Escape, the resize grip's cursor.
source "$(dirname "$0")/lib.sh"

# Puts text on the clipboard; xclip keeps serving it in the background.
offer_text() {
  printf '%s' "$1" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  wait_for 5 bash -c '[[ -n $(timeout 2 xclip -o -selection clipboard 2>/dev/null) ]]' || fail "no text on the clipboard"
}

clear_message() {
  click_at "${MESSAGE_BOX[@]}"
  xdotool key ctrl+a BackSpace
}

start_service_and_app
click_at "${REPLY_MODE[@]}"

# Types text with no pause between keys, in one xdotool run. Line breaks are Return presses:
# `xdotool type` would send them as the Linefeed key, which no keyboard has and GLFW ignores.
type_fast() {
  local -a keys
  mapfile -t keys < <(python3 -c '
import sys
for c in sys.argv[1]:
    print("Return" if c == "\n" else "space" if c == " " else "U%04X" % ord(c))' "$1")
  xdotool key --delay 0 "${keys[@]}"
}

# A long message with line breaks, typed with no pause between keys, arrives exactly.
message=$'Hello there, are you joining the raid tonight at nine?\nWe still need a healer and two more fighters for the castle.\n\nBring potions, arrows and the map from last week please!'
click_at "${MESSAGE_BOX[@]}"
# The caret of the empty box shows, just left of the hint's first letter, not over it.
python3 - "$WIN" "$(dirname "$0")" <<'PY' || fail "no caret left of the hint"
import sys
sys.path.insert(0, sys.argv[2])
from window_text import capture
rows = capture(sys.argv[1])
lit = lambda x, y: max(rows[y][x]) > 200
caret = next(x for x in range(40, 60) if all(lit(x, y) for y in range(348, 362)))
assert not any(lit(caret - 1, y) for y in range(348, 362)) and caret < 48, caret
PY
type_fast "$message"
xdotool key ctrl+Return
expect_status "Translation complete"
[[ $(last_query) == "$message" ]] || fail "sent '$(last_query)'"
click_at "${REPLY_COPY[@]}"
expect_status "Copied to clipboard"
copied=$(clipboard_text)
[[ $copied == "[tr|en] $message" ]] || fail "copied '$copied'"
pass "a long message typed at machine speed arrives exactly"

# Selecting the wrapped translation and Ctrl + C copies what Copy copies.
offer_text "something else"
click_at "${TRANSLATION_BOX[@]}"
xdotool key ctrl+a ctrl+c
wait_for 5 bash -c '[[ $(timeout 5 xclip -o -selection clipboard 2>/dev/null) == "$0" ]]' "$copied" ||
  fail "selection copied '$(clipboard_text)'"
pass "selection + Ctrl + C in the translation box"

# Characters beyond U+FFFF pasted into the message reach the service unchanged.
clear_message
emoji_message="Good game 😀 see you 🎮 later"
offer_text "$emoji_message"
click_at "${MESSAGE_BOX[@]}"
xdotool key ctrl+v ctrl+Return
expect_status "Translation complete"
[[ $(last_query) == "$emoji_message" ]] || fail "sent '$(last_query)'"
pass "an emoji pasted into the message reaches the service unchanged"

# Tab from the message box reaches Translate, then Copy; Enter and Space activate them.
clear_message
xdotool type --delay 0 "Tab order"
xdotool key Tab Return
expect_status "Translation complete"
[[ $(last_query) == "Tab order" ]] || fail "Translate by keyboard sent '$(last_query)'"
offer_text "something else"
xdotool key Tab space
expect_status "Copied to clipboard"
[[ $(clipboard_text) == "[tr|en] Tab order" ]] || fail "Copy by keyboard copied '$(clipboard_text)'"
# Shift + Tab goes back the same way: to Translate.
xdotool key shift+Tab Return
expect_status "Translation complete"
pass "Tab reaches and activates Translate and Copy"

# Escape closes an open language menu without choosing, then the settings panel.
band_shows() { window_band 100 300 | grep -qi "$1"; }
band_lacks() { ! band_shows "$1"; }
click_at "${LANGUAGE_MENU[@]}"
wait_for 5 band_shows Deutsch || fail "the language menu did not open"
xdotool key Escape
wait_for 5 band_lacks Deutsch || fail "Escape left the menu open"
click_at "${SETTINGS_BUTTON[@]}"
wait_for 5 band_shows Keep || fail "no settings panel"
xdotool key Escape
wait_for 5 band_lacks Keep || fail "Escape left the settings panel open"
expect_status "Translation complete"   # nothing was chosen or changed
pass "Escape closes a menu and the settings panel"

# The pointer over the resize grip shows the diagonal resize cursor.
read -r X Y W H < <(window_geometry)
xdotool mousemove --window "$WIN" $((W - 18 - 7)) $((H - 70))
window_settled
xdotool mousemove --window "$WIN" $((W - 18 - 5)) $((H - 46 - 18 - 5))
wait_for 5 bash -c '[[ $("$0/cursor-name") == bottom_right_corner ]]' "$BUILD_DIR" ||
  fail "cursor over the grip: '$("$BUILD_DIR/cursor-name")'"
pass "the diagonal resize cursor over the grip"

close_with_button
wait_app_exit

# At the smallest size the translation lies below the fold: the wheel anywhere over the card
# scrolls to it and back, and a new translation scrolls itself into view.
write_settings '"Width": 480, "Height": 600'
start_e2e_app
click_at 350 152   # reply mode at this width
card_shows() { window_band 190 540 | grep -qiF "$1"; }
card_lacks() { ! card_shows "$1"; }
card_lacks "Your translation" || fail "the translation box shows without scrolling"
xdotool mousemove --window "$WIN" 240 300   # over the card, between its boxes
window_settled
xdotool click --repeat 4 --delay 50 5
wait_for 5 card_shows "Your translation" || fail "the wheel over the card did not scroll down"
xdotool click --repeat 4 --delay 50 4
wait_for 5 card_shows "Your message" || fail "the wheel over the card did not scroll back"
card_lacks "Your translation" || fail "scrolled back, the translation box still shows"
click_at 240 420   # the message box
xdotool type --delay 0 "below the fold"
xdotool key ctrl+Return
expect_status "Translation complete"
wait_for 5 card_shows "en] below the fold" || fail "the new translation was not scrolled into view"
pass "the wheel scrolls the card; a new translation scrolls into view"
close_with_button
wait_app_exit
