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
wait_for 5 bash -c '[[ $(timeout 5 xclip -o -selection clipboard 2>/dev/null) == merhaba ]]' ||
  fail "Turkish F Ctrl + A, Ctrl + C: clipboard '$(clipboard_text)'"
pass "Turkish F layout: Ctrl + A and Ctrl + C select and copy"

# The capture hotkey works on the key that types C in each new layout; in a layout without Latin
# letters (Russian alone), on the key in C's place, which types "с" there. Each layout puts it on
# another key than the one before, so the program holds it only once it has followed the change.
for layout in "us dvorak:c" "ru:Cyrillic_es" "tr f:c" "us:c"; do
  letter=${layout#*:} layout=${layout%:*}
  setxkbmap $layout
  wait_for 10 "$BUILD_DIR/hotkey-held" "$letter" || fail "Ctrl + Alt + C is not held in '$layout'"
  xdotool key ctrl+alt+"$letter"
  wait_for 5 overlay_shown || fail "no overlay after Ctrl + Alt + C in '$layout'"
  xdotool key Escape
  wait_for 5 overlay_gone || fail "Escape left the overlay in '$layout'"
  status_text | grep -qi "taken" && fail "in '$layout' the status says: $(status_text)"
done
pass "Ctrl + Alt + C follows layout changes, also to a layout without Latin letters"
