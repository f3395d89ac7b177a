# Shared helpers of the end-to-end tests: they drive the real program in the X server named by
# DISPLAY (scripts/with-display.sh starts one with a window manager).
set -euo pipefail

# A test that changes the window manager or the keyboard layout sets E2E_OWN_SERVER before it
# sources this file: it runs again in an X server of its own.
if [[ -n ${E2E_OWN_SERVER:-} && -z ${GLIMTRA_PRIVATE_SERVER:-} ]]; then
  command -v Xvfb >/dev/null || { echo "SKIP: no Xvfb"; exit 77; }
  GLIMTRA_PRIVATE_SERVER=1 exec "$(dirname "${BASH_SOURCE[0]}")/../../scripts/with-display.sh" bash "$0"
fi

BUILD_DIR=${BUILD_DIR:?BUILD_DIR must name the build folder}
[[ -n ${DISPLAY:-} ]] || { echo "SKIP: no X display"; exit 77; }

E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/glimtra-e2e.XXXXXX")
export LOCALAPPDATA="$E2E_TMP/appdata"
SETTINGS_FILE="$LOCALAPPDATA/GlimtraTranslator/settings.json"
APP_PID=""
WIN=""
declare -a E2E_PIDS=()

e2e_cleanup() {
  for pid in "${E2E_PIDS[@]}" $APP_PID; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok - $*"; }

# The ceilings below are what an idle machine needs; a loaded one (CI shares its cores) gets
# E2E_PATIENCE times as long. A ceiling costs time only when a test fails.
E2E_PATIENCE=${E2E_PATIENCE:-4}

# Waits until a command succeeds, for up to $1 seconds (times the patience).
wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds * E2E_PATIENCE))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# Places in the default 520 x 880 window with the settings panel closed: the title bar, the
# language row and the mode buttons, then screen mode, then reply mode.
EMPTY_TITLE_BAR=(300 36)
LANGUAGE_MENU=(160 89)
SETTINGS_BUTTON=(451 89)
SCREEN_MODE=(138 152)
REPLY_MODE=(382 152)
SCREEN_PASTE_BUTTON=(260 387)        # before the first picture
SCREEN_COPY_AFTER_PREVIEW=(438 512)  # with the preview of a wide chat capture
CLEAR_BUTTON=(470 308)
MESSAGE_BOX=(260 410)
TRANSLATE_BUTTON=(260 532)
REPLY_COPY=(438 591)
TRANSLATION_BOX=(260 660)

# Starts the program with the given arguments and waits for its window.
# It runs in a folder of its own, so that files it should not write show up there.
start_app() {
  mkdir -p "$E2E_TMP/cwd"
  (cd "$E2E_TMP/cwd" && exec "$@") >"$E2E_TMP/app.out" 2>"$E2E_TMP/app.err" &
  APP_PID=$!
  WIN=""
  wait_for 15 find_window || fail "no window appeared for: $*"
  window_settled
}

# Waits until the program has handled everything sent to its window so far and drawn the frames
# that follow: it answers the window manager's ping between frames, so three pings answered one
# after another span a frame that saw the input and the one that acted on it.
# A window that went away meanwhile (a click closed it) has nothing left to do.
window_settled() {
  if "$BUILD_DIR/ping-probe" "$WIN" --pings 3 >"$E2E_TMP/settled.out" 2>&1 &&
    grep -q 'unanswered=0' "$E2E_TMP/settled.out"; then
    return 0
  fi
  xwininfo -id "$WIN" >/dev/null 2>&1 || return 0
  fail "the window stopped answering: $(cat "$E2E_TMP/settled.out")"
}

find_window() {
  kill -0 "$APP_PID" 2>/dev/null || fail "the program ended early: $(cat "$E2E_TMP/app.err")"
  WIN=$(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | head -n 1 || true)
  [[ -n $WIN ]]
}

# Waits for the program to end and checks its exit status.
wait_app_exit() {
  local status=0
  wait_for 15 bash -c "! kill -0 $APP_PID 2>/dev/null" || fail "the program did not end"
  wait "$APP_PID" || status=$?
  APP_PID=""
  [[ $status -eq 0 ]] || fail "exit status $status: $(cat "$E2E_TMP/app.err")"
}

# Prints X Y WIDTH HEIGHT of the program's window.
window_geometry() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# Clicks at a point given in window coordinates.
click_at() {
  xdotool mousemove --window "$WIN" "$1" "$2"
  window_settled
  xdotool click 1
  window_settled
}

# Presses, moves in small steps by (dx, dy) and releases, starting from a point of the window.
drag_from() {
  local x=$1 y=$2 dx=$3 dy=$4
  xdotool mousemove --window "$WIN" "$x" "$y"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  for step in 1 2 3 4 5; do
    xdotool mousemove_relative -- $((dx / 5)) $((dy / 5))
    sleep 0.15
  done
  window_settled
  xdotool mouseup 1
  window_settled
}

