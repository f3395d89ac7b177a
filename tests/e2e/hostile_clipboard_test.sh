#!/usr/bin/env bash
# Hostile clipboard owners: one that never answers, one that trickles its data. While they hold the
# clipboard the window keeps answering the window manager's ping, and after Copy the window knows
# its own clipboard without asking itself; readers that vanish before the answer end nothing.
source "$(dirname "$0")/lib.sh"

# How much longer than an idle window's slowest answer a ping may wait. One clipboard read may
# hold the window about 2 s (after the 300 ms look for a picture that Ctrl + V takes), plus a
# margin; reading our own clipboard asks nobody, so only the margin.
HOSTILE_PING_EXTRA_MS=3000
OWN_PING_EXTRA_MS=1000

OWNER_PID=""
# Starts selection-owner with the given arguments and waits until it owns the clipboard.
hostile_owner() {
  stop_owner
  "$BUILD_DIR/selection-owner" "$@" >"$E2E_TMP/owner.out" &
  OWNER_PID=$!
  E2E_PIDS+=("$OWNER_PID")
  wait_for 5 grep -q owning "$E2E_TMP/owner.out" || fail "selection-owner $* did not take the clipboard"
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

# Prints the longest wait for a ping answer and how many went unanswered, over $1 seconds.
ping_for() {
  "$BUILD_DIR/ping-probe" "$WIN" "$1" >"$E2E_TMP/ping.out" || fail "ping-probe failed"
  sed 's/[a-z_]*=//g' "$E2E_TMP/ping.out"
}

# The slowest answer of the idle window over 2 s, as IDLE_MS: on a loaded machine every answer is
# slower. Measured again before each part of the test.
measure_idle() {
  local _
  read -r IDLE_MS _ < <(ping_for 2)
}

# keeps_answering EXTRA_MS SECONDS COMMAND...: runs the command while pinging the window for
# SECONDS; fails when a ping went unanswered or waited EXTRA_MS longer than four times IDLE_MS.
keeps_answering() {
  local extra=$1 seconds=$2; shift 2
  local idle=$IDLE_MS
  local limit=$((extra + 4 * idle))
  "$BUILD_DIR/ping-probe" "$WIN" "$seconds" >"$E2E_TMP/ping.out" &
  local probe=$!
  sleep 0.3  # the probe's first ping goes out before the command
  "$@"
  wait "$probe" || fail "ping-probe failed"
  local longest unanswered
  read -r longest unanswered < <(sed 's/[a-z_]*=//g' "$E2E_TMP/ping.out")
  echo "  longest wait for a ping answer: $longest ms (idle: $idle ms, limit $limit ms)"
  ((unanswered == 0)) || fail "$unanswered pings went unanswered"
  ((longest <= limit)) || fail "a ping waited $longest ms (idle: $idle ms)"
}

last_query() { tail -n 1 "$SERVICE_LOG"; }
# Whether the last query sent the message $1 (URL-encoded), pasted once or, where the toolkit saw
# a slow frame as a key repeat, more than once.
sent_message() { [[ $(last_query) =~ ^q=($1)+\&langpair=tr%7Cen$ ]]; }

# Ctrl + V as a typist presses it; the window holds key events until a frame takes them. (Held
# down instead, on a busy machine the key repeats after the Ctrl is up, typing a "v".)
paste_key() { xdotool key ctrl+v; }

start_service_and_app
click_at "${EMPTY_TITLE_BAR[@]}"
click_at "${REPLY_MODE[@]}"
click_at "${MESSAGE_BOX[@]}"

# Ctrl + V in the message box while the owner never answers: nothing pasted, the window alive;
# the next Ctrl + V does not wait for that owner again.
# The owner counts as silent for 5 s after the read that it left unanswered: the second paste
# follows the first at once.
measure_idle
hostile_owner silent
keeps_answering $HOSTILE_PING_EXTRA_MS 4 paste_key
keeps_answering $OWN_PING_EXTRA_MS 2 paste_key
offer_text "plain words"
paste_key
xdotool key ctrl+Return
expect_status "Translation complete"
sent_message 'plain\+words' || fail "sent $(last_query)"
pass "Ctrl + V with a silent owner, then text pastes again"

# An owner that sends its text one byte every 1.9 s.
measure_idle
hostile_owner trickle UTF8_STRING 1900
keeps_answering $HOSTILE_PING_EXTRA_MS 6 paste_key
xdotool key ctrl+Return
expect_status "Translation complete"
sent_message 'plain\+words' || fail "a trickled paste changed the message: $(last_query)"
pass "Ctrl + V with a trickling text owner"

# An owner that offers a picture and sends it one byte every 1.9 s: the paste gives up.
measure_idle
hostile_owner trickle image/png 1900
keeps_answering $HOSTILE_PING_EXTRA_MS 6 paste_key
expect_status "held by another party"
pass "Ctrl + V with a trickling picture owner"

# The paste button while the owner never answers.
measure_idle
hostile_owner silent
click_at "${SCREEN_MODE[@]}"
keeps_answering $HOSTILE_PING_EXTRA_MS 5 click_at "${SCREEN_PASTE_BUTTON[@]}"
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
measure_idle
keeps_answering $OWN_PING_EXTRA_MS 3 click_at "${SCREEN_PASTE_BUTTON[@]}"
expect_status "No image on the clipboard"
click_at "${REPLY_MODE[@]}"
click_at "${CLEAR_BUTTON[@]}"
click_at "${MESSAGE_BOX[@]}"
measure_idle
keeps_answering $OWN_PING_EXTRA_MS 3 paste_key
xdotool key ctrl+Return
expect_status "Translation complete"
sent_message '%5Btr%7Cen%5D\+plain\+words' || fail "sent $(last_query)"
[[ $(clipboard_text) == "[tr|en] plain words" ]] || fail "the copied text went away: '$(clipboard_text)'"
pass "our own clipboard: no picture at once, text pastes, others read it"

# Readers that destroy their window before our answer: the answer fails, the program goes on
# serving the text.
for target in UTF8_STRING TARGETS STRING; do
  "$BUILD_DIR/clipboard-requester" vanish "$target" 5 || fail "clipboard-requester $target failed"
done
# The answers to the vanished readers may still be on their way on a loaded machine.
wait_for 15 bash -c '[[ $(timeout 5 xclip -o -selection clipboard 2>/dev/null) == "[tr|en] plain words" ]]' ||
  fail "after vanished readers: '$(clipboard_text)'"
grep -q "X error ignored: BadWindow" "$E2E_TMP/app.err" || fail "no X error was reported: $(cat "$E2E_TMP/app.err")"
pass "readers that vanish before the answer"

# A paste longer than the message box takes: the first 2000 characters go in, and the status
# line says so.
click_at "${REPLY_MODE[@]}"
click_at "${CLEAR_BUTTON[@]}"
click_at "${MESSAGE_BOX[@]}"
offer_text "$(python3 -c 'print("ğa " * 1700, end="")')"
paste_key
expect_status "at most 2000 characters"
before=$(wc -l <"$SERVICE_LOG")
xdotool key ctrl+Return
expect_status "Translation complete"
# 666 times "ğa " and one more "ğa"; the requests split the message at spaces.
python3 - "$SERVICE_LOG" "$before" <<'EOF_PY' || fail "the message sent was not the first 2000 characters"
import sys, urllib.parse
queries = open(sys.argv[1], encoding="utf-8").read().splitlines()[int(sys.argv[2]):]
sent = " ".join(urllib.parse.parse_qs(query)["q"][0] for query in queries)
sys.exit(0 if sent.split() == ["ğa"] * 667 else 1)
EOF_PY
pass "a paste beyond the message's limit is cut, and the user is told"

# Malformed UTF-8 and a NUL in pasted text: the bad bytes replaced, the NUL a space between the
# words around it.
click_at "${CLEAR_BUTTON[@]}"
click_at "${MESSAGE_BOX[@]}"
printf 'bad\xff\xfe one\0two' >"$E2E_TMP/raw.txt"
offer_clipboard UTF8_STRING "$E2E_TMP/raw.txt"
paste_key
xdotool key ctrl+Return
expect_status "Translation complete"
sent_message 'bad%EF%BF%BD%EF%BF%BD\+one\+two' || fail "sent $(last_query)"
pass "malformed UTF-8 and a NUL in a paste"

# A picture of 16384 x 16384 in 16-bit RGBA: 2.4 MB of PNG, 2 GiB decoded. The window keeps
# answering while it is decoded.
python3 "$(dirname "$0")/write_png.py" --rgba16 "$E2E_TMP/huge.png" 16384
click_at "${SCREEN_MODE[@]}"
offer_clipboard image/png "$E2E_TMP/huge.png"
measure_idle
keeps_answering $OWN_PING_EXTRA_MS 8 paste_key
expect_status "too large" 60  # some 4 s of decoding on an idle machine, far more on a busy one
pass "a huge picture is decoded while the window keeps answering"

close_with_button
wait_app_exit
