#!/usr/bin/env bash
# Following the chat: a chat box on the root window gains lines one by one and then scrolls; with
# Ctrl + Alt + F on, the stand-in service receives each new line exactly once and the log shows
# them in order; our window moved over the box pauses following; Ctrl + Alt + F again stops.
source "$(dirname "$0")/lib.sh"
CHAT="$(dirname "$0")/pictures/follow-chat.png"
mapfile -t LINES <"$(dirname "$0")/pictures/follow-chat.txt"

# The picture's lines are 18 pixels apart after a 9-pixel margin; the box shows four of them.
LINE=18 MARGIN=9 SHOWN=4
BOX=$((SHOWN * LINE + 2 * MARGIN))
BOX_AT=(700 300)
REGION_FILE="$LOCALAPPDATA/GlimtraTranslator/last-region.json"

# The box as it looks once the chat holds its first $1 lines, the newest at the bottom.
chat_holds() {
  local count=$1 first=$(($1 > SHOWN ? $1 - SHOWN : 0))
  local rows=$(((count - first) * LINE))
  "$BUILD_DIR/glimtra-root-picture" "$CHAT" "${BOX_AT[@]}" $((MARGIN + first * LINE)) $rows $BOX $((BOX - MARGIN - rows))
}

# How many requests carried the given line (form-encoded as the service receives it).
requests_with() {
  local encoded
  encoded=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote_plus(sys.argv[1]))' "$1")
  grep -cF -- "$encoded" "$SERVICE_LOG" || true
}

sent_at_least_once() { (($(requests_with "$1") >= 1)); }

start_fake_service
write_settings
mkdir -p "$(dirname "$REGION_FILE")"
echo "{\"Left\":${BOX_AT[0]},\"Top\":${BOX_AT[1]},\"Width\":391,\"Height\":$BOX}" >"$REGION_FILE"
chat_holds 1
start_e2e_app
expect_status "Ready"

xdotool key ctrl+alt+f
expect_status "Following the chat"
for ((n = 1; n <= ${#LINES[@]}; n++)); do
  ((n == 1)) || chat_holds "$n"
  wait_for 30 sent_at_least_once "${LINES[n - 1]}" || fail "line $n was not sent: $(cat "$SERVICE_LOG")"
done
sleep 1  # a late reading would send a line twice
for ((n = 1; n <= ${#LINES[@]}; n++)); do
  (($(requests_with "${LINES[n - 1]}") == 1)) || fail "line $n sent $(requests_with "${LINES[n - 1]}") times: $(cat "$SERVICE_LOG")"
done
(($(requests_sent) == ${#LINES[@]})) || fail "$(requests_sent) requests for ${#LINES[@]} lines: $(cat "$SERVICE_LOG")"
expect_status "Following the chat"
pass "each new line of the followed chat is sent once"

# The log's last entries, oldest first: the translations of the last lines, in order.
log_text=$(window_band 480 -80)
before_newest=${log_text%%through the hills*}
[[ $before_newest != "$log_text" && $before_newest == *"group this time"* ]] || fail "the log shows: $log_text"
grep -q "en|tr" <<<"$log_text" || fail "no translation in the log: $log_text"
pass "the log shows the conversation in order, newest at the bottom"

# Our window over the box pauses following; moved away, it goes on.
xdotool windowmove --sync "$WIN" 600 100
expect_status "Following paused"
xdotool windowmove --sync "$WIN" 0 0
expect_status "Following the chat"
(($(requests_sent) == ${#LINES[@]})) || fail "our window over the box sent a request: $(tail -n 1 "$SERVICE_LOG")"
pass "our window over the region pauses following"

xdotool key ctrl+alt+f
expect_status "Stopped following the chat"
chat_holds 3
sleep 1.5
(($(requests_sent) == ${#LINES[@]})) || fail "a change after stopping sent a request"
pass "Ctrl + Alt + F again stops following"

close_with_button
wait_app_exit
