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
# Three ports side by side (the game's server, the redeploy's, the phone run's), free now:
# other checkouts on the same machine may run this check at the same time.
port=${J36_WEB_PORT:-$(python3 -c '
import socket
for p in range(8137, 8337, 3):
    try:
        for q in (p, p + 1, p + 2):
            with socket.socket() as s:
                s.bind(("127.0.0.1", q))
    except OSError:
        continue
    print(p)
    break
')}
timeout 600 node run.js --port "$port"
# The phone app: a filled screen, pictures through the file input kept over a
# reload and offline, progress to the desktop and back (needs build/dev).
timeout 600 node phone.js --port "$((port + 2))"
