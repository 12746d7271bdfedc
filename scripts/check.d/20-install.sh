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

# The Debian package: built by CPack, it must carry the program, its assets and
# the desktop files, and say which libraries it needs (installing it is tried
# by hand on a fresh system; this machine is left alone).
(cd build/dev && cpack -G DEB -B "$tmp/deb" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; exit 1; }
deb=$(ls "$tmp"/deb/jigsaw36_*.deb)
dpkg-deb -c "$deb" >"$tmp/deb.list"
for f in ./usr/bin/jigsaw36 ./usr/share/jigsaw36/levels/catalogue.json ./usr/share/applications/$id.desktop \
         ./usr/share/metainfo/$id.metainfo.xml ./usr/share/icons/hicolor/512x512/apps/$id.png; do
  grep -q " $f\$" "$tmp/deb.list" || { echo "install: the package lacks $f" >&2; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q libsdl2-2.0-0 || { echo "install: the package names no SDL dependency" >&2; exit 1; }
echo "install: OK ($prefix/bin/jigsaw36 ran headless with its installed assets)"
