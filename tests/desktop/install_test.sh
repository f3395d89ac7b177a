#!/usr/bin/env bash
# cmake --install lays out a desktop program: the binary, a valid menu entry that matches the
# window's class, the icon in every size, AppStream metadata and a manual page.
set -euo pipefail
build=${BUILD_DIR:?}
id=${GLIMTRA_APP_ID:?}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share

[[ -x $prefix/bin/glimtra ]] || fail "bin/glimtra missing"
[[ $("$prefix/bin/glimtra" --version) == "Glimtra Translator ${GLIMTRA_VERSION:?}" ]] || fail "installed --version"

desktop=$share/applications/$id.desktop
[[ -f $desktop ]] || fail "no menu entry $desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the menu entry"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(entry StartupWMClass) == "${GLIMTRA_WM_CLASS:?}" ]] || fail "StartupWMClass is '$(entry StartupWMClass)'"
[[ $(entry Exec) == glimtra && $(entry Icon) == "$id" ]] || fail "Exec or Icon of the menu entry"

[[ -s $share/icons/hicolor/scalable/apps/$id.svg ]] || fail "no scalable icon"
python3 - "$share/icons/hicolor" "$id" <<'PY' || fail "PNG icons"
import os, struct, sys
root, name = sys.argv[1], sys.argv[2]
for size in (16, 24, 32, 48, 64, 128, 256):
    path = os.path.join(root, f"{size}x{size}", "apps", name + ".png")
    data = open(path, "rb").read(24)
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    assert struct.unpack(">II", data[16:24]) == (size, size), (path, struct.unpack(">II", data[16:24]))
PY

metainfo=$share/metainfo/$id.metainfo.xml
[[ -f $metainfo ]] || fail "no AppStream metadata"
grep -q "<release version=\"$GLIMTRA_VERSION\"" "$metainfo" || fail "AppStream release is not $GLIMTRA_VERSION"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >"$prefix/appstream.log" 2>&1 ||
    fail "appstreamcli rejects the metadata: $(cat "$prefix/appstream.log")"
else
  echo "note: appstreamcli not installed, AppStream metadata not validated"
fi

manual=$share/man/man1/glimtra.1.gz
[[ -f $manual ]] || fail "no manual page"
for language in tr de es it pt; do
  grep -q "^Name\[$language\]=" "$desktop" && grep -q "^Comment\[$language\]=" "$desktop" ||
    fail "the menu entry's name or comment is not translated into $language"
done
LC_ALL=C.UTF-8 man --warnings -l "$manual" 2>"$prefix/man.err" | grep -q 'Ctrl+Alt+C' || fail "manual page"
[[ ! -s $prefix/man.err ]] || fail "manual page warnings: $(cat "$prefix/man.err")"
echo "ok - installed layout"
