#!/usr/bin/env bash
# Starts the panel, after installing what is missing and building it where
# its sources changed. An up-to-date panel starts at once: this then costs
# one question to dpkg and one look at the sources' times.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# Whether any source of the panel is newer than its last build by this
# script (build/.panel-built). What cannot change the program (the tests,
# benchmarks, fuzz targets, emulator, scripts and texts) is not looked at.
stamp=build/.panel-built
sources_changed() {
  [ -n "$(find . \( -path './build*' -o -path './.git' -o -path './tests' -o -path './bench' \
                   -o -path './fuzz' -o -path './sim' -o -path './scripts' -o -path './.ci' \
                   -o -name '*.md' \) -prune -o -newer "$stamp" -print -quit)" ]
}

if [ ! -x build/lcdwall ] || [ ! -f "$stamp" ] || sources_changed; then
  # Stamped as of the build's start: a source saved during it counts next time.
  mkdir -p build
  touch "$stamp.new"
  bash scripts/build-panel.sh lcdwall
  mv "$stamp.new" "$stamp"
fi
exec ./build/lcdwall "$@"
