#!/usr/bin/env bash
# cpack -G DEB makes a package of the installed layout whose dependencies come from the linked
# libraries, plus the English recognition data, with the other five languages recommended; with
# its copyright file, changelog and compressed manual page it passes lintian.
set -euo pipefail
build=${BUILD_DIR:?}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || fail "cpack: $(cat "$out/cpack.log")"
deb=$(find "$out" -maxdepth 1 -name '*.deb')
[[ $(wc -l <<<"$deb") -eq 1 && -f $deb ]] || fail "expected one package, found: $deb"
[[ $(basename "$deb") == "glimtra_${GLIMTRA_VERSION:?}_amd64.deb" ]] || fail "package file $(basename "$deb")"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == glimtra && $(field Version) == "$GLIMTRA_VERSION" ]] || fail "package name or version"

depends=$(field Depends)
depended=" $(sed 's/ *([^)]*)//g; s/,/ /g' <<<"$depends") "
for package in tesseract-ocr-eng ca-certificates libc6 libstdc++6 libglfw3 libtesseract5 libcurl4 libx11-6 \
               libpng16-16 libstb0 libfreetype6 libharfbuzz0b; do
  [[ $depended == *" $package "* ]] || fail "Depends lacks $package: $depends"
done
recommends=$(field Recommends)
for language in tur deu spa ita por; do
  grep -q "tesseract-ocr-$language" <<<"$recommends" || fail "Recommends lacks tesseract-ocr-$language: $recommends"
done
grep -q tesseract-ocr-eng <<<"$recommends" && fail "English is recommended as well as needed"
grep -q fonts-noto-color-emoji <<<"$recommends" || fail "Recommends lacks the colour emoji font: $recommends"

dpkg-deb -x "$deb" "$out/root"
for path in usr/bin/glimtra "usr/share/applications/${GLIMTRA_APP_ID:?}.desktop" \
            "usr/share/icons/hicolor/48x48/apps/$GLIMTRA_APP_ID.png" usr/share/man/man1/glimtra.1.gz \
            usr/share/doc/glimtra/copyright usr/share/doc/glimtra/changelog.gz; do
  [[ -e $out/root/$path ]] || fail "the package lacks /$path"
done
changelog_version=$(dpkg-parsechangelog -l "$out/root/usr/share/doc/glimtra/changelog.gz" -S Version)
[[ $changelog_version == "$GLIMTRA_VERSION" ]] || fail "the changelog's latest entry is $changelog_version"

# Debian's package checker: no error and no warning (informational tags are not failures).
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1 || fail "lintian: $(grep -v '^running with root' "$out/lintian.log")"
else
  fail "lintian is not installed (scripts/setup.sh installs it)"
fi
[[ $("$out/root/usr/bin/glimtra" --version) == "Glimtra Translator $GLIMTRA_VERSION" ]] || fail "packaged --version"
echo "ok - Debian package: $(field Depends)"
