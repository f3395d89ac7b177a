#!/usr/bin/env bash
# The program on a Wayland desktop (run inside tests/wayland/session.sh): it starts on Xwayland
# and binds its keys as the desktop's global shortcuts (through the stand-in backend); a picture copied by a Wayland program is
# pasted and translated; `glimtra --capture` from a second start shows the overlay over the
# portal's picture of the screen, and a rectangle dragged over a chat is read and translated;
# --repeat and --follow read the same rectangle of fresh portal pictures; the desktop's "capture"
# shortcut brings the overlay. Where the desktop takes the shortcuts without keys, the program says
# so until the user gives them keys; where the user refuses them, it says that its keys work only
# over X programs.
# On an output scaled by 2 the overlay's picture leaves our window out, and the chat under it is
# read from the right place by a drag and by --repeat.
source "$(dirname "$0")/../e2e/lib.sh"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
CAPTURES="$ROOT/bench/captures"
[[ -n ${WAYLAND_DISPLAY:-} ]] || { echo "SKIP: not in a Wayland session"; exit 77; }

query_has() { last_query | grep -qF -- "$1" || fail "the service got '$(last_query)', not '$1'"; }
# Whether any query so far held the words.
sent() {
  python3 -c 'import sys, urllib.parse
sent = [urllib.parse.parse_qs(line.rstrip("\n")).get("q", [""])[0] for line in open(sys.argv[1])]
sys.exit(0 if any(sys.argv[2] in text for text in sent) else 1)' "$SERVICE_LOG" "$1"
}

# What the program asked the desktop's shortcut backend for, one JSON line a call.
shortcut_calls() {
  python3 -c 'import json, sys
for line in open(sys.argv[1]):
    call = json.loads(line)
    if call["call"] == "BindShortcuts":
        print("bind", " ".join(s["id"] + "=" + s.get("preferred_trigger", "") for s in call["shortcuts"]))
    elif call["call"] in ("CreateSession", "Close"):
        print(call["call"])' "$SHORTCUTS_LOG"
}
shortcut_backend() {
  busctl --user call org.freedesktop.impl.portal.desktop.glimtratest /org/freedesktop/portal/desktop \
    org.glimtra.Test "$@"
}
press_shortcut() {
  shortcut_backend Press s "$1" | grep -q '^u 1$' || fail "no session of the program has a key for '$1'"
}

start_service_and_app
expect_status "are now the desktop's global shortcuts"
[[ $(shortcut_calls) == $'CreateSession\nbind capture=CTRL+ALT+c repeat=CTRL+ALT+r follow=CTRL+ALT+f' ]] ||
  fail "the shortcut backend was asked: $(shortcut_calls)"
pass "the program starts on Xwayland and binds its keys as the desktop's global shortcuts"

# A picture that only a Wayland program offers, pasted with the paste button.
wl-copy --type image/png <"$CAPTURES/es-chat-scene.png"
click_at "${SCREEN_MODE[@]}"
click_at "${SCREEN_PASTE_BUTTON[@]}"
expect_status "Translation complete" 60
query_has "castillo esta noche"
pass "a picture copied by a Wayland program is pasted and translated"

# A chat on the desktop's background, in the middle of the 1920 x 1080 screen, right of the
# window: the X server cannot see it, the portal can.
swaymsg output HEADLESS-1 bg "$CAPTURES/en-chat-scene.png" center "#808080" >/dev/null
sleep 1
requests_before=$(requests_sent)
"$BUILD_DIR/glimtra-e2e" --service-endpoint "$SERVICE_ENDPOINT" --service-ca "$SERVICE_CA" --capture ||
  fail "the second start with --capture failed"
wait_for 30 overlay_shown || fail "no overlay after --capture"
# The 306 x 44 picture sits at (807, 518); the drag takes it with a small margin.
xdotool mousemove 803 515 mousedown 1
sleep 0.1
xdotool mousemove 960 540
sleep 0.1
xdotool mousemove 1117 565 mouseup 1
wait_for 5 overlay_gone || fail "the overlay stayed after the selection"
wait_for 60 bash -c "(( \$(wc -l <'$SERVICE_LOG') > $requests_before ))" || fail "nothing was sent after the capture"
expect_status "Translation complete" 60
query_has "are you coming to the castle tonight?"
pass "--capture shows the overlay over the portal's picture and the dragged chat is translated"

# Another chat in the same place: --repeat reads the remembered region of a fresh portal picture.
swaymsg output HEADLESS-1 bg "$CAPTURES/de-chat-scene.png" center "#808080" >/dev/null
sleep 1
"$BUILD_DIR/glimtra-e2e" --service-endpoint "$SERVICE_ENDPOINT" --service-ca "$SERVICE_CA" --repeat ||
  fail "the second start with --repeat failed"
wait_for 60 sent "Abend zur Burg" || fail "--repeat did not read the new chat: $(last_query)"
pass "--repeat reads the same region of a fresh portal picture"

# Following looks at a fresh portal picture now and then and reads a chat that changed.
"$BUILD_DIR/glimtra-e2e" --service-endpoint "$SERVICE_ENDPOINT" --service-ca "$SERVICE_CA" --follow ||
  fail "the second start with --follow failed"
