#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer, leak
# checks) into build/fuzz and runs each from its seed corpus in fuzz/corpus/<target>/ for a
# bounded time. Fails on any crash, leak, hang (a single input taking over 10 s), memory blow-up or
# sanitizer report; the input that caused it is kept in build/fuzz/findings/.
#
#   scripts/fuzz.sh                 every target for 30 s (what CI runs)
#   scripts/fuzz.sh 600             every target for 10 minutes (a longer local run)
#   scripts/fuzz.sh 3600 efuse_file one target for an hour
#
# New inputs that a run finds are kept in build/fuzz/corpus/<target>/ and reused by the next run
# in the same build tree; copy the interesting ones into fuzz/corpus/<target>/ to keep them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
build=$root/build/fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVEX_FUZZ=ON -DORVEX_TESTS=OFF >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
    targets=(definition_loader dict_literal value_parsers argument_files efuse_file csv_table serial_frames
        manifest loader_session)
fi
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ORVEX_EFUSE_DEFS=$root/efuse_defs
mkdir -p "$build/findings"
failed=()
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    mkdir -p "$corpus"
    log=$build/$target.log
    echo "== fuzz_$target: $seconds s"
    # -close_fd_mask=1: the targets print what the program prints; keep only the fuzzer's report.
    if "$build/bin/fuzz_$target" "$corpus" "$root/fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
        >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "   clean: $runs runs, corpus $(ls "$corpus" | wc -l) inputs"
    else
        failed+=("$target")
        echo "   FAILED (the report follows; inputs in $build/findings/)"
        tail -n 60 "$log"
    fi
done

if ((${#failed[@]})); then
    echo "fuzzing: ${#failed[@]} of ${#targets[@]} targets failed: ${failed[*]}"
    exit 1
fi
echo "fuzzing: all ${#targets[@]} targets clean"
