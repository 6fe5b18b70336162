#!/usr/bin/env bash
# Installs what is missing, builds the panel (only what running it needs)
# and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build-panel.sh lcdwall
exec ./build/lcdwall "$@"
