#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Quillbox for 64-bit Windows on Debian 12 with MinGW-w64, runs its
# test suites under Wine and makes the portable zip.
#
#   scripts/windows.sh            # every stage: deps qt build zip test
#   scripts/windows.sh qt         # one or more stages, in the order given
#   scripts/windows.sh ready      # exits 0 when Qt for Windows is in the cache
#
# Stages (each can be run again; each skips what is already done):
#   deps   installs MinGW-w64, Wine and the tools (apt-get), and adds a deb-src
#          entry for Debian's bookworm main so that Qt's source can be fetched
#   qt     fetches Debian's qt6-base source (6.4.2, the host's version), applies
#          Debian's patches and cross-builds the parts of qtbase Quillbox uses
#          into the cache; about 70 CPU-minutes, done once
#   build  cross-builds Quillbox and its tests into build-windows/
#   zip    makes build-windows/Quillbox-<version>-windows-x64.zip
#   test   runs the core and window suites, the Windows tests and the
#          end-to-end test of the zip (e2e_windows_portable) under Wine
#   e2e    the end-to-end test of the zip alone
#
# The Qt prefix is cached outside the checkout, in $QUILLBOX_WINDOWS_CACHE
# (default /var/cache/quillbox-windows), so that `git clean` keeps it.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$(pwd)

