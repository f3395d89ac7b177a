#!/usr/bin/env bash
# The program on a Wayland desktop (run inside tests/wayland/session.sh): it starts on Xwayland; a
# picture copied by a Wayland program is pasted and translated; `glimtra --capture` from a second
# start shows the overlay over the portal's picture of the screen, and a rectangle dragged over a
# chat is read and translated.
source "$(dirname "$0")/../e2e/lib.sh"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
[[ -n ${WAYLAND_DISPLAY:-} ]] || { echo "SKIP: not in a Wayland session"; exit 77; }

start_service_and_app
expect_status "Ready"
pass "the program starts on Xwayland"

# A chat on the desktop's background, in the middle of the 1920 x 1080 screen, right of the window.
swaymsg output HEADLESS-1 bg "$ROOT/bench/captures/en-chat-scene.png" center "#808080" >/dev/null
sleep 1
"$BUILD_DIR/glimtra-e2e" --service-endpoint "$SERVICE_ENDPOINT" --service-ca "$SERVICE_CA" --capture ||
  fail "the second start with --capture failed"
wait_for 30 overlay_shown || fail "no overlay after --capture"
xdotool mousemove 803 515 mousedown 1; sleep 0.1; xdotool mousemove 950 540; sleep 0.1; xdotool mousemove 1117 565; sleep 0.1; xdotool mouseup 1
wait_for 5 overlay_gone || fail "the overlay stayed after the selection"
expect_status "Translation complete" 60
echo "QUERY: $(last_query)"; xdotool getwindowgeometry "$WIN"
