#!/usr/bin/env bash
# Builds the libraries of the Windows program from Debian 12's source packages, static, for
# x86_64-w64-mingw32, into one prefix outside the repository, and prints that prefix as the last
# line of its output (progress goes to standard error, build output to log files):
#
#   prefix=$(bash scripts/windows-deps.sh | tail -1)
#
# The prefix is /var/cache/glimtra-windows/<key> (GLIMTRA_WINDOWS_CACHE moves the cache), the
# key being a hash of RECIPE, the versions of the source packages and of the cross toolchain
# (listed in <prefix>/versions.txt). A finished prefix is reused (a few seconds); an interrupted
# build restarts. A cold build took 40 minutes on 2 cores that others were also using.
#
# In the prefix: static libraries, headers, pkg-config and CMake package files of GLFW, libpng,
# Leptonica, Tesseract, curl (Schannel), libunistring and stb (built from libstb as Debian
# builds libstb.a); nlohmann-json's headers, copied from the installed nlohmann-json3-dev (they
# hold nothing system-specific, but -I/usr/include would bring in the host's C library headers);
# Dear ImGui's sources with its GLFW and OpenGL 3 backends in src/imgui, for our build to compile;
# each source package's copyright file in share/licenses.
#
# Link line of a program using them: see the top of cmake/mingw-w64.cmake.
set -euo pipefail
shopt -s inherit_errexit

RECIPE=1 # raise when a change here or in cmake/mingw-w64.cmake should rebuild the libraries

SOURCES=(glfw3 libpng1.6 leptonlib tesseract curl libunistring libstb imgui)
TOOLCHAIN_PACKAGES=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
                    libz-mingw-w64-dev nlohmann-json3-dev)
PACKAGES=(mingw-w64 "${TOOLCHAIN_PACKAGES[@]}" binutils-mingw-w64-x86-64 dpkg-dev cmake make
          pkg-config autoconf automake libtool xz-utils ca-certificates)
TRIPLET=x86_64-w64-mingw32
MINGW_ROOT=/usr/$TRIPLET
ZLIB_FLAGS=(-DZLIB_LIBRARY=$MINGW_ROOT/lib/libz.a -DZLIB_INCLUDE_DIR=$MINGW_ROOT/include)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
toolchain=$here/../cmake/mingw-w64.cmake
cache=${GLIMTRA_WINDOWS_CACHE:-/var/cache/glimtra-windows}
jobs=$(nproc)

say() { echo "windows-deps: $*" >&2; }
die() { say "$*"; exit 1; }

# apt-get, waiting while another apt or dpkg holds its lock.
apt_get() {
  local out tries=0
  while :; do
    if out=$(DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>&1); then
      printf '%s\n' "$out"
      return 0
    fi
    if grep -qiE 'could not get lock|unable to acquire|is held by' <<<"$out" && ((++tries < 120)); then
      sleep 10
      continue
    fi
    printf '%s\n' "$out" >&2
    return 1
  done
}

