#!/usr/bin/env bash
# Following the chat, measured on the real window (Release build, private X server, the service
# stand-in answering at once):
#  - CPU of the program following a 700 x 250 region whose content does not change, over 30 s;
#  - a new chat line appearing to its translation shown in the log (median);
#  - a chat that scrolls 20 lines, one every 2 s: lines translated, requests at the stand-in, lines
#    sent twice or never, and the requests that the translation cache saved (repeated lines).
#   bench/follow_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build}" && pwd)
RUNS=${2:-9}
cmake -S . -B "$BUILD" -DGLIMTRA_TESTS=ON -DGLIMTRA_TOOLS=ON >/dev/null
cmake --build "$BUILD" --target glimtra-e2e fake-service window-latency glimtra-render-text glimtra-root-picture >/dev/null
[[ -n ${DISPLAY:-} ]] || exec scripts/with-display.sh "$0" "$@"
export BUILD_DIR=$BUILD
source tests/e2e/lib.sh

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ticks() { awk '{print $14 + $15}' "/proc/$APP_PID/stat"; }
encoded() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote_plus(sys.argv[1]))' "$1"; }
# Lines as the stand-in received them, one a line (a batch is split at its line breaks).
received_lines() {
  python3 -c '
import sys, urllib.parse
for line in open(sys.argv[1]):
    for q in urllib.parse.parse_qs(line.rstrip("\n")).get("q", []):
        print(q)' "$SERVICE_LOG"
}

# A chat of 60 lines; every seventh says the same thing again, as chats do.
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
names=(Kaya Mira Tarik Ilya Emre)
sayings=("are you coming to the castle tonight?" "yes, wait for me at the gate" "the bridge is full of wolves again"
  "bring some potions, we will need them" "we only have three left, sorry" "meet at the market after the raid"
  "who is leading the group this time?" "Tarik knows the way through the hills" "my shield broke in the last fight"
  "does anyone sell arrows near the harbour?" "the dragon sleeps until midnight" "follow the river to the old tower"
  "lanterns are cheaper in the village" "the cellar door is locked from inside" "I found a map in the garden"
  "the mountain pass is closed by snow" "let us rest at the inn first" "the guild pays double for wolf pelts"
  "the forest path is faster on horseback" "who took the last healing flask?" "the king wants us at dawn"
  "my horse is still at the stable" "there is a chest behind the waterfall" "the blacksmith repairs shields for gold"
  "the ferry leaves every hour" "our camp is north of the lake" "bring a torch, the caves are dark"
  "the merchant lied about the price" "watch out for archers on the wall" "the festival starts tomorrow"
  "the tower key is with the guard" "nobody has seen the wizard today" "the boat needs new sails")
{
  for i in $(seq 0 59); do
    if ((i % 7 == 6)); then
      printf '{ffcc44}[Kaya]{e8e8e8}: ok, see you there\n'
    else
      printf '{66ccff}[%s]{e8e8e8}: %s\n' "${names[i % 5]}" "${sayings[i % ${#sayings[@]}]}"
    fi
  done
} >"$E2E_TMP/chat.txt"
"$BUILD/glimtra-render-text" "$E2E_TMP/chat.png" "$FONT" 18 1b1d22 "$E2E_TMP/chat.txt"
mapfile -t LINES <"$E2E_TMP/chat.txt"  # the renderer wrote the plain text over the markup

# The box: 250 pixels high (twelve 18-pixel lines and margins), 700 wide.
LINE=18 MARGIN=9 SHOWN=12 BOX=250 BOX_AT=(640 300)
chat_holds() {
  local count=$1 first=$(($1 > SHOWN ? $1 - SHOWN : 0))
  local rows=$(((count - first) * LINE))
  "$BUILD/glimtra-root-picture" "$E2E_TMP/chat.png" "${BOX_AT[@]}" $((MARGIN + first * LINE)) $rows $BOX $((BOX - MARGIN - rows))
}

start_fake_service
write_settings
mkdir -p "$LOCALAPPDATA/GlimtraTranslator"
echo "{\"Left\":${BOX_AT[0]},\"Top\":${BOX_AT[1]},\"Width\":700,\"Height\":$BOX}" >"$LOCALAPPDATA/GlimtraTranslator/last-region.json"
chat_holds 8
start_e2e_app
xdotool key ctrl+alt+f
wait_for 30 bash -c "(( \$(wc -l <'$SERVICE_LOG') >= 1 ))" || fail "the first reading sent nothing"
sleep 2

# 1. CPU over 30 s while nothing changes.
sent=$(requests_sent)
before=$(ticks)
sleep 30
after=$(ticks)
(($(requests_sent) == sent)) || fail "an unchanged region sent requests"
printf 'following an unchanged 700 x 250 region: %.2f%% of one core over 30 s (%d ticks)\n' \
  "$(echo "($after - $before) / 30" | bc -l)" $((after - before))

# 2. A new line to its translation in the log: the log's rows change.
: >"$E2E_TMP/shown"
before=$(ticks)
for n in $(seq 9 $((8 + RUNS))); do
  chat_holds "$n"
  "$BUILD/window-latency" "$WIN" none 40 560 440 140 --timeout-ms 10000 >>"$E2E_TMP/shown"
  sleep 1
done
after=$(ticks)
printf 'new line to its translation shown (median of %d): %.0f ms (slowest %.0f ms); CPU of the program per new line %.0f ms\n' \
  "$RUNS" "$(median <"$E2E_TMP/shown")" "$(sort -n "$E2E_TMP/shown" | tail -n 1)" \
  "$(echo "($after - $before) * 1000 / $(getconf CLK_TCK) / $RUNS" | bc -l)"
printf 'load average while measuring: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"

# 3. Twenty lines, one every 2 s.
start=$((8 + RUNS))
: >"$SERVICE_LOG"
for n in $(seq $((start + 1)) $((start + 20))); do
  chat_holds "$n"
  sleep 2
done
sleep 2
received_lines >"$E2E_TMP/received"
printf '%s\n' "${LINES[@]:0:$start}" >"$E2E_TMP/before"
printf '%s\n' "${LINES[@]:$start:20}" >"$E2E_TMP/scrolled"
# Recognition may read a letter differently: a received line counts for the chat line it is
# closest to (at least 85 % alike).
python3 - "$E2E_TMP/before" "$E2E_TMP/scrolled" "$E2E_TMP/received" "$(requests_sent)" <<'PY'
import difflib, sys
before, scrolled, received = ([l.rstrip("\n") for l in open(p)] for p in sys.argv[1:4])
def alike(a, b): return difflib.SequenceMatcher(None, a, b).ratio() >= 0.85
counts = [sum(alike(r, line) for r in received) for line in scrolled]
known = [line in before + scrolled[:i] for i, line in enumerate(scrolled)]  # the cache knows exact texts
fresh = [c for c, k in zip(counts, known) if not k]
print(f"chat scrolling 20 lines, one every 2 s: {sys.argv[4]} requests carrying {len(received)} lines; "
      f"of the {len(fresh)} lines not said before: once {fresh.count(1)}, twice or more "
      f"{sum(c > 1 for c in fresh)}, never {fresh.count(0)}; {sum(known)} lines said before were "
      f"answered from the cache ({sum(c for c, k in zip(counts, known) if k)} of them sent)")
PY
close_with_button
wait_app_exit
