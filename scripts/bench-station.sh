#!/usr/bin/env bash
# Station benchmark: one `orvex provision` process on N ports (N = 1, 2, 4, 8, 16), each port an
# orvex-sim at 115200 baud (each byte takes as long as the line rate needs), with the documented
# line example of docs/manifest.md on new boards and an SQLite store. Each round starts N new
# boards and provisions them in one job; the table gives boards per minute, the efficiency
# against N times the rate of one port, and the CPU time (user + system) of orvex per board.
# The simulated boards keep their eFuse files on a tmpfs (/dev/shm when there is one): each
# simulator syncs its file at every write, and N of them syncing through the one disk journal
# the store uses would measure the simulators, not the station (real boards hold their eFuses
# themselves). The store stays on the disk, in the working folder.
# Usage: scripts/bench-station.sh [build dir] [rounds] [port counts...]
#   defaults: build/release, 10 rounds, 1 2 4 8 16. The build dir must hold a built orvex and
#   orvex-sim. ctest does not run it; run it on a quiet machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
rounds=${2:-10}
shift $(($# > 2 ? 2 : $#))
counts=("$@")
[[ ${#counts[@]} -gt 0 ]] || counts=(1 2 4 8 16)
orvex=$build/bin/orvex
sim=$build/bin/orvex-sim
work=$(mktemp -d)
board_files=$work
[[ -d /dev/shm && -w /dev/shm ]] && board_files=$(mktemp -d -p /dev/shm)
sim_pids=()
trap 'for p in "${sim_pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work" "$board_files"' EXIT
cd "$work"

source "$root/scripts/lib/line_example.sh"
prepare_line_example "$root" "$orvex" 02:00:5e:10:00:00-02:00:5e:ff:ff:ff 100000-999999

TIMEFORMAT='%R %U %S'
echo "load average at the start: $(cut -d ' ' -f 1-3 /proc/loadavg)"
one_port_rate=
printf '%-6s %-8s %-15s %-11s %s\n' ports boards "boards/minute" efficiency "CPU s/board"
board_number=0
for n in "${counts[@]}"; do
    wall=0 cpu=0 boards=0
    for ((r = 0; r < rounds; r++)); do
        ports=() sim_pids=()
        for ((i = 0; i < n; i++)); do
            board_number=$((board_number + 1))
            "$sim" --chip sorvin --efuse-file "$board_files/board-$board_number.bin" --line-rate 115200 \
                > "sim-$i.out" &
            sim_pids+=($!)
        done
        for ((i = 0; i < n; i++)); do
            for _ in $(seq 50); do [[ -s sim-$i.out ]] && break; sleep 0.1; done
            ports+=(--port "$(head -n 1 "sim-$i.out")")
        done
        { time "$orvex" --chip sorvin "${ports[@]}" --extend-efuse-table serial.csv \
            --do-not-confirm provision product.yaml --records line.db >job.out 2>&1; } 2> time.txt \
            || { cat job.out >&2; exit 1; }
        read -r real user sys < time.txt
        wall=$(awk "BEGIN { print $wall + $real }")
        cpu=$(awk "BEGIN { print $cpu + $user + $sys }")
        boards=$((boards + n))
        for p in "${sim_pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null || true; done
        sim_pids=()
    done
    rate=$(awk "BEGIN { print $boards * 60 / $wall }")
    [[ -n $one_port_rate ]] || one_port_rate=$(awk "BEGIN { print $rate / $n }")
    printf '%-6s %-8s %-15.1f %-11.2f %.3f\n' "$n" "$boards" "$rate" \
        "$(awk "BEGIN { print $rate / ($n * $one_port_rate) }")" \
        "$(awk "BEGIN { print $cpu / $boards }")"
done
echo "load average at the end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
"$orvex" records verify --records line.db
