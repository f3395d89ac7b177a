#!/usr/bin/env bash
# Region capture by hotkey, measured on the real window in a private 1920 x 1080 X server:
#  - Ctrl + Alt + C to the frozen, dimmed screen on display;
#  - releasing the button at the end of a drag to the frame that shows the preview;
#  - Ctrl + Alt + R to the recognized text, beside Ctrl + V of the same region as a PNG;
#  - idle CPU of the program after a capture (the hotkeys wait in poll(), nothing polls).
#   bench/capture_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build}" && pwd)
RUNS=${2:-7}
cmake --build "$BUILD" --target glimtra-e2e fake-service window-latency glimtra-root-picture >/dev/null
[[ -n ${DISPLAY:-} ]] || GLIMTRA_SCREEN_SIZE=1920x1080 exec scripts/with-display.sh "$0" "$@"
export BUILD_DIR=$BUILD
source tests/e2e/lib.sh

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
largest() { sort -n | tail -n 1; }
latency() { "$BUILD/window-latency" "$@"; }
ROOT_WINDOW=$(xwininfo -root | awk '/Window id:/ {print $4}')
PICTURES=(bench/captures/en-chat-scene.png bench/captures/en-light-serif.png)
REGION=(1200 500 306 48)   # holds either picture
overlay_shown() { xwininfo -root -children | grep -q '"Glimtra capture"'; }

# The region of the screen as a PNG, the way a screenshot tool would hand it over.
region_png() {
  xwd -silent -root >"$E2E_TMP/root.xwd"
  python3 - "$E2E_TMP/root.xwd" "$1" "${REGION[@]}" <<'PY'
import struct, sys
sys.path.insert(0, "tests/e2e")
from write_png import write_rgb_png
dump, out, x0, y0, w, h = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:])
data = open(dump, "rb").read()
f = struct.unpack(">25I", data[:100])
header, order, step, line, colours = f[0], f[7], f[11] // 8, f[12], f[19]  # 3 or 4 bytes a pixel
pixels = data[header + colours * 12:]
rgb = b""
for y in range(y0, y0 + h):
    row = pixels[y * line + x0 * step:y * line + (x0 + w) * step]
    rgb += b"".join(bytes((row[i + 2], row[i + 1], row[i])) if order == 0 else bytes(row[i + step - 3:i + step])
                    for i in range(0, len(row), step))
write_rgb_png(out, w, h, rgb)
PY
}
# Until the job that just started has its translation (a capture during a job is ignored).
settle() { expect_status "Translation complete" 60; sleep 0.3; }

start_fake_service
write_settings
"$BUILD/glimtra-root-picture" "${PICTURES[0]}" "${REGION[0]}" "${REGION[1]}"
start_e2e_app

# Hotkey to the dimmed screen: watch a patch of plain background far from the window.
: >"$E2E_TMP/overlay"
for _ in $(seq "$RUNS"); do
  latency "$ROOT_WINDOW" ctrl+alt+c 1600 900 40 40 >>"$E2E_TMP/overlay"
  sleep 0.2
  xdotool key Escape
  sleep 0.4
done
printf 'Ctrl + Alt + C to the overlay on a 1920x1080 screen (%d runs): median %.1f ms, slowest %.1f ms\n' \
  "$RUNS" "$(median <"$E2E_TMP/overlay")" "$(largest <"$E2E_TMP/overlay")"

# Button release to the preview: the pictures alternate, so each preview differs from the last.
: >"$E2E_TMP/release"
for run in $(seq "$RUNS"); do
  "$BUILD/glimtra-root-picture" "${PICTURES[run % 2]}" "${REGION[0]}" "${REGION[1]}"
  xdotool key ctrl+alt+c
  wait_for 5 overlay_shown
  xdotool mousemove "${REGION[0]}" "${REGION[1]}" mousedown 1
  xdotool mousemove $((REGION[0] + REGION[2])) $((REGION[1] + REGION[3]))
  sleep 0.3
  latency "$WIN" button1-up 40 295 440 70 >>"$E2E_TMP/release"
  settle
done
printf 'button release to the preview on screen (%d runs): median %.1f ms, slowest %.1f ms (2 frames at 60 Hz = 33.3 ms)\n' \
  "$RUNS" "$(median <"$E2E_TMP/release")" "$(largest <"$E2E_TMP/release")"

# Ctrl + Alt + R against Ctrl + V of the same region, to the recognized text reaching the service
# stand-in (the reply is on screen one request later, the same for both).
to_query() {
  python3 - "$SERVICE_LOG" "$1" <<'PY'
import os, subprocess, sys, time
log, keys = sys.argv[1], sys.argv[2]
size = os.path.getsize(log)
start = time.monotonic()
subprocess.run(["xdotool", "key", keys], check=True)
while os.path.getsize(log) == size:
    if time.monotonic() - start > 60: sys.exit("no query within 60 s")
    time.sleep(0.002)
print(f"{(time.monotonic() - start) * 1000:.1f}")
PY
}
for picture in 0 1; do
  "$BUILD/glimtra-root-picture" "${PICTURES[picture]}" "${REGION[0]}" "${REGION[1]}"
  region_png "$E2E_TMP/region$picture.png"
done
: >"$E2E_TMP/again"; : >"$E2E_TMP/paste"
for run in $(seq "$RUNS"); do
  picture=$((run % 2))
  "$BUILD/glimtra-root-picture" "${PICTURES[picture]}" "${REGION[0]}" "${REGION[1]}"
  to_query ctrl+alt+r >>"$E2E_TMP/again"
  settle
  offer_clipboard image/png "$E2E_TMP/region$((1 - picture)).png"
  xdotool windowactivate --sync "$WIN"   # Ctrl + V, unlike the hotkeys, goes to the focused window
  to_query ctrl+v >>"$E2E_TMP/paste"
  settle
done
printf 'to the recognized text at the service (%d runs each): Ctrl + Alt + R median %.1f ms; Ctrl + V of the same region median %.1f ms\n' \
  "$RUNS" "$(median <"$E2E_TMP/again")" "$(median <"$E2E_TMP/paste")"

# Idle: CPU time of the program over 5 s with nothing happening.
before=$(awk '{print $14 + $15}' "/proc/$APP_PID/stat")
sleep 5
after=$(awk '{print $14 + $15}' "/proc/$APP_PID/stat")
printf 'idle after captures: %d clock ticks of CPU in 5 s\n' $((after - before))
close_with_button
wait_app_exit
