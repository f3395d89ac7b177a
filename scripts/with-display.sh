#!/usr/bin/env bash
# Runs a command inside a private X server (Xvfb) with a small window manager (openbox), the way
# the end-to-end tests and the headless smoke run need it. Everything started here is stopped again.
#   [GLIMTRA_SCREEN_SIZE=WIDTHxHEIGHT] scripts/with-display.sh COMMAND [ARGS...]   (1280x1024 unless set)
set -euo pipefail

workdir=$(mktemp -d "${TMPDIR:-/tmp}/glimtra-display.XXXXXX")
cleanup() {
  [[ -n ${wm_pid:-} ]] && kill "$wm_pid" 2>/dev/null || true
  [[ -n ${xvfb_pid:-} ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$workdir"
}
trap cleanup EXIT

: >"$workdir/display"  # exists before the background job opens it
# -noreset: an X server that has no client left resets itself, dropping the root window's
# properties (the resources set with xrdb) and refusing connections meanwhile; a slow start of the
# window manager then lost it to the readiness check below.
Xvfb -displayfd 3 -screen 0 "${GLIMTRA_SCREEN_SIZE:-1280x1024}x24" -nolisten tcp -noreset 3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
display_number=""
for _ in $(seq 100); do
  display_number=$(tr -dc '0-9' <"$workdir/display")
  [[ -n $display_number ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$workdir/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[[ -n $display_number ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display_number"

openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
wm_pid=$!
wm_ready=""
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { wm_ready=1; break; }
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.1
done
[[ -n $wm_ready ]] || { echo "openbox did not start" >&2; cat "$workdir/openbox.log" >&2; exit 1; }

set +e
"$@"
status=$?
exit $status
