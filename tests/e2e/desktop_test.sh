#!/usr/bin/env bash
# The window as a desktop sees it: its class is the one the menu entry names and it carries its
# icon; on a doubled scale (Xft.dpi 192) it is twice as large with its text rasterized at that
# size, it follows a change of scale while it runs, remembers its size in points and fits the
# monitor's work area.
# It changes the X server's resources, so it runs in a private server of its own, large enough
# for a doubled window.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ -z ${GLIMTRA_DESKTOP_SERVER:-} ]]; then
  command -v Xvfb >/dev/null || { echo "SKIP: no Xvfb"; exit 77; }
  GLIMTRA_DESKTOP_SERVER=1 GLIMTRA_SCREEN_SIZE=2400x2000 exec "$here/../../scripts/with-display.sh" bash "$0"
fi
source "$here/lib.sh"
APP="$BUILD_DIR/glimtra"
dpi() { echo "Xft.dpi: $1" | xrdb -merge; }
png_size() { python3 -c 'import struct,sys; print(*struct.unpack(">II", open(sys.argv[1],"rb").read(24)[16:24]))' "$1"; }
close_at_scale() {  # the close button's centre, 34 points from the right edge and 36 from the top
  local X Y W H
  read -r X Y W H < <(window_geometry)
  click_at $((W - 34 * $1)) $((36 * $1))
  wait_app_exit
}

# The class the menu entry expects, and the icon in the sizes task switchers use.
dpi 96
start_app "$APP"
class=$(xprop -id "$WIN" WM_CLASS)
[[ $class == "WM_CLASS(STRING) = \"glimtra\", \"${GLIMTRA_WM_CLASS:?}\"" ]] || fail "window class: $class"
icons=$(xprop -id "$WIN" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
[[ $icons == "Icon (16 x 16) Icon (32 x 32) Icon (48 x 48) Icon (64 x 64) Icon (128 x 128) " ]] ||
  fail "window icons: $icons"
close_at_scale 1
pass "window class and icon"

# A smoke run at 192 dpi: twice the pixels of one at 96 dpi, text twice as tall and as sharp.
export GLIMTRA_PREVIEW_LANGUAGE=en
timeout 30 "$APP" --ui-smoke "$E2E_TMP/single.png" || fail "smoke run at 96 dpi"
dpi 192
timeout 30 "$APP" --ui-smoke "$E2E_TMP/double.png" || fail "smoke run at 192 dpi"
[[ $(png_size "$E2E_TMP/single.png") == "520 880" ]] || fail "96 dpi screenshot $(png_size "$E2E_TMP/single.png")"
[[ $(png_size "$E2E_TMP/double.png") == "1040 1760" ]] || fail "192 dpi screenshot $(png_size "$E2E_TMP/double.png")"
read -r height1 blur1 < <(python3 "$here/text_sharpness.py" "$E2E_TMP/single.png" 1)
read -r height2 blur2 < <(python3 "$here/text_sharpness.py" "$E2E_TMP/double.png" 2)
((height1 > 8 && height2 >= 2 * height1 - 1 && height2 <= 2 * height1 + 1)) ||
  fail "title text $height1 px high at 96 dpi, $height2 px at 192 dpi"
python3 -c "import sys; sys.exit(not float(sys.argv[2]) < 0.7 * float(sys.argv[1]))" "$blur1" "$blur2" ||
  fail "title text at 192 dpi is blurred: edge ratio $blur2 against $blur1 at 96 dpi"
unset GLIMTRA_PREVIEW_LANGUAGE
pass "smoke run at 192 dpi: 1040 x 1760, title $height2 px high (96 dpi: $height1), edge ratio $blur2 ($blur1)"

# A normal run follows the scale while it runs; the settings keep points.
dpi 96
mkdir -p "$(dirname "$SETTINGS_FILE")"
echo '{"AppLanguage": "en", "Pin": false, "Left": 100, "Top": 80, "Width": 600, "Height": 700}' >"$SETTINGS_FILE"
start_app "$APP"
read -r X Y W H < <(window_geometry)
[[ "$W $H" == "600 700" ]] || fail "opened at $W x $H at 96 dpi"
dpi 192
wait_for 10 bash -c "[[ \$(xdotool getwindowgeometry --shell $WIN | grep -E 'WIDTH|HEIGHT' | tr '\n' ' ') == 'WIDTH=1200 HEIGHT=1400 ' ]]" ||
  fail "after the change to 192 dpi the window is $(window_geometry)"
close_at_scale 2
[[ $(settings_value Width) == "600.0" && $(settings_value Height) == "700.0" ]] ||
  fail "remembered $(settings_value Width) x $(settings_value Height) points at 192 dpi"
pass "follows a change to 192 dpi and remembers 600 x 700 points"

# Started at 192 dpi, the remembered points become pixels, the place included.
left=$(settings_value Left) top=$(settings_value Top)
start_app "$APP"
read -r X Y W H < <(window_geometry)
[[ "$W $H" == "1200 1400" ]] || fail "opened at $W x $H at 192 dpi"
python3 -c "import sys; sys.exit(not (abs(2 * float(sys.argv[1]) - int(sys.argv[3])) <= 1 and abs(2 * float(sys.argv[2]) - int(sys.argv[4])) <= 1))" \
  "$left" "$top" "$X" "$Y" || fail "remembered place $left,$top points opened at $X,$Y pixels"
close_at_scale 2
[[ $(settings_value Width) == "600.0" && $(settings_value Height) == "700.0" ]] || fail "size in points after a run at 192 dpi"
pass "opens at 192 dpi where and as large as it was"

# A work area too short for the window at 192 dpi (1000 pixels: 500 points, less than the
# smallest height): it opens as tall as the work area, so the status line shows.
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 2400, 1000"
start_app "$APP"
read -r X Y W H < <(window_geometry)
[[ "$W $H" == "1200 1000" ]] || fail "opened at $W x $H in a work area 1000 pixels high"
close_at_scale 2
pass "fits a work area smaller than its smallest size"

# A screen 1080 pixels high: at 192 dpi the window is cut to it and can be made smaller still;
# back at 96 dpi it has the size and place it had before, and that size is what is remembered.
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 2400, 1080"
dpi 96
echo '{"AppLanguage": "en", "Pin": false, "Left": 100, "Top": 100, "Width": 520, "Height": 880}' >"$SETTINGS_FILE"
start_app "$APP"
geometry_is() { [[ $(window_geometry) == "$1" ]]; }
dpi 192
wait_for 10 bash -c "read -r x y w h < <(xdotool getwindowgeometry --shell $WIN | grep -E '^(X|Y|WIDTH|HEIGHT)=' | cut -d= -f2 | tr '\n' ' '); ((w == 1040 && h <= 1080 && y >= 0 && y + h <= 1080))" ||
  fail "at 192 dpi on a 1080-pixel screen the window is $(window_geometry)"
dpi 96
wait_for 10 geometry_is "100 100 520 880" || fail "back at 96 dpi the window is $(window_geometry), not 100 100 520 880"
close_at_scale 1
[[ $(settings_value Height) == "880.0" ]] || fail "remembered a height of $(settings_value Height) points"
dpi 192
start_app "$APP"
xdotool windowsize --sync "$WIN" 1040 700
wait_for 10 bash -c "[[ \$(xdotool getwindowgeometry --shell $WIN | grep HEIGHT) == HEIGHT=700 ]]" ||
  fail "at 192 dpi the window cannot be made smaller than the screen: $(window_geometry)"
close_at_scale 2
pass "at 200 % on a 1080-pixel screen it fits and shrinks, and back at 100 % it has its size and place again"