# --- Debian packages of the build machine -------------------------------------------------------

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for p in "${PACKAGES[@]}"; do installed "$p" || missing+=("$p"); done
if ((${#missing[@]})); then
  [[ $(id -u) -eq 0 ]] || die "needs root to install: ${missing[*]}"
  say "installing ${missing[*]}"
  apt_get update -qq >/dev/null
  apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

mkdir -p "$cache"
exec 9>"$cache/.lock"
if ! flock -n 9; then
  say "waiting for another run to finish with $cache"
  flock 9
fi

# --- source packages, through a private sources list ---------------------------------------------

# deb-src lines for the bookworm suites of the Debian mirrors the machine already uses.
mirror_lines() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] || continue
    awk '$1 == "deb" { o = ""; i = 2
                       if ($2 ~ /^\[/) { while ($i !~ /\]$/) { o = o " " $i; i++ } o = o " " $i; i++ }
                       if ($(i+1) ~ /^bookworm/ && index(" " $0 " ", " main ")) print "deb-src" o, $i, $(i+1), "main" }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    awk 'function flush(   n, u, s, i, j) {
           if (types ~ /(^| )deb( |$)/ && enabled != "no" && (" " comps " ") ~ / main /) {
             n = split(uris, u, " "); split(suites, s, " ")
             for (i = 1; i <= n; i++) for (j in s) if (s[j] ~ /^bookworm/)
               print "deb-src" (key != "" ? " [signed-by=" key "]" : "") " " u[i] " " s[j] " main"
           }
           types = uris = suites = comps = key = enabled = ""
         }
         /^[ \t]*$/ { flush(); next }
         /^#/ { next }
         { field = tolower($1); sub(/:$/, "", field); $1 = ""; sub(/^ /, "") }
         field == "types" { types = $0 } field == "uris" { uris = $0 } field == "suites" { suites = $0 }
         field == "components" { comps = $0 } field == "signed-by" { key = $0 } field == "enabled" { enabled = $0 }
         END { flush() }' "$f"
  done
}

apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$cache/sources"
mirror_lines | sort -u >"$apt_dir/sources.list.new"
[[ -s $apt_dir/sources.list.new ]] || die "no Debian bookworm mirror found in /etc/apt/sources.list*"
mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o APT::Sandbox::User=root)
if ! apt-get "${apt_opts[@]}" update >"$apt_dir/update.log" 2>&1; then
  compgen -G "$apt_dir/lists/*Sources*" >/dev/null ||
    { tail -n 20 "$apt_dir/update.log" >&2; die "could not read the source package lists"; }
  say "could not refresh the source package lists; using the ones from $(date -r "$apt_dir/lists" +%F)"
fi

