#!/usr/bin/env bash
# Every .cpp and .h of the code folders is named by a build file: a file merged
# without being listed would otherwise drop out of the build or the tests.
# Reads the build files only.
set -euo pipefail
python3 "$(dirname "$0")/12-sources.py"
