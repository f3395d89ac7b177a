#!/usr/bin/env bash
# --version and --help answer without a display and exit 0; other arguments still start the window
# (which, without a display, fails the usual way).
set -euo pipefail
app="${BUILD_DIR:?}/glimtra"
version=${GLIMTRA_VERSION:?}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$app" --version 2>"$tmp/err") || fail "--version exited with $?"
[[ $out == "Glimtra Translator $version" ]] || fail "--version printed '$out'"
[[ ! -s $tmp/err ]] || fail "--version wrote to standard error: $(cat "$tmp/err")"

LOCALAPPDATA="$tmp/appdata" env -u DISPLAY "$app" --help >"$tmp/help" 2>"$tmp/err" || fail "--help exited with $?"
[[ ! -s $tmp/err ]] || fail "--help wrote to standard error: $(cat "$tmp/err")"
for expected in "Glimtra Translator $version" "--ui-smoke IMAGE" "--version" "Ctrl+Alt+C" "Ctrl+Alt+R" \
                "Ctrl+V" "Ctrl+Enter" "Settings: $tmp/appdata/GlimtraTranslator/settings.json"; do
  grep -qF -- "$expected" "$tmp/help" || fail "--help does not mention '$expected'"
done
[[ ! -e $tmp/appdata ]] || fail "--help created the settings folder"

# Only as the first argument; elsewhere they are ignored like any other argument, so the program
# tries to open its window and reports that it cannot.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY LOCALAPPDATA="$tmp/appdata" "$app" --ui-smoke "$tmp/shot.png" --version \
  >"$tmp/out" 2>"$tmp/err" || status=$?
[[ $status -eq 1 ]] || fail "a smoke run without a display exited with $status"
grep -q '^Error: ' "$tmp/err" || fail "no error line without a display"
[[ ! -s $tmp/out ]] || fail "a late --version printed: $(cat "$tmp/out")"
echo "ok - --version and --help without a display"
