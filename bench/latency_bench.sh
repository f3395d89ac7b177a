#!/usr/bin/env bash
# What a user waits for, measured on the real window (Release build, private X server):
#  - reply: key press (Ctrl + Enter) to the first frame that reacts, and to the frame that shows
#    the translation, against an instant local stand-in of the service; beside it the same
#    request made by the curl command;
#  - paste: key press (Ctrl + V) with a 3840 x 2160 PNG on the clipboard to the frame that shows
#    the preview, beside decoding that PNG alone;
#  - the spinner keeps turning while Tesseract reads a picture.
#   bench/latency_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build}" && pwd)
RUNS=${2:-9}
cmake -S . -B "$BUILD" -DGLIMTRA_TESTS=ON -DGLIMTRA_TOOLS=ON >/dev/null
cmake --build "$BUILD" --target glimtra-e2e fake-service window-latency bench_paste_decode glimtra-render-text >/dev/null
[[ -n ${DISPLAY:-} ]] || exec scripts/with-display.sh "$0" "$@"
export BUILD_DIR=$BUILD
source tests/e2e/lib.sh

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
latency() { "$BUILD/window-latency" "$WIN" "$@"; }

start_service_and_app
click_at "${REPLY_MODE[@]}"
click_at "${MESSAGE_BOX[@]}"
xdotool type "hello"

: >"$E2E_TMP/first"; : >"$E2E_TMP/answer"; : >"$E2E_TMP/curl"
for _ in $(seq "$RUNS"); do
  xdotool type " x"; sleep 0.3        # an edit empties the translation box
  latency ctrl+Return 14 835 480 40 >>"$E2E_TMP/first"   # the status line says "Translating"
  sleep 0.5
  xdotool type " y"; sleep 0.3
  latency ctrl+Return 40 625 440 120 >>"$E2E_TMP/answer" # the translation box fills
  sleep 0.3
  curl -s -o /dev/null -w '%{time_total}\n' --cacert "$SERVICE_CA" \
    "$SERVICE_ENDPOINT?q=hello+x&langpair=tr%7Cen" | awk '{print $1 * 1000}' >>"$E2E_TMP/curl"
done
printf 'reply (median of %d): first frame after the key %.1f ms; translation on screen %.1f ms; curl request alone %.1f ms\n' \
  "$RUNS" "$(median <"$E2E_TMP/first")" "$(median <"$E2E_TMP/answer")" "$(median <"$E2E_TMP/curl")"

# Paste of a 4K screenshot.
"$BUILD/bench_paste_decode" "$E2E_TMP/4k.png" | sed 's/^/decode alone: /'
click_at "${SCREEN_MODE[@]}"
: >"$E2E_TMP/paste"
for _ in $(seq 3); do
  offer_clipboard image/png "$E2E_TMP/4k.png"
  click_at "${EMPTY_TITLE_BAR[@]}"
  latency ctrl+v 40 295 440 70 >>"$E2E_TMP/paste"   # the paste area shows the preview
  wait_for 120 bash -c "! python3 tests/e2e/window_text.py $WIN -80 -1 | grep -qi reading"
  # Back to the empty paste area for the next run: a fresh window.
  close_with_button; wait_app_exit
  start_e2e_app
done
printf 'paste 3840x2160 PNG: key press to the frame with the preview, median of 3: %.1f ms (3 frames at 60 Hz = 50 ms)\n' \
  "$(median <"$E2E_TMP/paste")"

# The spinner while Tesseract reads a long chat: 60 lines of 40 words, 1575 x 854 pixels, which
# takes it several seconds. (A picture without text would not do: it is answered at once.)
python3 -c "
import random
random.seed(1)
words = 'the castle tonight trade see you tomorrow guild raid boss loot healer tank where are coming ready'.split()
print('\n'.join(' '.join(random.choice(words) for _ in range(40)) for _ in range(60)))" >"$E2E_TMP/long.txt"
"$BUILD/glimtra-render-text" "$E2E_TMP/long.png" /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 14 1e1e28 \
  "$E2E_TMP/long.txt"
offer_clipboard image/png "$E2E_TMP/long.png"
click_at "${EMPTY_TITLE_BAR[@]}"
xdotool key ctrl+v
sleep 0.5
changes=$(latency x 14 845 30 30 --frames-ms 1000)
printf "spinner while Tesseract works: %s frames drawn in 1 s\\n" "$changes"
close_with_button
wait_app_exit
