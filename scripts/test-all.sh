#!/usr/bin/env bash
# The whole test suite: generated tables regenerated and compared, the
# native build and its tests, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the Windows DLL and its tests under Wine, the
# installed trees, and every fuzzer for a short while; the threads tests
# also run under ThreadSanitizer.
#
#   scripts/test-all.sh            everything
#   QZ_FUZZ_SECONDS=30 scripts/test-all.sh
#   QZ_STAGES="native windows" scripts/test-all.sh
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${QZ_JOBS:-$(nproc)}
fuzz_seconds=${QZ_FUZZ_SECONDS:-10}
stages=${QZ_STAGES:-"tables native native-asan native-tsan windows install fuzz"}

"$root/scripts/install-deps.sh" || exit 2

passed=0
failed=0
failures=()
stage() {  # stage NAME COMMAND...
  local name=$1
  shift
  echo "=== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$name")
    echo "=== $name FAILED"
  fi
}

build_and_test() {  # build_and_test PRESET
  cmake --preset "$1" >"build/$1.configure.log" 2>&1 || { cat "build/$1.configure.log"; return 1; }
  cmake --build --preset "$1" -j "$jobs" || return 1
  ctest --preset "$1" -j "$jobs" --timeout 900
}

check_tables() {
  local ok=0 script
  for script in tools/*/check.sh tests/*/check_*.sh; do
    [ -f "$script" ] || continue
    echo "--- $script"
    bash "$script" || ok=1
  done
  return $ok
}

check_install() {
  local prefix
  prefix=$(mktemp -d)
  bash scripts/check-install.sh "$prefix" || { rm -rf "$prefix"; return 1; }
  rm -rf "$prefix"
}

run_fuzzers() {
  cmake --preset fuzz >build/fuzz.configure.log 2>&1 || { cat build/fuzz.configure.log; return 1; }
  cmake --build --preset fuzz -j "$jobs" || return 1
  local ok=0 fuzzer corpus name max_len seeds
  for fuzzer in build/fuzz/bin/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    # The input size each target is meant for (fuzz/<target>.options) and
    # its seed corpus of real text (fuzz/corpus/<target>, read only).
    max_len=$(sed -n 's/^max_len *= *//p' "fuzz/$name.options" 2>/dev/null)
    seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
    corpus=$(mktemp -d)
    mkdir -p build/fuzz/artifacts
    if "$fuzzer" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=0 \
         ${max_len:+-max_len="$max_len"} -artifact_prefix="build/fuzz/artifacts/$name-" \
         "$corpus" "${seeds[@]}" >"$fuzzer.log" 2>&1; then
      echo "--- $(basename "$fuzzer"): $(grep -Eo 'Done [0-9]+ runs' "$fuzzer.log" | tail -1)"
    else
      echo "--- $(basename "$fuzzer") FAILED"
      tail -40 "$fuzzer.log"
      ok=1
    fi
    rm -rf "$corpus"
  done
  return $ok
}

mkdir -p build
for s in $stages; do
  case $s in
    tables) stage "generated tables match their generators" check_tables ;;
    native | native-asan | windows) stage "$s build and tests" build_and_test "$s" ;;
    # ThreadSanitizer: only the threads tests, built alone, to keep it short.
    native-tsan) stage "$s build and threads tests" build_and_test "$s" ;;
    install) stage "installed trees" check_install ;;
    fuzz) stage "fuzzers (${fuzz_seconds}s each)" run_fuzzers ;;
    *) echo "unknown stage $s" >&2; exit 2 ;;
  esac
done

echo
for f in "${failures[@]}"; do echo "failed: $f"; done
echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
