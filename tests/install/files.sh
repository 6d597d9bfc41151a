#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The build installed into a private DESTDIR: exactly the program, its
# desktop entry, icons, AppStream metainfo, manual page, copyright file,
# changelog and news; the desktop entry and the metainfo pass Debian's
# validators and name what is installed.
#   tests/install/files.sh <build folder>
set -euo pipefail
for tool in desktop-file-validate appstreamcli identify man; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
source "$(dirname "$0")/lib.sh"

# The icon's PNGs and the manual page are skipped by a build without
# rsvg-convert or gzip; it says so (ctest passes ON or OFF), and then they
# must be missing too.
sizes=(16 22 24 32 48 64 128 256)
pngs=${QB_ICON_PNGS:-ON} manual=${QB_MANUAL:-ON}
[ "$pngs" = ON ] || { echo "NOTE: the build rendered no PNG icons: not expected"; sizes=(); }
doc=$share/doc/quillbox
expected=("$bin/quillbox" "$share/applications/$appid.desktop" "$share/metainfo/$appid.metainfo.xml"
          "$share/icons/hicolor/scalable/apps/$appid.svg" "$doc/copyright")
gzipped=("$man/man1/quillbox.1.gz" "$doc/changelog.Debian.gz" "$doc/NEWS.gz")
[ "$manual" = ON ] && expected+=("${gzipped[@]}") || { echo "NOTE: the build had no gzip: no manual page, changelog or news expected"; gzipped=(); }
for s in "${sizes[@]}"; do expected+=("$share/icons/hicolor/${s}x${s}/apps/$appid.png"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(find "$dest" -type f -o -type l | sort) \
  || fail "the installed files differ from the expected ones (< expected, > installed)"

# The program: an executable for everyone.
[ "$(stat -c %a "$bin/quillbox")" = 755 ] || fail "quillbox is not mode 755"
head -c 4 "$bin/quillbox" | grep -q 'ELF' || fail "quillbox is not a program"
# Installed with --strip (as CPack installs for the package), it carries no
# symbols: the program is installed by a rule of its own, which CPack's
# strip does not reach by itself.
DESTDIR=$root/stripped cmake --install "$build" --strip >"$root/strip.log" 2>&1 \
  || { cat "$root/strip.log"; fail "cmake --install --strip failed"; }
stripped=$root/stripped$prefix/${QB_BINDIR:-bin}/quillbox
sections() { readelf -SW "$1" | sed -nE 's/^ *\[ *[0-9]+\] ([^ ]+).*/\1/p'; } # names, read whole
grep -qxE '\.(symtab|debug_info)' <<<"$(sections "$stripped")" && fail "quillbox installed with --strip keeps its symbols"
grep -qx '\.symtab' <<<"$(sections "$bin/quillbox")" || fail "quillbox installed without --strip was stripped"

# The icons: each PNG its size, the SVG a drawing.
for s in "${sizes[@]}"; do
  got=$(identify -format '%m %wx%h' "$share/icons/hicolor/${s}x${s}/apps/$appid.png")
  [ "$got" = "PNG ${s}x${s}" ] || fail "the ${s} px icon is $got"
done
grep -q '<svg' "$share/icons/hicolor/scalable/apps/$appid.svg" || fail "the scalable icon is no SVG"

# The desktop entry: valid, and it starts the installed command with the installed icon.
desktop=$share/applications/$appid.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || { echo "$out"; fail "desktop-file-validate failed"; }
[ -z "$out" ] || { echo "$out"; fail "desktop-file-validate warned"; }
entry() { sed -n "s/^$1=//p" "$desktop"; }
exec_cmd=$(entry Exec); exec_cmd=${exec_cmd%% *}
[ -x "$bin/$exec_cmd" ] || fail "Exec=$exec_cmd is not an installed program"
[ "$(entry Icon)" = "$appid" ] || fail "Icon= does not name the installed icon"
[ "$(entry Type)" = Application ] || fail "the entry is not an application"

# The metainfo: valid (any warning fails), launching this entry, release 1.3,
# a screenshot with a caption.
metainfo=$share/metainfo/$appid.metainfo.xml
appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli validate failed"
grep -q "<id>$appid</id>" "$metainfo" || fail "the metainfo's id is not $appid"
grep -q "<launchable type=\"desktop-id\">$appid.desktop</launchable>" "$metainfo" \
  || fail "the metainfo does not launch the desktop entry"
grep -q '<release version="1.3"' "$metainfo" || fail "the metainfo has no release 1.3"
grep -q '<caption>[^<]' "$metainfo" || fail "the screenshot has no caption"
grep -q '@[A-Z_]*@' "$metainfo" && fail "the metainfo holds an unconfigured @VALUE@"

# The licence, in Debian's machine-readable copyright format.
head -n1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "the copyright file is not in the machine-readable format"
grep -qx 'License: GPL-3.0-or-later' "$doc/copyright" || fail "the copyright file does not name GPL-3.0-or-later"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "the metainfo names no licence"

# Compressed files: whole, and with neither a file name nor a date inside
# (flags and time are zero), so that the same text gives the same bytes.
for gz in "${gzipped[@]}"; do
  gzip -t "$gz" || fail "$gz is no gzip file"
  [ "$(od -An -tx1 -j3 -N5 "$gz" | tr -d ' \n')" = 0000000000 ] || fail "$gz holds a name or a date"
done
[ "$manual" = ON ] || { echo "PASS"; exit 0; }
latest=$(zcat "$doc/changelog.Debian.gz" | sed -n 1p)
[[ $latest =~ ^quillbox\ \(1\.3-[0-9]+\)\  ]] || fail "the changelog's last entry is not for quillbox 1.3: $latest"

# The manual page: no warnings from man, and both modes' files.
warnings=$(MANWIDTH=80 man --warnings -l "$man/man1/quillbox.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings"; fail "man warned about the manual page"; }
page=$(MANWIDTH=200 man -l "$man/man1/quillbox.1.gz" 2>/dev/null)
for text in "~/.config/Quillbox/Quillbox.ini" "~/.local/share/Quillbox/Notes/" "Portable copy" "Installed copy" \
            "Quillbox 1.3"; do
  grep -qF -- "$text" <<<"$page" || fail "the manual page does not tell \"$text\""
done
grep -q '@[A-Z_]*@' <<<"$page" && fail "the manual page holds an unconfigured @VALUE@"
echo "PASS"
