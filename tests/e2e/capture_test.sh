#!/usr/bin/env bash
# Region capture with the global hotkeys: a picture on the root window, another program focused,
# Ctrl + Alt + C (the overlay's hint) and a drag, Ctrl + Alt + R on a new picture in the same place,
# cancelling, and a hotkey that another program already holds.
source "$(dirname "$0")/lib.sh"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
CAPTURES="$ROOT/bench/captures"

# The chat pictures go here on the screen; the selection takes them with a small margin.
PICTURE_AT=(700 300)
REGION=(696 297 310 50)
REGION_FILE="$LOCALAPPDATA/GlimtraTranslator/last-region.json"

# Ctrl + Alt + C, then waits for the frozen screen to come up.
start_selection() {
  xdotool key ctrl+alt+c
  wait_for 10 overlay_shown || fail "no selection overlay after Ctrl + Alt + C"
}

# Drags with the left button from (x, y) by (width, height) in screen coordinates.
drag_screen() {
  local x=$1 y=$2 width=$3 height=$4
  xdotool mousemove "$x" "$y" mousedown 1
  sleep 0.1
  xdotool mousemove $((x + width / 2)) $((y + height / 2))
  sleep 0.1
  xdotool mousemove $((x + width)) $((y + height))
  sleep 0.1
  xdotool mouseup 1
}

focus_other_program() {
  xdotool windowactivate --sync "$OTHER"
  [[ $(xdotool getactivewindow) == "$OTHER" ]] || fail "the other program has no focus"
}

copied_translation() {
  click_at "${SCREEN_COPY_AFTER_PREVIEW[@]}"
  expect_status "Copied to clipboard"
  clipboard_text
}

start_fake_service
write_settings
"$BUILD_DIR/glimtra-root-picture" "$CAPTURES/en-chat-scene.png" "${PICTURE_AT[@]}"
start_other_program
start_e2e_app
expect_status "Ready"

# Ctrl + Alt + C while another program has the focus: select, read, translate; the focus stays.
focus_other_program
start_selection
hint=$(python3 "$(dirname "$0")/window_text.py" "$(xwininfo -root | awk '/Window id/ {print $4}')" 16 64)
[[ $hint == *"Drag a rectangle over the text to read"*"Esc cancels"* ]] || fail "the overlay's hint reads '$hint'"
drag_screen "${REGION[@]}"
wait_for 5 overlay_gone || fail "the overlay stayed after the selection"
expect_status "Translation complete" 60
[[ $(xdotool getactivewindow) == "$OTHER" ]] || fail "the capture took the focus"
grep -q '^q=%5BKaya%5D%3A+are+you+coming+to+the+castle+tonight%3F%0A' "$SERVICE_LOG" ||
  fail "sent $(tail -n 1 "$SERVICE_LOG")"
copied=$(copied_translation)
[[ $copied == "[en|tr] [Kaya]: are you coming to the castle tonight?"* ]] || fail "copied '$copied'"
[[ $(cat "$REGION_FILE") == '{"Left":696,"Top":297,"Width":310,"Height":50}' ]] ||
  fail "remembered region: $(cat "$REGION_FILE")"
pass "Ctrl + Alt + C shows how to select; a drag reads and translates the region"

# A new picture in the same place: Ctrl + Alt + R reads it without an overlay.
"$BUILD_DIR/glimtra-root-picture" "$CAPTURES/en-light-serif.png" "${PICTURE_AT[@]}"
focus_other_program
sent_before=$(requests_sent)
xdotool key ctrl+alt+r
expect_status "Translation complete" 60
((  $(requests_sent) == sent_before + 1 )) || fail "Ctrl + Alt + R sent $(( $(requests_sent) - sent_before )) requests"
grep -q '^q=Thanks+for+the+trade' "$SERVICE_LOG" || fail "sent $(tail -n 1 "$SERVICE_LOG")"
copied=$(copied_translation)
[[ $copied == "[en|tr] Thanks for the trade, see you tomorrow!"* ]] || fail "copied '$copied'"
pass "Ctrl + Alt + R reads the same region of the live screen"

