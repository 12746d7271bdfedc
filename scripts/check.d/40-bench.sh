#!/usr/bin/env bash
# Every benchmark program runs briefly, then one quick pass of the benchmark
# table (window figures included), so none of them rots. Bounded in time.
# quick: skip
set -euo pipefail
export SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 SDL_AUDIODRIVER=dummy
for b in build/dev/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "-- $(basename "$b")"
  log=$(mktemp)
  timeout 300 "$b" --benchmark_min_time=0.01 > /dev/null 2> "$log" || { cat "$log" >&2; rm -f "$log"; exit 1; }
  rm -f "$log"
done
echo "-- bench/run --quick"
timeout 600 bench/run --quick