CACHE=${QUILLBOX_WINDOWS_CACHE:-/var/cache/quillbox-windows}
QT_VERSION=6.4.2
QT_DEB_VERSION=6.4.2+dfsg-10
QT_PREFIX=$CACHE/qt$QT_VERSION-mingw64
QT_SOURCE=$CACHE/qtbase-everywhere-src-$QT_VERSION
QT_BUILD=$CACHE/qt-build
BUILD=${QUILLBOX_WINDOWS_BUILD:-$SRC/build-windows}
JOBS=${QUILLBOX_WINDOWS_JOBS:-$(nproc)}
TRIPLE=x86_64-w64-mingw32
MINGW_GCC_LIB=$(ls -d /usr/lib/gcc/$TRIPLE/*-posix 2>/dev/null | sort -V | tail -n1 || true)

sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
log() { printf '== windows.sh: %s\n' "$*" >&2; }

# apt-get, waiting for another apt-get (another build, another session) to finish.
apt_get() {
  local try
  for try in $(seq 1 60); do
    if DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 "$@"; then
      return 0
    fi
    # apt-get update does not wait for the lists lock: try again while another holds it.
    if ! fuser /var/lib/apt/lists/lock /var/lib/dpkg/lock-frontend >/dev/null 2>&1; then
      return 1
    fi
    log "apt is busy, waiting"; sleep 10
  done
  return 1
}

stage_deps() {
  # Qt's source comes from Debian's archive: add a deb-src entry once.
  local srclist=/etc/apt/sources.list.d/quillbox-deb-src.sources
  local added=0
  if [ ! -f "$srclist" ] && \
     ! grep -rqsE '^(Types:.*deb-src|deb-src .*bookworm main)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    log "adding $srclist"
    $sudo tee "$srclist" >/dev/null <<'EOF'
# Added by Quillbox's scripts/windows.sh: Debian's qt6-base source for the Windows build.
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    added=1
  fi
  local packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 cmake ninja-build
                  qt6-base-dev qt6-base-dev-tools librsvg2-bin dpkg-dev xz-utils patch zip unzip
                  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
                  imagemagick xvfb xauth xdotool openbox psmisc)
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ] || [ $added = 1 ]; then
    apt_get update -qq
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

write_toolchain() {
  mkdir -p "$CACHE"
  cat > "$CACHE/mingw64.cmake.new" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER   $TRIPLE-gcc-posix)
set(CMAKE_CXX_COMPILER $TRIPLE-g++-posix)
set(CMAKE_RC_COMPILER  $TRIPLE-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$TRIPLE)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/wine)
EOF
  # Rewritten only when it changes, so that a finished Qt build is not reconfigured.
  if cmp -s "$CACHE/mingw64.cmake.new" "$CACHE/mingw64.cmake"; then rm "$CACHE/mingw64.cmake.new"
  else mv "$CACHE/mingw64.cmake.new" "$CACHE/mingw64.cmake"; fi
}

qt_ready() { [ -f "$QT_PREFIX/.quillbox-complete" ]; }

stage_qt() {
  if qt_ready; then log "Qt for Windows is in $QT_PREFIX"; return 0; fi
  write_toolchain
  mkdir -p "$CACHE/download"
  # 1. Debian's qt6-base source with Debian's patches, and a fix for 6.4's Windows plugin.
  if [ ! -f "$QT_SOURCE/.quillbox-patched" ]; then
    rm -rf "$QT_SOURCE" "$CACHE/debian"
    if ! ls "$CACHE"/download/qt6-base_*.orig.tar.xz >/dev/null 2>&1; then
      (cd "$CACHE/download" && apt-get source --download-only "qt6-base=$QT_DEB_VERSION")
    fi
    log "unpacking Qt's source"
    tar -C "$CACHE" -xf "$CACHE"/download/qt6-base_*.orig.tar.xz
    tar -C "$CACHE" -xf "$CACHE"/download/qt6-base_*.debian.tar.xz
    local p
    (cd "$QT_SOURCE" && for p in $(grep -v '^#' ../debian/patches/series | grep -v '^$'); do
       patch -p1 -s < "../debian/patches/$p"; done)
    # 6.4: the Windows plugin uses the DirectWrite font database, which QtGui builds
    # only with direct2d; guard its use the same way (harmless with direct2d on).
    sed -i -e 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
      "$QT_SOURCE/src/plugins/platforms/windows/qwindowsintegration.cpp"
    touch "$QT_SOURCE/.quillbox-patched"
  fi
  # 2. Configure only what Quillbox uses: Core, Gui, Widgets, Network, Test, the
  #    Windows platform plugin and style, and the offscreen plugin for the window
  #    tests (it needs freetype: Qt's bundled copy).
  local args=(
      -DCMAKE_TOOLCHAIN_FILE="$CACHE/mingw64.cmake" -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_INSTALL_PREFIX="$QT_PREFIX"
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
      -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DBUILD_SHARED_LIBS=ON
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
      -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
      -DFEATURE_xml=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no
      -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF
      -DFEATURE_ssl=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=OFF
      -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_fontconfig=OFF
      -DFEATURE_harfbuzz=ON -DFEATURE_system_harfbuzz=OFF
      -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
      -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=ON
      # direct2d on: the Windows plugin's DirectWrite font database needs it;
      # direct2d1_1 off: no second platform plugin (qdirect2d) built from the
      # same sources.
      -DFEATURE_direct2d=ON -DFEATURE_direct2d1_1=OFF -DFEATURE_tuiotouch=OFF
      -DFEATURE_tabletevent=OFF -DFEATURE_androiddeployqt=OFF
      -DFEATURE_testlib_selfcover=OFF -DFEATURE_sessionmanager=OFF)
  # Configured again (in place: what is built stays) when the options change.
  local argsFile=$QT_BUILD/.quillbox-configure-args
  if [ ! -f "$QT_BUILD/build.ninja" ] || [ "$(printf '%s\n' "${args[@]}")" != "$(cat "$argsFile" 2>/dev/null)" ]; then
    log "configuring qtbase $QT_VERSION for $TRIPLE"
    cmake -G Ninja -S "$QT_SOURCE" -B "$QT_BUILD" "${args[@]}"
    printf '%s\n' "${args[@]}" > "$argsFile"
  fi
  log "building qtbase (this takes about 70 CPU-minutes)"
  cmake --build "$QT_BUILD" --parallel "$JOBS"
  cmake --install "$QT_BUILD"
  touch "$QT_PREFIX/.quillbox-complete"
  log "Qt for Windows installed in $QT_PREFIX"
}

need_qt() {
  qt_ready || { echo "windows.sh: no Qt for Windows in $QT_PREFIX: run 'scripts/windows.sh deps qt' first" >&2; exit 1; }
}

stage_build() {
  need_qt
  # The end-to-end test compares with the Linux build's files when there is one.
  local linux=${QUILLBOX_LINUX_BINARY:-}
  [ -n "$linux" ] || { [ -x "$SRC/build/bin/Quillbox" ] && linux=$SRC/build/bin/Quillbox; } || true
  cmake -G Ninja -S "$SRC" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$QT_PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$CACHE/mingw64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_TESTING=ON -DQUILLBOX_BENCH=OFF -DQUILLBOX_LINUX_BINARY="$linux" >/dev/null
  cmake --build "$BUILD" --parallel "$JOBS"
}

# The environment the Windows programs run in under Wine. Wine passes no variable
# whose name starts with QT_: WINEQT_X reaches the program as QT_X.
wine_env() {
  export WINEPREFIX=${QUILLBOX_WINEPREFIX:-$CACHE/wineprefix}
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEQT_FORCE_STDERR_LOGGING=1
  export WINEPATH="$(winepath_of "$QT_PREFIX/bin");$(winepath_of "$MINGW_GCC_LIB");$(winepath_of /usr/$TRIPLE/lib)"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    log "making the Wine prefix $WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1 || true
    wineserver -w || true
  fi
}
# Wine maps / to drive Z:.
winepath_of() { printf 'Z:%s' "${1//\//\\}"; }

stage_test() {
  need_qt
  wine_env
  cd "$BUILD"
  # One suite at a time: with two at once under Wine a suite sometimes
  # lingers for minutes after its last test before its process ends.
  ctest --output-on-failure -j"${QUILLBOX_WINDOWS_TEST_JOBS:-1}" "$@"
}

# The DLLs a Windows binary imports, by name.
imports() { "$TRIPLE-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'; }

stage_zip() {
  need_qt
  local version name stage zip
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
  name=Quillbox-$version-windows-x64
  stage=$BUILD/zip/$name
  zip=$BUILD/$name.zip
  rm -rf "$BUILD/zip" "$zip"
  mkdir -p "$stage/platforms" "$stage/styles"
  cp "$BUILD/bin/Quillbox.exe" "$stage/"
  cp "$QT_PREFIX/plugins/platforms/qwindows.dll" "$stage/platforms/"
  if [ -f "$QT_PREFIX/plugins/styles/qwindowsvistastyle.dll" ]; then
    cp "$QT_PREFIX/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
  fi
  # Every DLL that the program and its plugins import, found in Qt's prefix or
  # MinGW's runtime, followed to the end; the system's own DLLs stay out.
  local queue=("$stage/Quillbox.exe" "$stage"/platforms/*.dll "$stage"/styles/*.dll) f dll found dir
  while [ ${#queue[@]} -gt 0 ]; do
    f=${queue[0]}; queue=("${queue[@]:1}")
    for dll in $(imports "$f"); do
      [ -f "$stage/$dll" ] && continue
      found=""
      for dir in "$QT_PREFIX/bin" "$MINGW_GCC_LIB" "/usr/$TRIPLE/lib"; do
        if [ -f "$dir/$dll" ]; then found=$dir/$dll; break; fi
      done
      [ -n "$found" ] || continue        # a DLL of Windows itself
      cp "$found" "$stage/"
      queue+=("$stage/$dll")
    done
  done
  rmdir "$stage/styles" 2>/dev/null || true
  # Stripped as a release is: the debugging symbols of MinGW's and Qt's
  # builds are most of their size.
  find "$stage" -name '*.dll' -o -name '*.exe' | while read -r f; do
    "$TRIPLE-strip" --strip-unneeded "$f"
  done
  # The licence travels with the program.
  sed 's/$/\r/' "$SRC/LICENSE" > "$stage/LICENSE.txt"
  (cd "$BUILD/zip" && find "$name" -exec touch -d @"${SOURCE_DATE_EPOCH:-0}" {} + && \
     find "$name" -type f | LC_ALL=C sort | zip -q -X -D "$zip" -@)
  log "made $zip:"
  unzip -l "$zip" >&2
}

stage_e2e() {
  need_qt
  wine_env
  cd "$BUILD"
  ctest --output-on-failure -R '^e2e_windows_portable$'
}

# `scripts/windows.sh ready`: exit 0 when the Qt for Windows is in the cache.
if [ "${1:-}" = ready ]; then qt_ready; exit; fi

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(deps qt build zip test)
for s in "${stages[@]}"; do
  case $s in
    deps|qt|build|test|zip|e2e) log "stage $s"; "stage_$s" ;;
    *) echo "windows.sh: unknown stage '$s' (deps qt build zip test e2e)" >&2; exit 2 ;;
  esac
done
