#!/usr/bin/env bash
# Checks that every C++ source of the tree is in the style of .clang-format;
# names each file that is not and exits non-zero. With --fix, formats them.
#   bash scripts/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
fix=""
[ "${1:-}" = --fix ] && fix=1
command -v clang-format >/dev/null || bash scripts/install-deps.sh
mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' 2>/dev/null || find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
drift=()
for f in "${sources[@]}"; do
  [ -f "$f" ] || continue
  if ! clang-format --style=file "$f" | cmp -s - "$f"; then
    if [ -n "$fix" ]; then clang-format --style=file -i "$f"; else drift+=("$f"); fi
  fi
done
if [ ${#drift[@]} -gt 0 ]; then
  echo "check-format: ${#drift[@]} file(s) differ from .clang-format (bash scripts/check-format.sh --fix):"
  printf '  %s\n' "${drift[@]}"
  exit 1
fi
echo "check-format: ${#sources[@]} sources in the .clang-format style"
