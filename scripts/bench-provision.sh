#!/usr/bin/env bash
# Provisioning benchmark: the time per board of `provision` at 115200 baud over orvex-sim (each
# byte takes as long as the line rate needs), with the documented line example of
# docs/manifest.md (a MAC address and a serial number from the pools, a generated XTS key sealed
# to an escrow certificate, a secure-boot digest, BLOCK0 fields) on new boards, one after the other, on an SQLite store. Each board is timed
# beside a run of `identify` on the same board (the connection alone), in pairs, and the medians
# of both are reported with the median of their difference (what provisioning itself costs).
# Usage: scripts/bench-provision.sh [build dir] [boards]   (defaults: build/release, 10)
#   The build dir must hold a built orvex and orvex-sim. ctest does not run it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
boards=${2:-10}
orvex=$build/bin/orvex
sim=$build/bin/orvex-sim
work=$(mktemp -d)
trap 'kill ${sim_pid:-} 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

source "$root/scripts/lib/line_example.sh"
prepare_line_example "$root" "$orvex" 02:00:5e:10:00:00-02:00:5e:10:ff:ff 100000-199999

now() { date +%s.%N; }
provision_times=() identify_times=() differences=()
for ((i = 0; i < boards; i++)); do
    "$sim" --chip sorvin --efuse-file "board-$i.bin" --line-rate 115200 > sim.out &
    sim_pid=$!
    for _ in $(seq 50); do [[ -s sim.out ]] && break; sleep 0.1; done
    port=$(head -n 1 sim.out)
    line=(--chip sorvin --port "$port" --extend-efuse-table serial.csv)
    t0=$(now)
    "$orvex" "${line[@]}" identify >/dev/null
    t1=$(now)
    "$orvex" "${line[@]}" --do-not-confirm provision product.yaml --records line.db >/dev/null
    t2=$(now)
    kill $sim_pid; wait $sim_pid 2>/dev/null || true
    identify_times+=("$(awk "BEGIN { print $t1 - $t0 }")")
    provision_times+=("$(awk "BEGIN { print $t2 - $t1 }")")
    differences+=("$(awk "BEGIN { print ($t2 - $t1) - ($t1 - $t0) }")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { m = v[int((NR + 1) / 2)]; printf "%.2f", m }'; }
echo "boards: $boards at 115200 baud over orvex-sim"
echo "provision per board: $(median "${provision_times[@]}") s (median)"
echo "identify per board:  $(median "${identify_times[@]}") s (median, the connection and identity read)"
echo "difference:          $(median "${differences[@]}") s (median of the pairs)"
"$orvex" records verify --records line.db
