#!/usr/bin/env bash
# The real window: smoke runs, remembered geometry, moving, resizing, closing, keep-on-top.
source "$(dirname "$0")/lib.sh"
APP="$BUILD_DIR/glimtra"

# Smoke runs in every interface language and both modes: screenshot, marker, no settings written.
for language in tr en de es it pt; do
  for mode in screen reply; do
    shot="$E2E_TMP/smoke-$language-$mode.png"
    GLIMTRA_PREVIEW_LANGUAGE=$language GLIMTRA_PREVIEW_MODE=$mode GLIMTRA_PREVIEW_DEMO=1 \
      timeout 30 "$APP" --ui-smoke "$shot" || fail "smoke run $language/$mode exited with $?"
    [[ -s $shot ]] || fail "no screenshot for $language/$mode"
    [[ $(cat "${shot%.png}.txt") == "UI_FRAME_OK v2.1.0" ]] || fail "marker for $language/$mode"
    python3 - "$shot" <<'PY' || fail "screenshot $language/$mode is not a 520 x 880 PNG"
import struct, sys
data = open(sys.argv[1], 'rb').read(32)
assert data[:8] == b'\x89PNG\r\n\x1a\n'
width, height = struct.unpack('>II', data[16:24])
assert (width, height) == (520, 880), (width, height)
PY
  done
done
shot="$E2E_TMP/smoke.bmp"
timeout 30 "$APP" --ui-smoke "$shot" || fail "BMP smoke run"
[[ $(head -c 2 "$shot") == "BM" ]] || fail "BMP screenshot"
[[ ! -e $SETTINGS_FILE ]] || fail "a smoke run wrote the settings"
pass "smoke runs"

# A normal run opens where the settings say, follows moves and resizes, and remembers them.
mkdir -p "$(dirname "$SETTINGS_FILE")"
cat >"$SETTINGS_FILE" <<'JSON'
{"AppLanguage": "en", "Pin": false, "Left": 100, "Top": 80, "Width": 600, "Height": 700}
JSON
start_app "$APP"
read -r X Y W H < <(window_geometry)
[[ "$X $Y $W $H" == "100 80 600 700" ]] || fail "opened at $X $Y $W $H"
if xprop -id "$WIN" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; then fail "Pin false but above"; fi

drag_from 12 36 0 0              # the badge does not move the window
# Whether the window's top left corner is at $1 $2 (it moves as the window manager gets to it).
window_at() { read -r X2 Y2 W2 H2 < <(window_geometry); [[ "$X2 $Y2" == "$1 $2" ]]; }
drag_from 90 36 80 60            # the title does, by exactly as much as the pointer moved
wait_for 5 window_at 180 140 || fail "title drag by 80,60 moved the window to $X2 $Y2"
# A quick drag: pressed and moved at once (one frame), then moved on.
xdotool mousemove --window "$WIN" 90 36 mousedown 1 mousemove_relative -- 50 25 sleep 0.2 mousemove_relative -- 50 25 sleep 0.3 mouseup 1
wait_for 5 window_at 280 190 || fail "a quick drag by 100,50 moved the window to $X2 $Y2"

# The invisible grip: 14 x 14 points at the bottom-right corner of the main panel, 18 points in
# from the right edge and from the top of the status bar.
window_sized() { read -r X3 Y3 W3 H3 < <(window_geometry); [[ "$W3 $H3" == "$1 $2" ]]; }
drag_from $((W2 - 18 - 5)) $((H2 - ${STATUS_BAR_HEIGHT:-48} - 18 - 5)) 100 -50
wait_for 5 window_sized 700 650 || fail "grip resize by 100,-50 gave $W3 x $H3"
drag_from $((W3 - 18 - 5)) $((H3 - ${STATUS_BAR_HEIGHT:-48} - 18 - 5)) -600 -400
wait_for 5 window_sized 480 600 || fail "the window went below its minimum: $W3 x $H3"

close_with_button
wait_app_exit
[[ $(settings_value Left) == "$X2.0" && $(settings_value Top) == "$Y2.0" ]] ||
  fail "remembered position $(settings_value Left),$(settings_value Top), expected $X2,$Y2"
[[ $(settings_value Width) == "480.0" && $(settings_value Height) == "600.0" ]] || fail "remembered size"
[[ $(settings_value Pin) == "false" && $(settings_value AppLanguage) == '"en"' ]] || fail "other fields"
leftovers=$(compgen -G "${SETTINGS_FILE%.json}*.tmp" || true)
[[ -z $leftovers ]] || fail "temporary file left behind: $leftovers"
pass "move, resize, close and remember"

# The remembered place is used at the next start.
start_app "$APP"
read -r X Y W H < <(window_geometry)
[[ "$X $Y $W $H" == "$X2 $Y2 480 600" ]] || fail "reopened at $X $Y $W $H"
close_with_button
wait_app_exit
pass "reopens where it was closed"

