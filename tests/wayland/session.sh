#!/usr/bin/env bash
# Runs a command inside a headless Wayland desktop: sway (WLR_BACKENDS=headless) with its own
# Xwayland, a D-Bus session bus, and xdg-desktop-portal with its -wlr (Screenshot) and -gtk
# (Access) backends, the screenshot permission granted beforehand, and a stand-in for the
# global-shortcuts backend that KDE's desktop has (shortcuts_portal.py, on Debian's python3 with
# python3-dbus, logging to $SHORTCUTS_LOG). Started as root, it runs the session as the
# unprivileged user nobody (sway refuses root) in a private /tmp (Xwayland takes the first free
# display from :0 up, and the -wlr backend writes its pictures to a fixed /tmp path).
#   tests/wayland/session.sh COMMAND [ARGS...]
# The command sees WAYLAND_DISPLAY, DISPLAY, SWAYSOCK, XDG_RUNTIME_DIR and the bus; exit 77 when the
# session cannot be had here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ ${1:-} != --inside ]]; then
  for tool in sway Xwayland pipewire dbus-run-session /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-wlr; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
  done
  /usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || { echo "SKIP: python3-dbus or python3-gi is missing (scripts/setup.sh installs them)"; exit 77; }
  [[ $(id -u) -eq 0 ]] || { echo "SKIP: the session needs root to make its private /tmp and drop to nobody"; exit 77; }
  base=$(mktemp -d /tmp/glimtra-wayland.XXXXXX)
  chmod 755 "$base"
  # The private /tmp holds the session's home and runtime folder too.
  mkdir -m 1777 "$base/tmp"
  mkdir -m 700 "$base/tmp/home" "$base/tmp/run"
  chown nobody:nogroup "$base/tmp/home" "$base/tmp/run"
  # The desktop's portal backends, and the stand-in for a global-shortcuts backend that this
  # desktop lacks (tests/wayland/shortcuts_portal.py, started inside).
  mkdir "$base/portals"
  cp /usr/share/xdg-desktop-portal/portals/*.portal "$here/glimtratest.portal" "$base/portals/"
  # A checkout or build under /tmp stays in its place inside the private /tmp: the outer /tmp is
  # reached through a bind of it taken before the private one covers it.
  kept=()
  for path in "$here" ${BUILD_DIR:+"$BUILD_DIR"}; do
    [[ $path == /tmp/* ]] || continue
    rest=${path#/tmp/}
    kept+=("${rest%%/*}")
  done
  mkdir "$base/tmp/.outer"
  status=0
  unshare --mount --propagation private -- bash -c '
    mount --bind "$1/portals" /usr/share/xdg-desktop-portal/portals || exit 77
    mount --bind /tmp "$1/tmp/.outer" || exit 77
    mount --rbind "$1/tmp" /tmp || exit 77
    for top in $2; do
      mkdir -p "/tmp/$top" && mount --bind "/tmp/.outer/$top" "/tmp/$top" || exit 77
    done
    shift 2
    exec setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"' \
    _ "$base" "${kept[*]}" env -i PATH="$PATH" HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/run LANG=C.UTF-8 \
    ${BUILD_DIR:+BUILD_DIR="$BUILD_DIR"} ${GLIMTRA_LOG:+GLIMTRA_LOG="$GLIMTRA_LOG"} \
    dbus-run-session -- bash "$here/session.sh" --inside "$@" || status=$?
  rm -rf "$base"
  exit $status
fi
shift

export XDG_CURRENT_DESKTOP=sway:GNOME XDG_SESSION_TYPE=wayland
export WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
cat >"$HOME/sway.config" <<CONFIG
output HEADLESS-1 resolution ${GLIMTRA_SCREEN_SIZE:-1920x1080} position 0 0
xwayland enable
# The program's window floats, as its README tells sway users to set.
for_window [class="GlimtraTranslator"] floating enable, move position 0 0
exec env >"$HOME/session.env"
CONFIG
sway --config "$HOME/sway.config" >"$HOME/sway.log" 2>&1 &
sway_pid=$!
trap 'kill $sway_pid 2>/dev/null; wait 2>/dev/null' EXIT
for _ in $(seq 150); do
  [[ -s $HOME/session.env ]] && grep -q '^DISPLAY=' "$HOME/session.env" && break
  kill -0 $sway_pid 2>/dev/null || { echo "SKIP: sway did not start: $(tail -5 "$HOME/sway.log")"; exit 77; }
  sleep 0.1
done
for name in WAYLAND_DISPLAY DISPLAY SWAYSOCK; do
  value=$(grep "^$name=" "$HOME/session.env" | head -n 1 | cut -d= -f2-)
  [[ -n $value ]] || { echo "SKIP: the session has no $name"; exit 77; }
  export "$name=$value"
done
# Xwayland answers once it is up.
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# The -wlr backend will not start without PipeWire (for its screen casts, unused here).
pipewire >"$HOME/pipewire.log" 2>&1 &
pipewire_pid=$!
trap 'kill $sway_pid $pipewire_pid 2>/dev/null; wait 2>/dev/null' EXIT
dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE SWAYSOCK
# On the bus before the portal starts and looks for its backends.
export SHORTCUTS_LOG=$HOME/shortcuts.log
/usr/bin/python3 "$here/shortcuts_portal.py" "$SHORTCUTS_LOG" >"$HOME/shortcuts_portal.err" 2>&1 &
shortcuts_pid=$!
trap 'kill $sway_pid $pipewire_pid $shortcuts_pid 2>/dev/null; wait 2>/dev/null' EXIT
for _ in $(seq 100); do grep -q '"ready"' "$SHORTCUTS_LOG" 2>/dev/null && break; sleep 0.1; done
# Screenshots for programs outside a sandbox (app id ""), granted before anything asks.
busctl --user call org.freedesktop.impl.portal.PermissionStore /org/freedesktop/impl/portal/PermissionStore \
  org.freedesktop.impl.portal.PermissionStore SetPermission sbssas screenshot true screenshot "" 1 yes
"$@"