# Escape, a right click and a mere click leave everything as it was.
sent_before=$(requests_sent)
region_before=$(cat "$REGION_FILE")
start_selection
xdotool key Escape
wait_for 5 overlay_gone || fail "Escape left the overlay"
expect_status "Screen capture cancelled" 5
start_selection
xdotool mousemove 300 300 click 3
wait_for 5 overlay_gone || fail "a right click left the overlay"
start_selection
drag_screen 400 400 3 3
wait_for 5 overlay_gone || fail "a tiny selection left the overlay"
window_settled
expect_status "Screen capture cancelled" 3
(( $(requests_sent) == sent_before )) || fail "a cancelled capture sent a request"
[[ $(cat "$REGION_FILE") == "$region_before" ]] || fail "a cancelled capture changed the region"
pass "Escape, a right click and a 3 x 3 selection cancel"

# Our own window over the picture never shows in the capture: what lies under it is read.
"$BUILD_DIR/glimtra-root-picture" "$CAPTURES/en-chat-scene.png" "${PICTURE_AT[@]}"
xdotool windowmove --sync "$WIN" 650 150
sent_before=$(requests_sent)
start_selection
drag_screen "${REGION[@]}"
expect_status "Translation complete" 60
# The same text as the first capture: the translation cache answers, so nothing is sent at all.
(( $(requests_sent) == sent_before )) || fail "under our window, sent $(tail -n 1 "$SERVICE_LOG")"
copied=$(copied_translation)
[[ $copied == "[en|tr] [Kaya]: are you coming to the castle tonight?"* ]] || fail "under our window, read '$copied'"
xdotool windowmove --sync "$WIN" 0 0
pass "our window over the region is not in the capture"

# A full-screen game that raises its window above every other, twice a second: the overlay comes
# back on top each time, so that it can be seen while it holds the keyboard and the pointer.
top_window() { xwininfo -root -children | sed -n '/children:/{n;p;q}'; }
overlay_on_top() { top_window | grep -q '"Glimtra capture"'; }
raises() { grep -c raised "$E2E_TMP/raiser.out"; }
"$BUILD_DIR/self-raiser" 500 >"$E2E_TMP/raiser.out" &
RAISER_PID=$!
E2E_PIDS+=("$RAISER_PID")
wait_for 10 grep -q raised "$E2E_TMP/raiser.out" || fail "the self-raising window did not start"
start_selection
shown_at=$(raises)
wait_for 30 bash -c "(( \$(grep -c raised '$E2E_TMP/raiser.out') >= $shown_at + 3 ))" ||
  fail "the window stopped raising itself"
wait_for 10 overlay_on_top || fail "the overlay stays under a window that raises itself: on top $(top_window)"
xdotool key Escape
wait_for 5 overlay_gone || fail "Escape left the overlay over the self-raising window"
kill "$RAISER_PID"
pass "the overlay stays on top of a window that keeps raising itself"

# A second copy of the program (with settings of its own: a start with the same settings hands
# over to the running copy) finds the hotkeys taken and says so; once the first ends, it takes
# them (within its few seconds between tries), the message goes and Ctrl + Alt + C works there.
FIRST_PID=$APP_PID
E2E_PIDS+=("$FIRST_PID")
mkdir -p "$E2E_TMP/other/GlimtraTranslator"
cp "$SETTINGS_FILE" "$E2E_TMP/other/GlimtraTranslator/"
LOCALAPPDATA="$E2E_TMP/other" start_e2e_app
expect_status "Shortcut taken by another program: Ctrl + Alt + C, Ctrl + Alt + R, Ctrl + Alt + F"
SECOND_PID=$APP_PID
SECOND_WIN=$WIN
E2E_PIDS+=("$SECOND_PID")
kill "$FIRST_PID"  # SIGTERM ends it as a desktop session would
wait_for 15 bash -c "! kill -0 $FIRST_PID 2>/dev/null" || fail "the first program did not end"
expect_status "Ready" 10
start_selection
xdotool key Escape
wait_for 5 overlay_gone || fail "Escape left the overlay"
pass "the hotkeys are taken once another program lets them go"

# The grabs end with the program: a new copy has them at once; the old one still pastes.
start_e2e_app
expect_status "Shortcut taken by another program: Ctrl + Alt + C, Ctrl + Alt + R, Ctrl + Alt + F"
offer_clipboard image/png "$CAPTURES/en-chat-scene.png"
xdotool key ctrl+v
expect_status "Translation complete" 60
pass "taken hotkeys are reported and paste keeps working"
close_with_button
wait_app_exit
APP_PID=$SECOND_PID
WIN=$SECOND_WIN
close_with_button
wait_app_exit
start_e2e_app
expect_status "Ready"
close_with_button
wait_app_exit
pass "the grabs end with the program"
