#!/usr/bin/env bash
# Installs the dev build into a temporary prefix, checks the desktop entry and
# metainfo, and runs the installed program headless from a folder outside the
# source tree (so it must find its assets beside itself).
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$(pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
cmake --install build/dev --prefix "$prefix" >"$tmp/install.log"

id=net.jigsaw36.Jigsaw36
for f in bin/jigsaw36 share/jigsaw36/levels/catalogue.json share/jigsaw36/game.json \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg; do
  test -e "$prefix/$f" || { echo "install: $f missing" >&2; exit 1; }
done
for n in 16 22 24 32 48 64 128 256 512; do
  test -s "$prefix/share/icons/hicolor/${n}x${n}/apps/$id.png" || { echo "install: ${n}px icon missing" >&2; exit 1; }
done
desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" >"$tmp/as.log" ||
  { cat "$tmp/as.log" >&2; exit 1; }

# Run from outside the tree; the log must name the installed assets, not the build's.
cd "$tmp"
"$prefix/bin/jigsaw36" --headless --frames 120 --fixed-step 0.0166667 --seed 3 --data-dir "$tmp/data" \
  --screenshot "$tmp/shot.png" 2>"$tmp/stderr.log"
grep -q "assets $prefix/share/jigsaw36" "$tmp/data/jigsaw36.log" ||
  { echo "install: the installed program did not use its own assets" >&2; cat "$tmp/data/jigsaw36.log" >&2; exit 1; }
if grep -q "\[ERROR\]" "$tmp/data/jigsaw36.log"; then
  echo "install: the installed program logged errors" >&2; grep "\[ERROR\]" "$tmp/data/jigsaw36.log" >&2; exit 1
fi
test -s "$tmp/shot.png"
cd "$src"

# The Debian package: built by CPack, it must carry the program where games go,
# its assets, the desktop files, a copyright file naming every asset's licence,
# a changelog and a manual page, and say which libraries it needs (installing
# it is tried by hand on a fresh system; this machine is left alone).
(cd build/dev && cpack -G DEB -B "$tmp/deb" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; exit 1; }
deb=$(ls "$tmp"/deb/jigsaw36_*.deb)
dpkg-deb -c "$deb" >"$tmp/deb.list"
for f in ./usr/games/jigsaw36 ./usr/share/games/jigsaw36/levels/catalogue.json ./usr/share/applications/$id.desktop \
         ./usr/share/metainfo/$id.metainfo.xml ./usr/share/icons/hicolor/512x512/apps/$id.png \
         ./usr/share/doc/jigsaw36/copyright ./usr/share/doc/jigsaw36/changelog.gz ./usr/share/man/man6/jigsaw36.6.gz; do
  grep -q " $f\( -> .*\)\?\$" "$tmp/deb.list" || { echo "install: the package lacks $f" >&2; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q libsdl2-2.0-0 || { echo "install: the package names no SDL dependency" >&2; exit 1; }
# Libraries the program opens while it runs (sound, fonts, HTTP, HEIF) are
# invisible to dpkg-shlibdeps: every library the program names, linked or
# opened, must be in Depends under the package that ships it here.
depends=$(dpkg-deb -f "$deb" Depends)
for so in $(strings build/dev/app/jigsaw36 | grep -oE 'lib[A-Za-z0-9_+]+(-[0-9.]+)?\.so(\.[0-9]+)+' | sort -u); do
  # (awk reads to the end: a reader that stops early would break the pipe)
  lib=$(ldconfig -p | awk -v so="$so" '$1 == so && !found { found = $NF } END { print found }')
  [ -n "$lib" ] || { echo "install: the program names $so, which is not installed here" >&2; exit 1; }
  real=$(readlink -f "$lib")
  pkg=""
  # dpkg knows a file by the path its package gave it: /usr/lib or /lib (merged /usr).
  for path in "$real" "${real#/usr}" "$lib"; do
    pkg=$( (dpkg -S "$path" 2>/dev/null || true) | awk -F: 'NR == 1 { print $1 }')
    [ -z "$pkg" ] || break
  done
  [ -n "$pkg" ] || continue  # not from a package (built by hand): nothing to name
  case ", $depends," in
    *", $pkg "*|*", $pkg,"*) ;;
    *) echo "install: the package does not depend on $pkg (for $so)" >&2; exit 1 ;;
  esac
done
# Every asset the package carries is named in its copyright file.
mkdir "$tmp/root"
dpkg-deb -x "$deb" "$tmp/root"
copyright="$tmp/root/usr/share/doc/jigsaw36/copyright"
for f in $(cd assets && find levels sounds music fonts -type f ! -name catalogue.json | sort); do
  grep -q "assets/$f\b" "$copyright" || { echo "install: the copyright file does not name assets/$f" >&2; exit 1; }
done
# The packaged program finds its assets in the games layout.
"$tmp/root/usr/games/jigsaw36" --headless --frames 10 --fixed-step 0.0166667 --seed 3 --data-dir "$tmp/data-deb" \
  2>"$tmp/stderr-deb.log" || true
grep -q "assets $tmp/root/usr/share/games/jigsaw36" "$tmp/data-deb/jigsaw36.log" ||
  { echo "install: the packaged program did not find its assets" >&2; cat "$tmp/data-deb/jigsaw36.log" >&2; exit 1; }
if command -v lintian >/dev/null; then
  # Debian's own checks: no error may remain (warnings and notes are shown).
  lintian --fail-on error "$deb" >"$tmp/lintian.log" 2>&1 ||
    { echo "install: lintian found errors in the package:" >&2; cat "$tmp/lintian.log" >&2; exit 1; }
  echo "install: lintian: $(grep -c '^E:' "$tmp/lintian.log" || true) errors, $(grep -c '^W:' "$tmp/lintian.log" || true) warnings"
  grep '^W:' "$tmp/lintian.log" || true
else
  echo "install: lintian is not installed; the package was not checked by it"
fi
echo "install: OK ($prefix/bin/jigsaw36 ran headless with its installed assets)"