# The close button sits at the right end of the title bar: 18 points of margin, 32 wide, the row
# 36 high.
close_with_button() {
  local X Y W H
  read -r X Y W H < <(window_geometry)
  click_at $((W - 18 - 16)) $((18 + 18))
}

settings_value() {
  python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1]))[sys.argv[2]]))' "$SETTINGS_FILE" "$1"
}

# The text of the status line, read off the window.
status_text() { window_band -80 -1; }

# The text shown in a band of rows of the window (negative rows count from the bottom).
window_band() { python3 "$(dirname "${BASH_SOURCE[0]}")/window_text.py" "$WIN" "$1" "$2"; }

# Waits until the status line shows the given words (case-insensitive).
expect_status() {
  local words=$1 seen=""
  local deadline=$((SECONDS + ${2:-15} * E2E_PATIENCE))
  while ((SECONDS < deadline)); do
    seen=$(status_text)
    grep -qiF -- "$words" <<<"$seen" && return 0
    sleep 0.3
  done
  fail "status line: expected '$words', saw '$seen'"
}

# The colour of the status line's indicator dot ("teal", "orange" or "none"), centred in its
# 10-point cell after the bar's 18-point margin.
status_dot() { python3 "$(dirname "${BASH_SOURCE[0]}")/window_text.py" --dot "$WIN" 23; }

# Whether the capture overlay is up: mapped, which it is only once it holds the keyboard and the
# pointer (it exists a moment before, unmapped, and keys sent then reach another window).
overlay_shown() { xdotool search --onlyvisible --name '^Glimtra capture$' >/dev/null 2>&1; }
overlay_gone() { ! overlay_shown; }

clipboard_text() { timeout 5 xclip -o -selection clipboard 2>/dev/null || true; }

XCLIP_PID=""
# Puts a file on the clipboard with the given type; xclip keeps serving it in the background.
offer_clipboard() {
  [[ -n $XCLIP_PID ]] && kill "$XCLIP_PID" 2>/dev/null || true
  xclip -quiet -selection clipboard -t "$1" -i "$2" >/dev/null 2>&1 &
  XCLIP_PID=$!
  E2E_PIDS+=("$XCLIP_PID")
  wait_for 5 bash -c "timeout 2 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qF '$1'" ||
    fail "the clipboard does not offer $1"
}

# Starts another program's window (xlogo, away from ours) to take the focus; sets OTHER to it.
start_other_program() {
  xlogo -geometry 200x100+900+700 2>/dev/null &
  E2E_PIDS+=($!)
  wait_for 10 bash -c 'xdotool search --class xlogo >/dev/null' || fail "xlogo did not start"
  OTHER=$(xdotool search --class xlogo | tail -n 1)
}

# Starts the local stand-in of the translation service; sets SERVICE_ENDPOINT, SERVICE_CA and
# SERVICE_LOG (one received query string a line).
start_fake_service() {
  SERVICE_LOG="$E2E_TMP/queries.log"
  : >"$SERVICE_LOG"
  "$BUILD_DIR/fake-service" --dir "$E2E_TMP/service" --log "$SERVICE_LOG" >"$E2E_TMP/service.out" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 20 grep -q ' ' "$E2E_TMP/service.out" || fail "the stand-in service did not start"
  local port ca
  read -r port ca <"$E2E_TMP/service.out"
  SERVICE_ENDPOINT="https://127.0.0.1:$port/get"
  SERVICE_CA=$ca
}

start_e2e_app() {
  start_app "$BUILD_DIR/glimtra-e2e" --service-endpoint "$SERVICE_ENDPOINT" --service-ca "$SERVICE_CA" "$@"
}

# A settings file for an English window at the screen's top left; the argument adds JSON members.
# The window starts afresh: no mode or unsent reply of an earlier run.
write_settings() {
  mkdir -p "$(dirname "$SETTINGS_FILE")"
  rm -f "$(dirname "$SETTINGS_FILE")/last-session.json"
  echo "{\"AppLanguage\": \"en\", \"Left\": 0, \"Top\": 0${1:+, $1}}" >"$SETTINGS_FILE"
}

# The service stand-in, and the program talking to it in an English window at the top left.
start_service_and_app() {
  start_fake_service
  write_settings
  start_e2e_app "$@"
}

requests_sent() { wc -l <"$SERVICE_LOG"; }

# The text of the last query as the service received it.
last_query() {
  python3 -c 'import sys, urllib.parse; print(urllib.parse.parse_qs(sys.stdin.readlines()[-1].rstrip("\n"))["q"][0], end="")' <"$SERVICE_LOG"
}
