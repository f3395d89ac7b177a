#!/usr/bin/env bash
# What Ctrl + V takes from the clipboard: text for the message box when a program offers text and a
# picture together, the picture everywhere else, and pictures as screenshot tools and browsers
# offer them (JPEG). At exit, our text goes to the desktop's clipboard manager, and one that never
# answers does not hold the exit.
source "$(dirname "$0")/lib.sh"
CAPTURES="$(dirname "$0")/../../bench/captures"

# Starts selection-owner with the given arguments and waits until it owns its selection.
start_owner() {
  "$BUILD_DIR/selection-owner" "$@" >"$E2E_TMP/owner.out" &
  E2E_PIDS+=($!)
  OWNER_PID=$!
  wait_for 5 grep -q owning "$E2E_TMP/owner.out" || fail "selection-owner $* did not start"
}

start_service_and_app
click_at "${REPLY_MODE[@]}"
click_at "${MESSAGE_BOX[@]}"
start_owner offer "see you at the gate" "$CAPTURES/en-chat-scene.png" image/png
sent_before=$(requests_sent)
xdotool key ctrl+v
xdotool key ctrl+Return
expect_status "Translation complete"
[[ $(last_query) == "see you at the gate" ]] || fail "the message box got '$(last_query)'"
(( $(requests_sent) == sent_before + 1 )) || fail "Ctrl + V in the message box sent a picture too"
pass "Ctrl + V in the message box pastes the text offered with a picture"

# Anywhere else the picture of the same offer is taken.
click_at "${SCREEN_MODE[@]}"
xdotool key ctrl+v
expect_status "Translation complete" 60
grep -q '^q=%5BKaya%5D%3A+are+you+coming' "$SERVICE_LOG" || fail "sent $(tail -n 1 "$SERVICE_LOG")"
pass "Ctrl + V outside the message box takes the picture"

kill "$OWNER_PID"
offer_clipboard image/jpeg "$CAPTURES/en-jpeg-1.jpg"
xdotool key ctrl+v
expect_status "Translation complete" 60
tail -n 1 "$SERVICE_LOG" | grep -q 'are+you+coming+to+the+castle' || fail "sent $(tail -n 1 "$SERVICE_LOG")"
pass "a JPEG on the clipboard is read"

# Translates a message and copies the translation.
copy_translation_of() {
  click_at "${REPLY_MODE[@]}"
  click_at "${MESSAGE_BOX[@]}"
  xdotool key ctrl+a BackSpace
  xdotool type "$1"
  xdotool key ctrl+Return
  expect_status "Translation complete"
  click_at "${REPLY_COPY[@]}"
  expect_status "Copied"
}

# Clicks the close button; TOOK becomes how many milliseconds the program took to end.
close_and_time() {
  local X Y W H started
  read -r X Y W H < <(window_geometry)
  xdotool mousemove --window "$WIN" $((W - 34)) 36
  window_settled
  started=$(date +%s%N)
  xdotool click 1
  wait_for 15 bash -c "! kill -0 $APP_PID 2>/dev/null" || fail "the program did not end"
  TOOK=$(( ($(date +%s%N) - started) / 1000000 ))
  wait_app_exit
}

kill "$XCLIP_PID"
start_owner manager
copy_translation_of "see you"
close_and_time
ANSWERED_EXIT_MS=$TOOK
wait_for 5 grep -q saved "$E2E_TMP/owner.out" || fail "the clipboard manager was never asked"
[[ $(clipboard_text) == "[tr|en] see you" ]] || fail "after the exit the clipboard holds '$(clipboard_text)'"
pass "a copied translation outlives the program through the clipboard manager"

kill "$OWNER_PID"
start_owner silent-manager
start_e2e_app
copy_translation_of "one more"
close_and_time
# The exit waits half a second for a manager's answer at most; compared with the exit above, where
# the manager answered, on a machine as busy as it is now, with room for the load to change.
limit=$((2 * ANSWERED_EXIT_MS + 1000))
((TOOK < limit)) || fail "a silent clipboard manager held the exit for $TOOK ms (an answered one: $ANSWERED_EXIT_MS ms)"
pass "a clipboard manager that never answers holds the exit for $TOOK ms (an answered one: $ANSWERED_EXIT_MS ms)"
