#!/usr/bin/env bash
# One running copy: a second start brings the first window forward and ends; --capture given to a
# second start opens the first copy's overlay; with no copy running (the last one killed, its
# socket left behind), a start with --capture opens the window and then the overlay.
source "$(dirname "$0")/lib.sh"

second_start() {  # ARGS...: a later start of the same program and settings, which must end at once
  local status=0
  timeout 20 "$BUILD_DIR/glimtra-e2e" --service-endpoint "$SERVICE_ENDPOINT" --service-ca "$SERVICE_CA" "$@" \
    >"$E2E_TMP/second.out" 2>"$E2E_TMP/second.err" || status=$?
  [[ $status -eq 0 ]] || fail "the second start ($*) exited with $status: $(cat "$E2E_TMP/second.err")"
}

glimtra_windows() { xdotool search --onlyvisible --class GlimtraTranslator 2>/dev/null | wc -l; }
map_state() { xwininfo -id "$WIN" | awk '/Map State/ {print $3}'; }

start_other_program
start_service_and_app
expect_status "Ready"

# Minimized, another program focused: starting again brings the window back with the focus.
xdotool windowminimize --sync "$WIN"
xdotool windowactivate --sync "$OTHER"
second_start
wait_for 10 bash -c "[[ \$(xwininfo -id $WIN | awk '/Map State/ {print \$3}') == IsViewable ]]" ||
  fail "the window stayed minimized after a second start"
wait_for 10 bash -c "[[ \$(xdotool getactivewindow) == $WIN ]]" || fail "the window did not get the focus"
[[ $(glimtra_windows) -eq 1 ]] || fail "$(glimtra_windows) windows after a second start"
pass "a second start brings the running window forward and ends"

# --capture from a second start acts as Ctrl + Alt + C does in the running copy.
xdotool windowactivate --sync "$OTHER"
second_start --capture
wait_for 10 overlay_shown || fail "no overlay after a second start with --capture"
xdotool key Escape
wait_for 5 overlay_gone || fail "the overlay stayed after Esc"
[[ $(glimtra_windows) -eq 1 ]] || fail "$(glimtra_windows) windows after a second start with --capture"
pass "--capture reaches the running copy"

# A copy killed outright leaves its socket; the next start with --capture starts the program and
# then shows the overlay.
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=""
# The overlay holds the window's frames, so the start is not waited on as usual.
(cd "$E2E_TMP" && exec "$BUILD_DIR/glimtra-e2e" --service-endpoint "$SERVICE_ENDPOINT" --service-ca "$SERVICE_CA" \
  --capture) >"$E2E_TMP/app.out" 2>"$E2E_TMP/app.err" &
APP_PID=$!
wait_for 30 overlay_shown || fail "no overlay after starting with --capture"
wait_for 15 find_window || fail "no window after starting with --capture"
xdotool key Escape
wait_for 5 overlay_gone || fail "the overlay stayed after Esc"
expect_status "Screen capture cancelled."
close_with_button
wait_app_exit
pass "a start with --capture and no running copy opens the window, then the overlay"
