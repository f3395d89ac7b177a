#!/usr/bin/env bash
# The Windows program under Wine, as a user meets it: it prints its version, draws its window, keeps
# its settings under the user's AppData\Local, reads and translates a PNG and a BMP pasted with
# Ctrl + V (against the local stand-in of the service, over HTTPS with the system's own TLS), takes
# a capture with its key while another Windows program has the focus, and installs and uninstalls
# silently. Needs an X display with a window manager (scripts/with-display.sh), the Windows build in
# WIN_BUILD and the Linux build's stand-in service in BUILD_DIR.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WIN_BUILD=${WIN_BUILD:-$ROOT/build-windows}
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
[[ -n ${DISPLAY:-} ]] || { echo "SKIP: no X display"; exit 77; }

TMP=$(mktemp -d "${TMPDIR:-/tmp}/glimtra-wine.XXXXXX")
declare -a PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  WINEPREFIX=$TMP/prefix wineserver -k 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$TMP"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok - $*"; }
wait_for() {  # SECONDS COMMAND...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do ((SECONDS < deadline)) || return 1; sleep 0.2; done
}

export WINEPREFIX=$TMP/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset LOCALAPPDATA  # Wine sets the Windows one from its prefix
wineboot -i >/dev/null 2>&1 || fail "wineboot could not make a prefix"
APPDATA_LOCAL="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local"

# --- version and smoke ------------------------------------------------------------------------------
version=$(wine "$WIN_BUILD/glimtra.exe" --version 2>/dev/null | tr -d '\r')
[[ $version == *"$(sed -n 's/^project(glimtra VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"* ]] ||
  fail "--version printed '$version'"
pass "--version: $version"

GLIMTRA_PREVIEW_LANGUAGE=en wine "$WIN_BUILD/glimtra.exe" --ui-smoke "Z:$TMP/shot.png" >/dev/null 2>&1 ||
  fail "the smoke run failed"
