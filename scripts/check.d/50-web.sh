#!/usr/bin/env bash
# The web build played in headless Chromium (tests/web): builds dist/web/,
# installs the test's node modules when missing, runs the browser checks.
# quick: skip
set -euo pipefail
cd "$(dirname "$0")/../.."

timeout 1200 scripts/web --dist

# Debian's nodejs comes without npm; other builds of node bring their own.
if ! command -v npm >/dev/null 2>&1; then
  source scripts/setup.sh
  j36_install_packages npm
fi

cd tests/web
# node_modules is rebuilt from the lock file when the lock changed.
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  timeout 300 npm ci --no-audit --no-fund --loglevel=error
fi
timeout 600 node run.js --port 8137
