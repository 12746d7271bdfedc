#!/usr/bin/env bash
# Every configure preset other than dev (which ./check has built already) must
# configure and build, warnings as errors included, so a preset that only
# breaks under its own flags (-O3, sanitizers) cannot land unnoticed. Build
# only: the tests run in the dev build. Each preset keeps its own build folder,
# so a second run builds only what changed.
# quick: skip
set -euo pipefail
cd "$(dirname "$0")/../.."

jobs=${J36_JOBS:-$(nproc 2>/dev/null || echo 2)}
# A guard against a hung build, far above what a full build takes on 2 cores.
limit=${J36_PRESET_TIMEOUT:-2400}

mapfile -t presets < <(cmake --list-presets 2>/dev/null | sed -n 's/^ *"\([^"]*\)".*/\1/p' | grep -vx dev)
if [ "${#presets[@]}" -eq 0 ]; then
  echo "No presets besides dev found in CMakePresets.json" >&2
  exit 1
fi

failed=()
for p in "${presets[@]}"; do
  echo "Preset $p: configure and build (-j$jobs)"
  start=$(date +%s)
  log=$(mktemp)
  if timeout "$limit" cmake --preset "$p" >"$log" 2>&1 &&
     timeout "$limit" cmake --build "build/$p" -j "$jobs" >>"$log" 2>&1; then
    echo "Preset $p: OK ($(( $(date +%s) - start )) s)"
  else
    echo "Preset $p: FAILED; the end of its log:" >&2
    tail -n 40 "$log" >&2
    failed+=("$p")
  fi
  rm -f "$log"
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "Presets that do not build: ${failed[*]}" >&2
  exit 1
fi
