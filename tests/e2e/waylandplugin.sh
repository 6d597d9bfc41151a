# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the Wayland scripts before anything else: ends the test as
# skipped (77) when Qt's Wayland platform plugin is not installed. Needs:
# $binary.
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || true)
if [ -z "$plugins" ]; then
  core=$(ldd "$binary" | awk '/libQt6Core\.so/ { print $3 }')
  plugins=$(dirname "$core")/qt6/plugins
fi
[ -e "$plugins/platforms/libqwayland-generic.so" ] \
  || { echo "SKIP: Qt's Wayland platform plugin is not installed (qt6-wayland)"; exit 77; }
