#!/usr/bin/env bash
# Installs what is missing, builds, and starts the matrix switcher emulator,
# linked as COM9 for the panel (other options: ./build/lcdwall-sim --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build-panel.sh lcdwall lcdwall-sim
if [ $# -eq 0 ]; then set -- --link 9; fi
exec ./build/lcdwall-sim "$@"
