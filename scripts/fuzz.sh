#!/usr/bin/env bash
# Fuzzes every parser and editor of the panel and the emulator with libFuzzer
# under ASan and UBSan, one target after another:
#   ./scripts/fuzz.sh [RUNS [SECONDS [TARGET...]]]
# RUNS inputs per target (default 1000000), each target stopping early after
# SECONDS (default 0: no limit); the TARGETs named, or all of them. One line
# per target: inputs run, wall time, peak memory, coverage (edges and
# features) and the corpus size, then "ok" or what went wrong. A target's
# whole output is in build-fuzz/logs/TARGET.log, an input that failed in
# build-fuzz/crashes/TARGET/; the corpus grows in build-fuzz/corpus/TARGET/
# from the seeds of fuzz/corpus/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-1000000}"
seconds="${2:-0}"
bash scripts/install-deps.sh --fuzz
# The logo's decoder, libjpeg, built from Debian's source with the same
# sanitizers and coverage as the targets: the fuzzer then steers by what
# happens inside it.
bash scripts/build-libjpeg.sh --fuzz build-fuzz/libjpeg
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLCDWALL_WERROR="${LCDWALL_WERROR:-OFF}" \
      -DLCDWALL_CORE_ONLY=ON -DLCDWALL_BUILD_TESTS=OFF -DLCDWALL_FUZZ=ON \
      -DLCDWALL_JPEG_PREFIX="$PWD/build-fuzz/libjpeg" >/dev/null

# Each target with its own options: the longest input worth trying, and for
# the logo, whose few bytes may claim a picture of any size, the limits that
# make a decode out of proportion fail: 256 MB in one allocation, 2 GB in
# all, 30 s for one input.
targets=(decoder_fuzz ini_fuzz profile_file_fuzz port_name_fuzz title_text_fuzz text_frame_fuzz logo_fuzz telnet_fuzz
         control_line_fuzz routing_file_fuzz videohub_block_fuzz labels_file_fuzz log_model_fuzz web_change_fuzz
         schedule_file_fuzz)
declare -A options=(
  [decoder_fuzz]="-max_len=256"
  [ini_fuzz]="-max_len=2048"
  [profile_file_fuzz]="-max_len=2048"
  [port_name_fuzz]="-max_len=512"
  [title_text_fuzz]="-max_len=1024"
  [text_frame_fuzz]="-max_len=512"
  [telnet_fuzz]="-max_len=1024"
  [control_line_fuzz]="-max_len=1024"
  [routing_file_fuzz]="-max_len=4096"
  [videohub_block_fuzz]="-max_len=4096"
  [labels_file_fuzz]="-max_len=4096"
  [log_model_fuzz]="-max_len=1024"
  [web_change_fuzz]="-max_len=4096"
  [schedule_file_fuzz]="-max_len=4096"
  [logo_fuzz]="-max_len=16384 -malloc_limit_mb=256 -rss_limit_mb=2048 -timeout=30"
)
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}" logo_seeds
[ $# -gt 2 ] && targets=("${@:3}")

# The logo's seeds: small JPEG files of each kind of coding, and the shipped logo.
rm -rf build-fuzz/seeds/logo_fuzz
mkdir -p build-fuzz/seeds/logo_fuzz build-fuzz/logs
./build-fuzz/logo_seeds build-fuzz/seeds/logo_fuzz
cp assets/UserLogo/default.jpg build-fuzz/seeds/logo_fuzz/
# The decoder's corpus used to be build-fuzz/corpus itself.
mkdir -p build-fuzz/corpus/decoder_fuzz
find build-fuzz/corpus -maxdepth 1 -type f -exec mv -t build-fuzz/corpus/decoder_fuzz {} +

failed=0
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  mkdir -p "$corpus" "build-fuzz/crashes/$t"
  seeds=()
  for dir in "fuzz/corpus/$t" "build-fuzz/seeds/$t"; do
    [ -d "$dir" ] && seeds+=("$dir")
  done
  log=build-fuzz/logs/$t.log
  limit=()
  [ "$seconds" -gt 0 ] && limit=(-max_total_time="$seconds")
  start=$(date +%s%N)
  status=0
  # shellcheck disable=SC2086  # the options are words
  "./build-fuzz/$t" -runs="$runs" "${limit[@]}" ${options[$t]} -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crashes/$t/" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  elapsed=$(awk -v ns=$(( $(date +%s%N) - start )) 'BEGIN { printf "%.1f", ns / 1e9 }')
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
  coverage=$(grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*' "$log" | tail -n 1 | sed 's/ corp:/, corpus/')
  if [ "$status" -eq 0 ]; then
    result=ok
  else
    failed=1
    what=$(grep -m 1 -oE 'ERROR: libFuzzer: [a-z-]+|ERROR: AddressSanitizer: [a-z-]+|runtime error: .*|property does not hold: .*' "$log" || echo "exit status $status")
    artifact=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
    result="FAILED: $what${artifact:+, input $artifact}"
  fi
  printf 'fuzz: %-17s %8s runs %7s s  peak %4s MB  %s  %s\n' \
    "$t" "${executed:-?}" "$elapsed" "${rss:-?}" "${coverage:-no coverage}" "$result"
done

if [ "$failed" -ne 0 ]; then
  for t in "${targets[@]}"; do
    if grep -qE 'ERROR: |property does not hold' "build-fuzz/logs/$t.log"; then
      echo "---- $t (build-fuzz/logs/$t.log)"
      grep -v -E '^(#[0-9]|INFO:|\s+NEW_FUNC|"|###)' "build-fuzz/logs/$t.log" | tail -n 60
    fi
  done
  exit 1
fi
