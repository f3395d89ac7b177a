#!/usr/bin/env bash
# The focused program keeps the keyboard through a capture, also when our minimized window comes
# back to show the result, under a window manager that takes the focus away as soon as the pointer
# leaves a window (openbox with followMouse and unfocusOnLeave).
# An xterm stands in for the game; the chat region lies inside it, where the pointer stays.
# It replaces the window manager, so it runs in a private X server of its own.
E2E_OWN_SERVER=1
source "$(dirname "$0")/lib.sh"

active_window() { xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p'; }
is_active() { (( $(active_window) == $1 )); }

sed -e 's|<followMouse>no</followMouse>|<followMouse>yes</followMouse><unfocusOnLeave>yes</unfocusOnLeave>|' \
  /etc/xdg/openbox/rc.xml >"$E2E_TMP/rc.xml"
grep -q unfocusOnLeave "$E2E_TMP/rc.xml" || fail "openbox's configuration has no followMouse switch"
wm_check() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null; }
first_wm=$(wm_check)
openbox --replace --config-file "$E2E_TMP/rc.xml" >/dev/null 2>&1 &
E2E_PIDS+=($!)
wait_for 10 bash -c "[[ \$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) != '$first_wm' ]]" ||
  fail "openbox did not take over"

start_service_and_app
expect_status "Ready"
xterm -fa 'DejaVu Sans Mono' -fs 14 -geometry 50x12+600+250 -hold -e echo 'are you coming to the castle tonight' &
E2E_PIDS+=($!)
wait_for 10 bash -c 'xdotool search --class xterm >/dev/null' || fail "xterm did not start"
GAME=$(xdotool search --class xterm | tail -n 1)
xdotool mousemove 650 450
wait_for 5 is_active "$GAME" || xdotool windowactivate --sync "$GAME"
wait_for 5 is_active "$GAME" || fail "the game has no focus"

# Long enough for openbox's 200 ms focus delay to act on anything it was told.
sent_before=$(requests_sent)
xdotool key ctrl+alt+c
wait_for 5 overlay_shown || fail "no overlay"
sleep 0.5
is_active "$GAME" || fail "the overlay took the game's focus: active $(active_window)"
xdotool mousemove 610 255 mousedown 1
sleep 0.1
xdotool mousemove 900 300
sleep 0.1
xdotool mouseup 1
wait_for 60 bash -c "(( \$(wc -l <'$SERVICE_LOG') > $sent_before ))" || fail "the capture sent nothing"
sleep 0.5
is_active "$GAME" || fail "the game lost the focus after the capture: active $(active_window)"
[[ $(xdotool getwindowfocus) == "$GAME" ]] || fail "the keyboard is not with the game"
pass "a capture leaves the focus with the game"

# Minimized, the window comes back for Ctrl + Alt + R's result, and the game keeps the keyboard.
xdotool windowminimize --sync "$WIN"
wait_for 5 is_active "$GAME" || xdotool windowactivate --sync "$GAME"
xdotool key ctrl+alt+r
wait_for 10 bash -c "xwininfo -id $WIN | grep -q IsViewable" || fail "the minimized window stayed hidden"
sleep 0.5
is_active "$GAME" || fail "the window took the focus as it came back: active $(active_window)"
pass "a minimized window comes back with the result, without the focus"