# Keep on top: on at the start, off and on again from the settings panel.
echo '{"AppLanguage": "en", "Left": 10, "Top": 10}' >"$SETTINGS_FILE"
start_app "$APP"
wait_for 5 bash -c "xprop -id $WIN _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" || fail "Pin true but not above"
read -r X Y W H < <(window_geometry)
click_at $((W - 18 - 50)) $((18 + 36 + 17 + 17))   # the settings button, right end of the settings row
click_at 40 144  # the keep-on-top check box, first in the panel
wait_for 5 bash -c "! xprop -id $WIN _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" || fail "unticking kept it above"
click_at 40 144
wait_for 5 bash -c "xprop -id $WIN _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" || fail "ticking did not bring it back"
close_with_button
wait_app_exit
[[ $(settings_value Pin) == "true" ]] || fail "Pin not remembered"
pass "keep on top"

# Choosing another interface language re-titles the window and re-words the status line.
write_settings
start_app "$APP"
[[ $(xprop -id "$WIN" _NET_WM_NAME) == *'"Glimtra Translator · v2.1.0"' ]] || fail "start-up title"
click_at "${LANGUAGE_MENU[@]}"
click_at 140 169   # its third entry, Deutsch
wait_for 5 bash -c "xprop -id $WIN _NET_WM_NAME | grep -qF '\"Glimtra Übersetzer · v2.1.0\"'" ||
  fail "title after choosing German: $(xprop -id "$WIN" _NET_WM_NAME)"
expect_status "Bereit"
close_with_button
wait_app_exit
[[ $(settings_value AppLanguage) == '"de"' ]] || fail "interface language not remembered"
pass "interface language"

# An unusable settings file: defaults, no message.
printf '\xff\xfe{\0}\0' >"$SETTINGS_FILE"
start_app "$APP"
read -r X Y W H < <(window_geometry)
[[ "$W $H" == "520 880" ]] || fail "defaults not used: $W x $H"
[[ ! -s $E2E_TMP/app.err ]] || fail "unexpected output: $(cat "$E2E_TMP/app.err")"
close_with_button
wait_app_exit
pass "unusable settings start with defaults"

# The toolkit keeps nothing of its own: no ini or log file beside the program.
[[ -z $(ls -A "$E2E_TMP/cwd") ]] || fail "files written in the working folder: $(ls -A "$E2E_TMP/cwd")"
pass "no files of the toolkit's own"

# The log takes the room there is: a taller window, a taller log, and the same band below it.
# Its box is filled with 14, 24, 38; column 40 lies inside it, left of its text.
write_settings '"Width": 520, "Height": 880'
start_app "$APP"
log_box() { python3 "$(dirname "$0")/window_text.py" --run "$WIN" 40 14 24 38; }
read -r TOP1 BOTTOM1 < <(log_box)
xdotool windowsize --sync "$WIN" 600 1000
wait_for 10 bash -c "[[ \$(xdotool getwindowgeometry '$WIN' | grep -o '[0-9]*x[0-9]*') == 600x1000 ]]" ||
  fail "the window did not grow: $(window_geometry)"
wait_for 10 bash -c "read -r t b < <(python3 '$(dirname "$0")/window_text.py' --run '$WIN' 40 14 24 38); ((b > $BOTTOM1 + 100))" ||
  fail "the log stayed at rows $(log_box) (was $TOP1 $BOTTOM1) in a window 120 points taller"
read -r TOP2 BOTTOM2 < <(log_box)
((TOP2 == TOP1)) || fail "the log moved from row $TOP1 to $TOP2"
(( (1000 - BOTTOM2) - (880 - BOTTOM1) <= 2 && (880 - BOTTOM1) - (1000 - BOTTOM2) <= 2 )) ||
  fail "below the log: $((880 - BOTTOM1)) rows, then $((1000 - BOTTOM2))"
close_with_button
wait_app_exit
pass "the log grows with the window"

# Without a display the window cannot open: one "Error: " line and exit status 1.
status=0
DISPLAY= "$APP" 2>"$E2E_TMP/no-display.err" || status=$?
[[ $status -eq 1 ]] || fail "exit status $status without a display"
[[ $(wc -l <"$E2E_TMP/no-display.err") -eq 1 ]] && grep -q '^Error: .' "$E2E_TMP/no-display.err" ||
  fail "standard error without a display: $(cat "$E2E_TMP/no-display.err")"
pass "no display: Error line and status 1"

# Without a window manager the window follows the pointer itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$E2E_TMP/bare-display" >/dev/null 2>&1 &
E2E_PIDS+=($!)
wait_for 10 grep -q '[0-9]' "$E2E_TMP/bare-display" || fail "no second X server"
export DISPLAY=":$(tr -dc '0-9' <"$E2E_TMP/bare-display")"
echo '{"AppLanguage": "en", "Left": 100, "Top": 80, "Width": 600, "Height": 700}' >"$SETTINGS_FILE"
start_app "$APP"
drag_from 90 36 80 60
read -r X Y W H < <(window_geometry)
[[ "$X $Y" == "180 140" ]] || fail "without a window manager the title drag by 80,60 gave $X $Y"
drag_from $((W - 18 - 5)) $((H - 48 - 18 - 5)) 100 -50
read -r X Y W H < <(window_geometry)
[[ "$W $H" == "700 650" ]] || fail "without a window manager the grip by 100,-50 gave $W x $H"
close_with_button
wait_app_exit
pass "move and resize without a window manager"
