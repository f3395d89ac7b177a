#!/usr/bin/env bash
# Keyboard layouts other than US: text shortcuts follow the letter the layout puts on a key, and
# the capture hotkeys follow a layout changed while the program runs.
# It changes the keyboard layout, so it runs in a private X server of its own.
E2E_OWN_SERVER=1
source "$(dirname "$0")/lib.sh"

trap 'setxkbmap us 2>/dev/null || true; e2e_cleanup' EXIT

start_service_and_app
click_at "${REPLY_MODE[@]}"

# Sends the message box's text and prints what the service received.
sent_message() {
  xdotool key ctrl+Return
  expect_status "Translation complete"
  last_query
}

# German: Ctrl + Z (the key right of T) undoes; Ctrl + Y redoes.
setxkbmap de
click_at "${MESSAGE_BOX[@]}"
xdotool type --delay 20 "hello"
xdotool key ctrl+z
xdotool type --delay 20 "zy"
[[ $(sent_message) == "zy" ]] || fail "German Ctrl + Z: sent '$(last_query)'"
pass "German layout: Ctrl + Z undoes"

# Turkish F: Ctrl + A selects all and Ctrl + C copies, though those letters sit elsewhere.
setxkbmap tr f
click_at "${MESSAGE_BOX[@]}"
xdotool key ctrl+a BackSpace
xdotool type --delay 20 "merhaba"
xdotool key ctrl+a ctrl+c
sleep 0.3
[[ $(clipboard_text) == "merhaba" ]] || fail "Turkish F Ctrl + A, Ctrl + C: clipboard '$(clipboard_text)'"
pass "Turkish F layout: Ctrl + A and Ctrl + C select and copy"

# The capture hotkey works on the key that types C in each new layout.
for layout in "us dvorak" "tr f" "us"; do
  setxkbmap $layout
  sleep 0.3
  xdotool key ctrl+alt+c
  wait_for 5 overlay_shown || fail "no overlay after Ctrl + Alt + C in '$layout'"
  xdotool key Escape
  wait_for 5 overlay_gone || fail "Escape left the overlay in '$layout'"
done
pass "Ctrl + Alt + C follows layout changes"
