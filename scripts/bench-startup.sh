#!/usr/bin/env bash
# Start-up benchmark: scripts call orvex once per value, so a run should cost little more than
# starting any process. For every chip it times `--virt summary`, `--virt summary --format json`,
# `--virt dump` and `--help`, each run right after a run of `true` (interleaved, so load on the
# machine hits both alike), and reports per command and chip the medians of the paired ratios
# (orvex / true) of CPU time (user + system, the work a start-up costs) and of wall time, with the
# median CPU times. Exits 1 when any CPU ratio exceeds the limit.
# Usage: scripts/bench-startup.sh [build dir] [repetitions] [limit]
#   defaults: build/release, 30 repetitions, a limit of 4. The build dir is configured and built
#   as the README's commands do (RelWithDebInfo) when needed; only the program is built.
#   The runs are timed by scripts/spawn-timer.c (compiled here with cc), which spawns them
#   without a shell's fork. Wall time is unreliable under load, CPU time less so: run it alone,
#   on a quiet machine if you can. ctest does not run it.
#   ORVEX=<program> times that program instead of building one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
reps=${2:-30}
limit=${3:-4}

if [[ -n ${ORVEX:-} ]]; then
    orvex=$ORVEX   # a program built elsewhere, for comparisons
else
    if [[ -f $build/CMakeCache.txt ]]; then
        type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
        if [[ $type != RelWithDebInfo ]]; then
            echo "bench-startup: $build is a $type build; the benchmark needs RelWithDebInfo" >&2
            exit 2
        fi
    else
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$build" --target orvex >/dev/null
    orvex=$build/bin/orvex
fi
true_program=$(command -v true)
if [[ $true_program != /* ]]; then true_program=/bin/true; fi

# The chips, from the --chip choices of the help: "[auto|lumet|rostik|...]".
mapfile -t chips < <("$orvex" --help 2>/dev/null | sed -n 's/.*--chip \[auto|\([^]]*\)\].*/\1/p' |
    tr '|' '\n')
if ((${#chips[@]} == 0)); then
    echo "bench-startup: no chip list in '$orvex --help'" >&2
    exit 2
fi

commands=("--virt summary" "--virt summary --format json" "--virt dump" "--help")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/spawn-timer" "$root/scripts/spawn-timer.c"

# One line per chip and command; every one must work before it is timed.
for chip in "${chips[@]}"; do
    for command in "${commands[@]}"; do
        echo "$orvex --chip $chip $command" >>"$work/lines"
        # shellcheck disable=SC2086
        if ! "$orvex" --chip "$chip" $command >"$work/out" 2>&1; then
            echo "bench-startup: 'orvex --chip $chip $command' failed:" >&2
            cat "$work/out" >&2
            exit 2
        fi
    done
done

# Interleaved pairs (true, then the command), output to a file as a script that keeps it would.
"$work/spawn-timer" "$reps" "$true_program" "$work/out" "$work/lines" >"$work/times"

awk -v limit="$limit" -v reps="$reps" -v orvex="$orvex" '
    function median(list, n,    sorted, i, j, t) {
        for (i = 1; i <= n; ++i) sorted[i] = list[i]
        for (i = 2; i <= n; ++i)
            for (j = i; j > 1 && sorted[j - 1] > sorted[j]; --j) {
                t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t
            }
        return n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
    }
    FNR == NR {
        sub("^" orvex " --chip ", "")
        chip[NR - 1] = $1; sub("^[^ ]+ ", ""); command[NR - 1] = $0; nlines = NR
        next
    }
    {
        n = ++count[$1]
        true_cpu[$1, n] = $3 * 1000; orvex_cpu[$1, n] = $5 * 1000
        cpu_ratio[$1, n] = $5 / $3; wall_ratio[$1, n] = $4 / $2
    }
    END {
        printf "| %-8s | %-28s | %12s | %13s | %10s | %11s |\n", "chip", "command", "true cpu ms",
            "orvex cpu ms", "cpu ratio", "wall ratio"
        printf "|----------|------------------------------|--------------|---------------|" \
            "------------|-------------|\n"
        worst = 0; failed = 0
        for (k = 0; k < nlines; ++k) {
            n = count[k]
            for (i = 1; i <= n; ++i) {
                a[i] = true_cpu[k, i]; b[i] = orvex_cpu[k, i]; c[i] = cpu_ratio[k, i]
                w[i] = wall_ratio[k, i]
            }
            m = median(c, n)
            if (m > worst) worst = m
            if (m > limit) failed = 1
            printf "| %-8s | %-28s | %12.2f | %13.2f | %10.2f | %11.2f |\n", chip[k], command[k],
                median(a, n), median(b, n), m, median(w, n)
        }
        printf "\nmedians of %d paired runs each; worst cpu ratio %.2f (limit %s)\n", reps, worst, limit
        exit failed
    }' "$work/lines" "$work/times"
