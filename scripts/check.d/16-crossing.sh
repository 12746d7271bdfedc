#!/usr/bin/env bash
# No include crosses a layer: the engine includes no game or app header, only
# engine/platform/ uses SDL, curl, SQLite or Emscripten (the program's own
# mains in app/ included; the web one talks to its page through Emscripten),
# the game includes neither a platform library nor a platform header. Reads
# the includes only.
set -euo pipefail
python3 "$(dirname "$0")/16-crossing.py"
