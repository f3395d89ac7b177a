#!/usr/bin/env bash
# The command line without a display: -h/--help and -v/--version answer and exit 0; a mistake is
# one line on standard error naming --help, exit status 2, and no window is tried. A smoke run
# whose screenshot cannot be written says so and exits non-zero (it needs a display: run under
# scripts/with-display.sh, else that case is skipped).
set -euo pipefail
app="${BUILD_DIR:?}/glimtra"
version=${GLIMTRA_VERSION:?}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
headless() { env -u DISPLAY -u WAYLAND_DISPLAY LOCALAPPDATA="$tmp/appdata" "$app" "$@"; }

for option in --version -v; do
  out=$(headless "$option" 2>"$tmp/err") || fail "$option exited with $?"
  [[ $out == "Glimtra Translator $version" ]] || fail "$option printed '$out'"
  [[ ! -s $tmp/err ]] || fail "$option wrote to standard error: $(cat "$tmp/err")"
done

for option in --help -h; do
  headless "$option" >"$tmp/help" 2>"$tmp/err" || fail "$option exited with $?"
  [[ ! -s $tmp/err ]] || fail "$option wrote to standard error: $(cat "$tmp/err")"
  for expected in "Glimtra Translator $version" "--ui-smoke IMAGE" "-v, --version" "-h, --help" "Ctrl+Alt+C" \
                  "--capture" "--repeat" "--follow" \
                  "Ctrl+Alt+R" "Ctrl+V" "Ctrl+Enter" "Settings: $tmp/appdata/GlimtraTranslator/settings.json"; do
    grep -qF -- "$expected" "$tmp/help" || fail "$option does not mention '$expected'"
  done
done
[[ ! -e $tmp/appdata ]] || fail "--help created the settings folder"

# Mistakes: the arguments, then the words the one error line must hold.
mistakes=(
  "--bogus|unknown option '--bogus'"
  "-x|unknown option '-x'"
  "--ui-smoke|--ui-smoke needs"
  "--ui-smoke $tmp/shot.jpg|not '$tmp/shot.jpg'"
  "--ui-smoke $tmp/a.png --ui-smoke $tmp/b.png|given twice"
  "other --ui-smoke $tmp/shot.png|unexpected argument 'other'"
  "--ui-smoke=$tmp/shot.png|unknown option"
  "--bogus --help|unknown option '--bogus'"
  "--capture --follow|--capture and --follow cannot be given together"
  "--repeat --repeat|--repeat is given twice"
  "--capture --ui-smoke $tmp/shot.png|--capture does not go with --ui-smoke"
)
for case in "${mistakes[@]}"; do
  IFS='|' read -r arguments expected <<<"$case"
  status=0
  # shellcheck disable=SC2086 # the arguments are split on purpose
  headless $arguments >"$tmp/out" 2>"$tmp/err" || status=$?
  [[ $status -eq 2 ]] || fail "'$arguments' exited with $status"
  [[ ! -s $tmp/out ]] || fail "'$arguments' printed: $(cat "$tmp/out")"
  [[ $(wc -l <"$tmp/err") -eq 1 ]] || fail "'$arguments' wrote: $(cat "$tmp/err")"
  grep -qF -- "$expected" "$tmp/err" || fail "'$arguments' said: $(cat "$tmp/err")"
  grep -qF -- "--help" "$tmp/err" || fail "'$arguments' does not name --help: $(cat "$tmp/err")"
done
[[ ! -e $tmp/shot.png && ! -e $tmp/a.png ]] || fail "a mistake wrote a screenshot"

# A late --help still helps; a good command line without a display tries the window and fails.
headless --ui-smoke "$tmp/shot.png" --help >"$tmp/out" 2>&1 || fail "--help after --ui-smoke exited with $?"
grep -qF -- "--ui-smoke IMAGE" "$tmp/out" || fail "--help after --ui-smoke: $(cat "$tmp/out")"
status=0
headless --ui-smoke "$tmp/shot.png" >"$tmp/out" 2>"$tmp/err" || status=$?
[[ $status -eq 1 ]] || fail "a smoke run without a display exited with $status"
grep -q '^Error: ' "$tmp/err" || fail "no error line without a display"
echo "ok - -h, -v and mistakes without a display"

if [[ -n ${DISPLAY:-} ]]; then
  status=0
  LOCALAPPDATA="$tmp/appdata" timeout 30 "$app" --ui-smoke /nonexistent/x.png >"$tmp/out" 2>"$tmp/err" || status=$?
  [[ $status -eq 1 ]] || fail "an unwritable screenshot exited with $status"
  grep -q '^Error: could not write the screenshot to /nonexistent/x.png: No such file or directory$' "$tmp/err" ||
    fail "an unwritable screenshot said: $(cat "$tmp/err")"
  [[ ! -e /nonexistent/x.txt ]] || fail "a marker without a screenshot"
  echo "ok - an unwritable screenshot is an error"
fi
