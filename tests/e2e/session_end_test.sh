#!/usr/bin/env bash
# The end of the desktop session: SIGTERM, SIGHUP, SIGINT (also while the capture overlay is up)
# and the loss of the X server save the settings and end the program; without descriptors for the
# signal watcher the signals still end it. A remembered place that no monitor shows opens on the
# nearest monitor.
source "$(dirname "$0")/lib.sh"
APP="$BUILD_DIR/glimtra"

remember() { mkdir -p "$(dirname "$SETTINGS_FILE")"; echo "$1" >"$SETTINGS_FILE"; }

# A script's background jobs start with SIGINT ignored, and an ignored signal stays ignored;
# the program runs here as it would from a terminal or a session manager.
start_session_app() { start_app env --default-signal=INT "$APP" "$@"; }

# Moves the window and waits until the program has seen it (the next frame records it).
move_window() {
  xdotool windowmove "$WIN" "$1" "$2"
  wait_for 5 bash -c "xdotool getwindowgeometry '$WIN' | grep -q 'Position: $1,$2'" || fail "the window did not move"
  window_settled
}

x=200
for signal in TERM HUP INT; do
  remember '{"AppLanguage": "en", "Left": 100, "Top": 80}'
  start_session_app
  move_window $x 150
  kill -s "$signal" "$APP_PID"
  wait_app_exit
  [[ $(settings_value Left) == "$x.0" && $(settings_value Top) == "150.0" ]] ||
    fail "SIG$signal saved $(settings_value Left),$(settings_value Top)"
  pass "SIG$signal saves the settings and ends the program"
  x=$((x + 20))
done

# SIGTERM while the capture overlay holds the keyboard and the pointer: the overlay goes away and
# the program ends as after any SIGTERM.
remember '{"AppLanguage": "en", "Left": 100, "Top": 80}'
start_session_app
move_window 260 150
xdotool key ctrl+alt+c
wait_for 5 overlay_shown || fail "no selection overlay after Ctrl + Alt + C"
kill -s TERM "$APP_PID"
wait_app_exit
[[ $(settings_value Left) == "260.0" ]] || fail "SIGTERM with the overlay up saved $(settings_value Left)"
pass "SIGTERM with the capture overlay up saves the settings and ends the program"

# With too few descriptors for the signal watcher, the signals end the program the plain way.
for signal in TERM INT; do
  start_app bash -c "ulimit -n 16 && exec env --default-signal=INT '$APP'"
  kill -s "$signal" "$APP_PID"
  wait_for 5 bash -c "! kill -0 $APP_PID 2>/dev/null" || fail "SIG$signal did not end the program under ulimit -n 16"
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
done
pass "SIGTERM and SIGINT end the program when the signal watcher cannot start"

# A private X server without a window manager, which would pull windows back by itself; it is
# also the one that goes away at the end.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$E2E_TMP/bare-display" >/dev/null 2>&1 &
XVFB_PID=$!
E2E_PIDS+=("$XVFB_PID")
wait_for 10 grep -q '[0-9]' "$E2E_TMP/bare-display" || fail "no second X server"
export DISPLAY=":$(tr -dc '0-9' <"$E2E_TMP/bare-display")"

# Off every screen (the X server here is 1280 x 1024, the window 520 x 880).
for case in "5000 5000 760 144" "-3000 100 0 100" "100 -500 100 0" "1000 100 1000 100"; do
  read -r left top x y <<<"$case"
  remember "{\"AppLanguage\": \"en\", \"Left\": $left, \"Top\": $top}"
  start_session_app
  read -r X Y W H < <(window_geometry)
  [[ "$X $Y" == "$x $y" ]] || fail "remembered at $left,$top: opened at $X,$Y, expected $x,$y"
  kill -s TERM "$APP_PID"   # the close button may be off the screen
  wait_app_exit
done
pass "a remembered place off every screen opens on the nearest monitor"

# The X server goes away: the settings are saved before the program ends.
remember '{"AppLanguage": "en", "Left": 100, "Top": 80}'
start_session_app
move_window 300 200
kill "$XVFB_PID"
wait_for 15 bash -c "! kill -0 $APP_PID 2>/dev/null" || fail "the program outlived its X server"
status=0
wait "$APP_PID" || status=$?
APP_PID=""
[[ $status -eq 1 ]] || fail "exit status $status after the X server went away"
[[ $(settings_value Left) == "300.0" && $(settings_value Top) == "200.0" ]] ||
  fail "the X server's loss saved $(settings_value Left),$(settings_value Top)"
pass "the loss of the X server saves the settings"
