#!/usr/bin/env bash
# Following the chat: a chat box on the root window gains lines one by one and then scrolls; read
# once with Ctrl + Alt + R and then followed with Ctrl + Alt + F, the stand-in service receives each
# new line exactly once and the log shows them in order, none twice; our window moved over the box
# pauses following; Ctrl + Alt + F again stops. A chat whose long line wraps sends that line as
# one message, in one request, and shows it as one entry.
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

# The first line, read once just before following starts.
xdotool key ctrl+alt+r
wait_for 30 sent_at_least_once "${LINES[0]}" || fail "the capture sent nothing: $(cat "$SERVICE_LOG")"
expect_status "Translation complete"

xdotool key ctrl+alt+f
expect_status "Following the chat"
for ((n = 2; n <= ${#LINES[@]}; n++)); do
  chat_holds "$n"
  wait_for 30 sent_at_least_once "${LINES[n - 1]}" || fail "line $n was not sent: $(cat "$SERVICE_LOG")"
  if ((n == 2)); then
    # The line read before following shows once in the log: its translation and its original.
    log_text=$(window_band 480 -80)
    castles=$(grep -o "castle" <<<"$log_text" | wc -l)
    ((castles >= 1 && castles <= 2)) || fail "the first line shows $castles times: $log_text"
  fi
done
sleep 1  # a late reading would send a line twice
for ((n = 1; n <= ${#LINES[@]}; n++)); do
  (($(requests_with "${LINES[n - 1]}") == 1)) || fail "line $n sent $(requests_with "${LINES[n - 1]}") times: $(cat "$SERVICE_LOG")"
done
(($(requests_sent) == ${#LINES[@]})) || fail "$(requests_sent) requests for ${#LINES[@]} lines: $(cat "$SERVICE_LOG")"
expect_status "Following the chat"
pass "each new line of the followed chat is sent once, also the line read just before following"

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

# A chat whose long line wraps: one request, the line in it whole, and one entry in the log.
# The picture is as large as the followed box.
"$BUILD_DIR/glimtra-root-picture" "$(dirname "$0")/pictures/wrapped-chat.png" "${BOX_AT[@]}"
before=$(requests_sent)
xdotool key ctrl+alt+f
expect_status "Following the chat"
wait_for 30 bash -c "(( \$(wc -l <'$SERVICE_LOG') > $before ))" || fail "the wrapped chat sent nothing"
sleep 1  # a late reading would send a part again
(($(requests_sent) == before + 1)) || fail "the wrapped chat took $(($(requests_sent) - before)) requests: $(tail -n 3 "$SERVICE_LOG")"
query=$(last_query)
[[ $query == *"worth much at the market, or should we keep it?"* ]] || fail "the wrapped line was not sent whole: $query"
(($(wc -l <<<"$query") == 3)) || fail "three messages were not three lines: $query"
log_text=$(window_band 480 -80)
[[ $log_text == *"at the market"* ]] || fail "the wrapped line is not one entry in the log: $log_text"
pass "a wrapped chat line is one request and one log entry"
xdotool key ctrl+alt+f
expect_status "Stopped following the chat"

close_with_button
wait_app_exit
