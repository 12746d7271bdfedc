#!/usr/bin/env bash
# The folders of game/ form layers: no include cycle between them, and the
# lowest (core, data) include nothing above them. Reads the includes only.
set -euo pipefail
python3 "$(dirname "$0")/15-layers.py"