sleep 2
swaymsg output HEADLESS-1 bg "$CAPTURES/it-chat-scene.png" center "#808080" >/dev/null
wait_for 60 sent "castello stasera" || fail "following did not read the changed chat: $(last_query)"
pass "following reads a changed chat through the portal"

# The desktop's shortcuts, pressed while a Wayland program could have the focus.
press_shortcut follow
expect_status "Stopped following" 30
press_shortcut capture
wait_for 30 overlay_shown || fail "no overlay after the desktop's capture shortcut"
xdotool key Escape
wait_for 5 overlay_gone || fail "the overlay stayed after Esc"
pass "the desktop's follow shortcut stops following and its capture shortcut brings the overlay"

# ---- Step: a scaled output, with our window in the way --------------------------------------
# At scale 2 the portal's pictures have twice the pixels each way that Xwayland's 960 x 540
# screen has. The chat sits at 819..1100 x 518..562 of the picture, 409..551 x 259..281 of the
# screen, its left part under our window (at the top left corner, 520 wide): the picture the
# overlay shows must not have our window, and the drag must read the chat, not the picture's
# top left quarter.
swaymsg output HEADLESS-1 scale 2 >/dev/null
swaymsg output HEADLESS-1 bg "$CAPTURES/pt-chat-scene.png" center "#808080" >/dev/null
wait_for 10 bash -c "xdpyinfo | grep -q 'dimensions: *960x540 pixels'" || fail "the screen did not become 960 x 540"
window_settled
requests_before=$(requests_sent)
"$BUILD_DIR/glimtra-e2e" --service-endpoint "$SERVICE_ENDPOINT" --service-ca "$SERVICE_CA" --capture ||
  fail "the second start with --capture failed"
wait_for 30 overlay_shown || fail "no overlay after --capture at scale 2"
# Where our window was, below the hint, the overlay shows the desktop's grey, dimmed (128 to 80).
grim -t ppm -g "0,300 380x230" "$E2E_TMP/under-window.ppm"
python3 -c 'import sys
data = open(sys.argv[1], "rb").read()
header = data.split(b"\n", 3)
pixels = header[3]
grey = sum(1 for i in range(0, len(pixels), 3) if all(abs(c - 80) <= 3 for c in pixels[i:i + 3]))
share = grey / (len(pixels) // 3)
sys.exit(0 if share > 0.99 else print(f"only {share:.1%} of the place is the dimmed grey") or 1)' \
  "$E2E_TMP/under-window.ppm" || fail "our window shows in the overlay's picture"
xdotool mousemove 405 256 mousedown 1
sleep 0.1
xdotool mousemove 480 270
sleep 0.1
xdotool mousemove 555 284 mouseup 1
wait_for 5 overlay_gone || fail "the overlay stayed after the selection at scale 2"
wait_for 60 bash -c "(( \$(wc -l <'$SERVICE_LOG') > $requests_before ))" || fail "nothing was sent after the capture at scale 2"
query_has "castelo hoje"
pass "at scale 2 the overlay shows the screen without our window and the chat under it is read"

# Another chat in the same place: --repeat crops the same place of a fresh picture, again with
# our window kept out of it.
grim -t ppm "$E2E_TMP/before.ppm"
swaymsg output HEADLESS-1 bg "$CAPTURES/tr-chat-scene.png" center "#808080" >/dev/null
wait_for 10 bash -c "! grim -t ppm - | cmp -s - '$E2E_TMP/before.ppm'" || fail "the desktop's background did not change"
"$BUILD_DIR/glimtra-e2e" --service-endpoint "$SERVICE_ENDPOINT" --service-ca "$SERVICE_CA" --repeat ||
  fail "the second start with --repeat failed"
wait_for 60 sent "kaleye geliyor" || fail "--repeat at scale 2 did not read the new chat: $(last_query)"
pass "at scale 2 --repeat reads the chat under our window from a fresh picture"
swaymsg output HEADLESS-1 scale 1 >/dev/null
wait_for 10 bash -c "xdpyinfo | grep -q 'dimensions: *1920x1080 pixels'" || fail "the screen did not become 1920 x 1080 again"
window_settled
# ---- End of the step: a scaled output ---------------------------------------------------------

close_with_button
wait_app_exit
wait_for 10 bash -c "grep -q '\"Close\"' '$SHORTCUTS_LOG'" || fail "the shortcut session was left open: $(shortcut_calls)"
pass "the shortcut session is closed with the program"

shortcut_backend Answer s unassigned
start_e2e_app
expect_status "registered with the desktop but have no keys yet"
shortcut_backend Assign
expect_status "are now the desktop's global shortcuts"
pass "shortcuts taken without keys are said so until the desktop reports keys for them"
close_with_button
wait_app_exit

shortcut_backend Answer s refuse
start_e2e_app
expect_status "work only while an X program has the focus"
pass "with the desktop's shortcuts refused, the program says that its keys work only over X programs"
close_with_button
wait_app_exit
