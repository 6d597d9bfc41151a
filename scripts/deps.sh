#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build and test dependencies from Debian's packages, if missing;
# with "faults", also what the fault runs need (scripts/faults.sh); with
# "package", also lintian, which checks the Debian package (scripts/package.sh).
set -euo pipefail
# The build renders the icon with rsvg-convert; the Debian package needs
# dpkg-shlibdeps and file; the install tests validate with desktop-file-utils
# and appstream, read the manual page with man and window icons with xprop;
# the full-disk test mounts a small tmpfs; the Wayland tests run the program
# with Qt's Wayland platform plugin under weston, and under sway, with a
# helper built on libwayland (pkgconf finds it) that asks sway for an
# activation token; lupdate and lrelease build the translations, and Qt's
# own translations are built in beside them; the benchmark that watches the
# program from outside (bench/outside.sh) sends keys and sees repaints
# through X11's XTest and Damage extensions.
packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev librsvg2-bin
          qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
          xvfb xauth xdotool openbox trayer xclip imagemagick
          dpkg-dev file desktop-file-utils appstream man-db x11-utils mount
          weston qt6-wayland sway libwayland-dev wayland-protocols pkgconf
          libx11-dev libxdamage-dev libxtst-dev)
# The fault runs: clang with libFuzzer and the sanitizer runtimes, and
# llvm-symbolizer for reports that name files and lines.
if [ "${1:-}" = faults ]; then
  packages+=(clang libclang-rt-14-dev llvm)
fi
if [ "${1:-}" = package ]; then
  packages+=(lintian)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing with apt-get: ${missing[*]}"
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