[[ $(head -c 8 "$TMP/shot.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "no PNG screenshot"
cp "$TMP/shot.png" "${GLIMTRA_WINE_SHOT:-/dev/null}" 2>/dev/null || true
pass "the smoke run draws the window"

# --- the program against the stand-in service --------------------------------------------------------
"$BUILD_DIR/fake-service" --dir "$TMP/service" --log "$TMP/queries.log" >"$TMP/service.out" 2>&1 &
PIDS+=($!)
wait_for 20 grep -q ' ' "$TMP/service.out" || fail "the stand-in service did not start"
read -r port ca <"$TMP/service.out"
: >>"$TMP/queries.log"

mkdir -p "$APPDATA_LOCAL/GlimtraTranslator"
echo '{"AppLanguage": "en", "Left": 0, "Top": 0}' >"$APPDATA_LOCAL/GlimtraTranslator/settings.json"
wine "$WIN_BUILD/glimtra-e2e.exe" --service-endpoint "https://localhost:$port/get" --service-ca "Z:$ca" \
  >"$TMP/app.out" 2>&1 &
PIDS+=($!)
find_window() { WIN=$(xdotool search --onlyvisible --name '^Glimtra Translator' 2>/dev/null | head -n 1); [[ -n $WIN ]]; }
wait_for 60 find_window || fail "no window appeared: $(cat "$TMP/app.out")"
pass "the window opens"
settings=$(cat "$APPDATA_LOCAL/GlimtraTranslator/settings.json")
[[ $settings == *'"AppLanguage"'* ]] || fail "no settings under AppData\\Local\\GlimtraTranslator"
pass "settings live in AppData\\Local\\GlimtraTranslator"

offer() {  # TYPE FILE: xclip serves it in the background
  xclip -quiet -selection clipboard -t "$1" -i "$2" >/dev/null 2>&1 &
  PIDS+=($!)
  wait_for 5 bash -c "timeout 2 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qF '$1'" ||
    fail "the clipboard does not offer $1"
}
paste_and_expect() {  # WHAT PATTERN: Ctrl + V over the window, then the chat reaches the service
  local before
  before=$(wc -l <"$TMP/queries.log")
  xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
  sleep 0.5
  xdotool key ctrl+v
  wait_for 90 bash -c "(( \$(wc -l <'$TMP/queries.log') > $before ))" || fail "$1: nothing reached the service"
  grep -q "$2" <(tail -n +$((before + 1)) "$TMP/queries.log") || fail "$1: sent $(tail -n 1 "$TMP/queries.log")"
  pass "$1 is read and translated"
}
offer image/png "$ROOT/bench/captures/en-chat-scene.png"
paste_and_expect "a PNG pasted with Ctrl + V" 'are+you+coming+to+the+castle+tonight'
# Another chat: a text already translated would come from the program's cache.
python3 "$ROOT/tests/windows/png_to_bmp.py" "$ROOT/bench/captures/en-light-1.png" "$TMP/chat.bmp"
offer image/bmp "$TMP/chat.bmp"
paste_and_expect "a BMP pasted with Ctrl + V" 'castle'

# --- Ctrl + Alt + C while another Windows program has the focus --------------------------------------
# Wine hands the program its registered keys only while a Wine window has the focus.
"$BUILD_DIR/glimtra-root-picture" "$ROOT/bench/captures/en-light-serif.png" 700 300
wine notepad >/dev/null 2>&1 &
PIDS+=($!)
find_other() { OTHER=$(xdotool search --onlyvisible --name 'Notepad' 2>/dev/null | head -n 1); [[ -n $OTHER ]]; }
wait_for 60 find_other || fail "notepad did not start"
xdotool windowmove "$OTHER" 600 650
xdotool windowactivate --sync "$OTHER" 2>/dev/null || xdotool windowfocus "$OTHER"
sleep 1
before=$(wc -l <"$TMP/queries.log")
xdotool key ctrl+alt+c
overlay_shown() { xdotool search --onlyvisible --name '^Glimtra capture$' >/dev/null 2>&1; }
wait_for 20 overlay_shown || fail "no selection overlay after Ctrl + Alt + C"
sleep 1
xdotool mousemove 696 296 mousedown 1
sleep 0.2
xdotool mousemove 850 320
sleep 0.2
xdotool mousemove 1004 352
sleep 0.2
xdotool mouseup 1
wait_for 20 bash -c '! xdotool search --onlyvisible --name "^Glimtra capture$" >/dev/null 2>&1' ||
  fail "the overlay stayed after the selection"
wait_for 90 bash -c "(( \$(wc -l <'$TMP/queries.log') > $before ))" || fail "the capture sent nothing"
grep -q 'Thanks+for+the+trade' <(tail -n +$((before + 1)) "$TMP/queries.log") || fail "the capture sent $(tail -n 1 "$TMP/queries.log")"
pass "Ctrl + Alt + C over another program: a dragged rectangle is read and translated"

# --- the installer --------------------------------------------------------------------------------------
installer=$(ls "$WIN_BUILD"/GlimtraTranslator-*-win64.exe | head -n 1)
wine "$installer" /S >/dev/null 2>&1 || fail "the installer failed"
program_folder="$WINEPREFIX/drive_c/Program Files/Glimtra Translator"
wait_for 30 test -f "$program_folder/glimtra.exe" || fail "nothing installed in $program_folder"
for language in eng tur deu spa ita por; do
  [[ -f $program_folder/tessdata/$language.traineddata ]] || fail "no $language recognition data installed"
done
installed=$(wine "$program_folder/glimtra.exe" --version 2>/dev/null | tr -d '\r')
[[ $installed == "$version" ]] || fail "the installed program printed '$installed'"
find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'Glimtra Translator*.lnk' | grep -q . ||
  fail "no Start-menu entry"
wine "$program_folder/Uninstall.exe" /S >/dev/null 2>&1 || true
wait_for 60 bash -c "! test -e '$program_folder/glimtra.exe'" || fail "the uninstaller left the program"
pass "the installer installs silently, the program runs, the uninstaller removes it"
