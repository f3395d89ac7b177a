#!/usr/bin/env bash
# Hostile clipboard owners: one that never answers, one that trickles its data. While they hold the
# clipboard the window keeps answering the window manager's ping, and after Copy the window knows
# its own clipboard without asking itself.
source "$(dirname "$0")/lib.sh"

# One clipboard read may hold the window about 2 s (after the 300 ms look for a picture that
# Ctrl + V takes); the rest is room for a loaded machine.
HOSTILE_PING_LIMIT_MS=3500
# Reading our own clipboard asks nobody: the window answers as it does when idle.
OWN_PING_LIMIT_MS=1000

OWNER_PID=""
# Starts clipboard-owner with the given arguments and waits until it owns the clipboard.
hostile_owner() {
  stop_owner
  "$BUILD_DIR/clipboard-owner" "$@" >"$E2E_TMP/owner.out" &
  OWNER_PID=$!
  E2E_PIDS+=("$OWNER_PID")
  wait_for 5 grep -q owning "$E2E_TMP/owner.out" || fail "clipboard-owner $* did not take the clipboard"
}
stop_owner() {
  [[ -n $OWNER_PID ]] && kill "$OWNER_PID" 2>/dev/null || true
  OWNER_PID=""
}

XCLIP_PID=""
offer_text() {
  stop_owner
  [[ -n $XCLIP_PID ]] && kill "$XCLIP_PID" 2>/dev/null || true
  printf '%s' "$1" | xclip -quiet -selection clipboard -t UTF8_STRING -i >/dev/null 2>&1 &
  XCLIP_PID=$!
  E2E_PIDS+=("$XCLIP_PID")
  wait_for 5 bash -c "[[ \$(timeout 2 xclip -o -selection clipboard 2>/dev/null) == '$1' ]]" ||
    fail "the clipboard does not offer '$1'"
}

# keeps_answering LIMIT_MS SECONDS COMMAND...: runs the command while pinging the window for
# SECONDS; fails when a ping went unanswered or waited longer than LIMIT_MS.
keeps_answering() {
  local limit=$1 seconds=$2; shift 2
  "$BUILD_DIR/ping-probe" "$WIN" "$seconds" >"$E2E_TMP/ping.out" &
  local probe=$!
  sleep 0.3
  "$@"
  wait "$probe" || fail "ping-probe failed"
  local longest unanswered
  read -r longest unanswered < <(sed 's/[a-z_]*=//g' "$E2E_TMP/ping.out")
  echo "  longest wait for a ping answer: $longest ms"
  ((unanswered == 0)) || fail "$unanswered pings went unanswered"
  ((longest <= limit)) || fail "a ping waited $longest ms"
}

last_query() { tail -n 1 "$SERVICE_LOG"; }
# Whether the last query sent the message $1 (URL-encoded), pasted once or, where the toolkit saw
# a slow frame as a key repeat, more than once.
sent_message() { [[ $(last_query) =~ ^q=($1)+\&langpair=tr%7Cen$ ]]; }

# Ctrl + V held long enough for a frame to see it down: the toolkit reads key states per frame.
paste_key() {
  xdotool keydown ctrl+v
  sleep 0.2
  xdotool keyup ctrl+v
}

start_service_and_app
click_at "${EMPTY_TITLE_BAR[@]}"
click_at "${REPLY_MODE[@]}"
click_at "${MESSAGE_BOX[@]}"

# Ctrl + V in the message box while the owner never answers: nothing pasted, the window alive.
hostile_owner silent
keeps_answering $HOSTILE_PING_LIMIT_MS 6 paste_key
offer_text "plain words"
paste_key
xdotool key ctrl+Return
expect_status "Translation complete"
sent_message 'plain\+words' || fail "sent $(last_query)"
pass "Ctrl + V with a silent owner, then text pastes again"

# An owner that sends its text one byte every 1.9 s.
hostile_owner trickle UTF8_STRING 1900
keeps_answering $HOSTILE_PING_LIMIT_MS 6 paste_key
xdotool key ctrl+Return
expect_status "Translation complete"
sent_message 'plain\+words' || fail "a trickled paste changed the message: $(last_query)"
pass "Ctrl + V with a trickling text owner"

# An owner that offers a picture and sends it one byte every 1.9 s: the paste gives up.
hostile_owner trickle image/png 1900
keeps_answering $HOSTILE_PING_LIMIT_MS 6 paste_key
expect_status "held by another party"
pass "Ctrl + V with a trickling picture owner"

# The paste button while the owner never answers.
hostile_owner silent
click_at "${SCREEN_MODE[@]}"
keeps_answering $HOSTILE_PING_LIMIT_MS 5 click_at "${SCREEN_PASTE_BUTTON[@]}"
expect_status "held by another party"
pass "the paste button with a silent owner"

# After Copy the window owns the clipboard: other programs get the text, the paste button says
# at once that there is no picture, and Ctrl + V pastes the text without asking ourselves.
stop_owner
click_at "${REPLY_MODE[@]}"
xdotool key ctrl+Return
expect_status "Translation complete"
click_at "${REPLY_COPY[@]}"
expect_status "Copied to clipboard"
[[ $(clipboard_text) == "[tr|en] plain words" ]] || fail "other programs read '$(clipboard_text)'"
click_at "${SCREEN_MODE[@]}"
keeps_answering $OWN_PING_LIMIT_MS 3 click_at "${SCREEN_PASTE_BUTTON[@]}"
expect_status "No image on the clipboard"
click_at "${REPLY_MODE[@]}"
click_at "${CLEAR_BUTTON[@]}"
click_at "${MESSAGE_BOX[@]}"
keeps_answering $OWN_PING_LIMIT_MS 3 paste_key
xdotool key ctrl+Return
expect_status "Translation complete"
sent_message '%5Btr%7Cen%5D\+plain\+words' || fail "sent $(last_query)"
[[ $(clipboard_text) == "[tr|en] plain words" ]] || fail "the copied text went away: '$(clipboard_text)'"
pass "our own clipboard: no picture at once, text pastes, others read it"

close_with_button
wait_app_exit
