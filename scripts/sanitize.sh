#!/usr/bin/env bash
# Builds the panel, the emulator and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer (g++, build-asan) and runs the tests: the core's
# and the form's, the Qt window's on Qt's offscreen platform, the end-to-end
# tests against the emulator. A sanitizer's report ends the test that made
# it, which fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Leaks count too: the tests, the Qt window included, leave none at exit.
# (ASan's strict_string_checks stays off: it reports libxkbcommon's own
# strndup of a counted name when the window starts on X.) The build runs the
# tests to list them, so these hold for it as well.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLCDWALL_WERROR="${LCDWALL_WERROR:-OFF}" -DLCDWALL_SANITIZE=ON >/dev/null
# Everything, the programs too: tests may run them.
cmake --build build-asan -j"$(nproc)"
# The frame under a window manager is a matter of timing, which the slower
# sanitized program changes; the ordinary build's ctest checks it.
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -E '^FrameUnderWindowManager$'
