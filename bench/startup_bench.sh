#!/usr/bin/env bash
# Startup and idle cost of the real window against a bare GLFW + Dear ImGui window, side by side:
# wall time from start to the smoke marker, peak memory of the smoke run, and the CPU that a normal
# run uses while it sits idle for 10 seconds.
#   bench/startup_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${2:-5}
cmake -S . -B "$BUILD" -DGLIMTRA_TOOLS=ON >/dev/null
cmake --build "$BUILD" --target glimtra baseline-window >/dev/null
[[ -n ${DISPLAY:-} ]] || exec scripts/with-display.sh "$0" "$@"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export LOCALAPPDATA="$out/appdata"

# Prints "<seconds> <peak KiB>" for one run of the command, which must write $out/shot.txt.
measure() {
  rm -f "$out/shot.png" "$out/shot.txt"
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$out/rss" "$@" "$out/shot.png" >/dev/null 2>&1
  end=$(date +%s.%N)
  [[ -s $out/shot.txt ]] || { echo "no marker from $*" >&2; exit 1; }
  echo "$(echo "$end - $start" | bc -l) $(cat "$out/rss")"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for name in glimtra baseline; do
  : >"$out/$name.times"; : >"$out/$name.rss"
  for _ in $(seq "$RUNS"); do
    if [[ $name == glimtra ]]; then
      read -r t m < <(measure "$BUILD/glimtra" --ui-smoke)
    else
      read -r t m < <(measure "$BUILD/baseline-window")
    fi
    echo "$t" >>"$out/$name.times"; echo "$m" >>"$out/$name.rss"
  done
done

t_app=$(median <"$out/glimtra.times"); t_base=$(median <"$out/baseline.times")
m_app=$(median <"$out/glimtra.rss"); m_base=$(median <"$out/baseline.rss")
printf 'start to marker (median of %d): glimtra %.3f s, baseline %.3f s, ratio %.2f (target <= 1.5)\n' \
  "$RUNS" "$t_app" "$t_base" "$(echo "$t_app / $t_base" | bc -l)"
printf 'peak memory (median):          glimtra %d KiB, baseline %d KiB, ratio %.2f (target <= 1.3)\n' \
  "$m_app" "$m_base" "$(echo "$m_app / $m_base" | bc -l)"

# Idle: a normal run left alone for 10 seconds after it settled.
"$BUILD/glimtra" >/dev/null 2>&1 &
pid=$!
sleep 3
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep 10
after=$(ticks)
kill "$pid"; wait "$pid" 2>/dev/null || true
hz=$(getconf CLK_TCK)
printf 'idle CPU over 10 s:            %.2f%% of one core (target < 1%%)\n' \
  "$(echo "($after - $before) * 100 / $hz / 10" | bc -l)"
