#!/usr/bin/env bash
# The harness's extra check: every fuzz target for a short while (the monkey's
# short run and the crash-safety test are unit tests, run by ctest already).
# The picture decoder's corpus keeps the PNG whose chunk length runs past the
# end of the file, which once made the loader read for ever: a hang is a
# finding like a crash.
# quick: skip
set -euo pipefail
secs="${J36_FUZZ_SECONDS:-20}"
scripts/fuzz "$secs"