# Newest first, by Debian's version order.
versions_of() {
  local v sorted=() i
  for v in $(apt-cache "${apt_opts[@]}" showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -u); do
    i=${#sorted[@]}
    while ((i > 0)) && dpkg --compare-versions "$v" gt "${sorted[i-1]}"; do sorted[i]=${sorted[i-1]}; ((i--)); done
    sorted[i]=$v
  done
  printf '%s\n' "${sorted[@]}"
}

# The newest version that can be had: a mirror may list a version whose files it lacks.
declare -A version
: >"$apt_dir/download.log"
for pkg in "${SOURCES[@]}"; do
  for v in $(versions_of "$pkg"); do
    ok=$cache/sources/${pkg}_${v#*:}.ok
    if [[ ! -e $ok ]] && (cd "$cache/sources" &&
        apt-get "${apt_opts[@]}" source --download-only "$pkg=$v" >>"$apt_dir/download.log" 2>&1); then
      touch "$ok"
    fi
    if [[ -e $ok ]]; then version[$pkg]=$v; break; fi
  done
  [[ -n ${version[$pkg]:-} ]] || { tail -n 20 "$apt_dir/download.log" >&2; die "could not fetch the source package $pkg"; }
done

inputs() {
  echo "recipe $RECIPE"
  for pkg in "${SOURCES[@]}"; do echo "source $pkg ${version[$pkg]}"; done
  for p in "${TOOLCHAIN_PACKAGES[@]}"; do echo "package $p $(dpkg-query -W -f='${Version}' "$p")"; done
}
key=r$RECIPE-$(inputs | sha256sum | cut -c1-12)
prefix=$cache/$key

if [[ -e $prefix/.complete ]]; then
  echo "$prefix"
  exit 0
fi

# --- build ---------------------------------------------------------------------------------------

# Everything is installed into $stage and moved to $prefix when done; paths in text files
# (pkg-config, CMake package files) are rewritten then.
stage=$prefix.partial
work=$prefix.work
logs=$cache/logs/$key
rm -rf "$stage" "$work" "$prefix"
mkdir -p "$stage" "$work" "$logs"
say "building the Windows libraries into $prefix (logs in $logs)"
started=$SECONDS

export PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig PKG_CONFIG_PATH=
export WINEDEBUG=-all WINEPREFIX=$work/wine # only if a configure check runs a program

unpack() { # source package -> its unpacked folder
  local dsc=$cache/sources/${1}_${version[$1]#*:}.dsc
  dpkg-source -x "$dsc" "$work/$1" >/dev/null
  mkdir -p "$stage/share/licenses/$1"
  cp "$work/$1/debian/copyright" "$stage/share/licenses/$1/"
  echo "$work/$1"
}

cmake_build() { # source folder, extra configure flags...
  local src=$1; shift
  cmake -S "$src" -B "$src/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DGLIMTRA_WINDOWS_DEPS="$stage" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$src/build" -j"$jobs"
  cmake --install "$src/build"
}

build_glfw3() {
  local src
  src=$(unpack glfw3)
  cmake_build "$src" -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
}

build_libpng1.6() {
  local src
  src=$(unpack libpng1.6)
  cmake_build "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
              -DPNG_EXECUTABLES=OFF "${ZLIB_FLAGS[@]}"
}

build_leptonlib() {
  local src
  src=$(unpack leptonlib)
  cmake_build "$src" -DSW_BUILD=OFF -DBUILD_PROG=OFF "${ZLIB_FLAGS[@]}" \
              -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON -DCMAKE_DISABLE_FIND_PACKAGE_JPEG=ON \
              -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON
}

build_tesseract() {
  local src
  src=$(unpack tesseract)
  # Tesseract links "Ws2_32"; the import library is libws2_32.a and this file system minds case.
  # The toolchain file puts lib/ on the link path.
  ln -sf $MINGW_ROOT/lib/libws2_32.a "$stage/lib/libWs2_32.a"
  cmake_build "$src" -DSW_BUILD=OFF -DBUILD_TRAINING_TOOLS=OFF -DOPENMP_BUILD=OFF \
              -DDISABLE_ARCHIVE=ON -DDISABLE_CURL=ON -DGRAPHICS_DISABLED=ON -DBUILD_TESTS=OFF \
              -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON -DLeptonica_DIR="$stage/lib/cmake/leptonica"
}

build_curl() {
  local src
  src=$(unpack curl)
  cmake_build "$src" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_DISABLE_LDAP=ON \
              -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_ZLIB=OFF \
              -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DBUILD_TESTING=OFF \
              -DENABLE_UNICODE=ON -DBUILD_CURL_EXE=OFF
}

build_libunistring() {
  local src
  src=$(unpack libunistring)
  # Debian's patches touch configure.ac and Makefile.am, so regenerate as Debian does.
  (cd "$src" && autoreconf -fi)
  mkdir -p "$src/build"
  (cd "$src/build" &&
   ../configure --host=$TRIPLET --prefix="$stage" --disable-shared --enable-static \
                --enable-threads=windows CC=$TRIPLET-gcc-posix CFLAGS=-O2)
  make -C "$src/build/lib" -j"$jobs"
  make -C "$src/build/lib" install
}

build_libstb() {
  local src
  src=$(unpack libstb)
  make -C "$src" -j"$jobs" CC=$TRIPLET-gcc-posix AR=$TRIPLET-ar CFLAGS=-O2 MULTIARCH=$TRIPLET \
       PREFIX="$stage" LIBDIR=lib install-static install-header
}

build_imgui() {
  local src dest=$stage/src/imgui
  src=$(unpack imgui)
  mkdir -p "$dest/backends"
  cp "$src"/imgui*.cpp "$src"/imgui*.h "$src"/imstb_*.h "$src"/imconfig.h "$src"/LICENSE.txt "$dest/"
  cp "$src"/backends/imgui_impl_glfw.* "$src"/backends/imgui_impl_opengl3* "$dest/backends/"
}

build_nlohmann_json() {
  local f
  dpkg-query -L nlohmann-json3-dev | grep -E '^/usr/(include|share/cmake|share/pkgconfig)/.' |
    while read -r f; do
      [[ -f $f ]] || continue
      case $f in
        /usr/share/pkgconfig/*) mkdir -p "$stage/lib/pkgconfig"
                                sed "s|^prefix=.*|prefix=$stage|" "$f" >"$stage/lib/pkgconfig/${f##*/}" ;;
        *) install -D -m 0644 "$f" "$stage${f#/usr}" ;;
      esac
    done
  mkdir -p "$stage/share/licenses/nlohmann-json3"
  cp /usr/share/doc/nlohmann-json3-dev/copyright "$stage/share/licenses/nlohmann-json3/"
}

# With these, pkg-config --static gives a complete link line.
build_pkgconfig_fixups() {
  local pc=$stage/lib/pkgconfig
  cp $MINGW_ROOT/lib/pkgconfig/zlib.pc "$pc/"
  sed -i '/^Libs.private:/i Requires.private: libpng16' "$pc/lept.pc"
  sed -i 's/^Libs.private:.*/& -lws2_32/' "$pc/tesseract.pc"
  sed -i 's/^Cflags:.*/& -DCURL_STATICLIB/' "$pc/libcurl.pc"
}

# The link line of cmake/mingw-w64.cmake, tried on a program that uses each library.
build_link_check() {
  local d=$work/check
  mkdir -p "$d"
  cat >"$d/check.cpp" <<'EOF'
#include <GLFW/glfw3.h>
#include <curl/curl.h>
#include <leptonica/allheaders.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>
#include <tesseract/baseapi.h>
#include <unicase.h>
#include <cstdio>
int main() {
  int w = 0, h = 0, n = 0;
  unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  stbi_uc *pixels = stbi_load_from_memory(png, sizeof png, &w, &h, &n, 4);
  char *leptonica = getLeptonicaVersion();
  std::printf("%s\n%s\n%s\n%s\n%s %d\n", tesseract::TessBaseAPI::Version(), leptonica, curl_version(),
              glfwGetVersionString(), nlohmann::json{{"ok", pixels == nullptr}}.dump().c_str(), uc_toupper('a') == 'A');
  lept_free(leptonica);
}
EOF
  $TRIPLET-g++-posix -std=c++20 -O1 -DCURL_STATICLIB -I"$stage/include" -I"$stage/include/stb" \
    "$d/check.cpp" -o "$d/check.exe" -L"$stage/lib" \
    -static -ltesseract53 -lleptonica-1.82.0 -lpng16 -lz -lcurl -lglfw3 -lstb -lunistring \
    -lws2_32 -lcrypt32 -lbcrypt -lgdi32
}

step() { # name: runs build_<name>, its output into <name>.log
  local name=$1 t=$SECONDS rc
  say "$name ${version[$name]:-}"
  set +e
  (set -euo pipefail; "build_$name") >"$logs/$name.log" 2>&1
  rc=$?
  set -e
  if ((rc != 0)); then
    say "$name failed; the end of $logs/$name.log:"
    tail -n 40 "$logs/$name.log" >&2
    exit 1
  fi
  echo "$name $((SECONDS - t)) s" >>"$logs/times.txt"
}

lane() { local name; for name in "$@"; do step "$name"; done; }

# Two lanes: the long configure runs of curl and libunistring keep only one core busy.
: >"$logs/times.txt"
lane glfw3 libpng1.6 leptonlib tesseract &
first=$!
lane curl libunistring libstb imgui nlohmann_json &
second=$!
failed=0
wait $first || failed=1
wait $second || failed=1
((failed == 0)) || exit 1
step pkgconfig_fixups
step link_check

grep -rlIZ --fixed-strings "$stage" "$stage" | xargs -0 -r sed -i "s|$stage|$prefix|g"
inputs >"$stage/versions.txt"
echo "built in $((SECONDS - started)) s" >>"$logs/times.txt"
touch "$stage/.complete"
mv "$stage" "$prefix"
rm -rf "$work"
say "done in $((SECONDS - started)) s"
echo "$prefix"
