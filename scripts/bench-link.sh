#!/usr/bin/env bash
# Link benchmark: orvex over a serial port to orvex-sim with the line rate emulated.
# For `summary` of an eleven-block chip (SORVIN) and for one 32-byte key burned with burn-key, at
# 115200 and 921600 baud: round trips, bytes on the line, the link time (first request received
# to last answer sent) and the host's share of it (from an answer to the next request: the
# program's own work between requests), the whole run's wall time, and the byte-time floor (the
# register bytes the command must move -- 4 per distinct register read, 4 per register write --
# at 10 bit times a byte). The last column compares the link time without the host's share with
# the floor: what the protocol costs over the bytes it must move.
# Usage: scripts/bench-link.sh [build dir]   (default build/release; run it on a quiet machine,
# as times under load are not the link's)
set -euo pipefail
build=${1:-build/release}
orvex=$build/bin/orvex
sim=$build/bin/orvex-sim
chip=sorvin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 32 /dev/urandom >"$work/key.bin"

now() { date +%s.%N; }

# run NAME BAUD ORVEX-ARGS...: one run against a fresh simulator; prints one table row.
run() {
    local name=$1 baud=$2
    shift 2
    rm -f "$work/efuse.bin" "$work/stats" "$work/device"
    "$sim" --chip "$chip" --line-rate "$baud" --efuse-file "$work/efuse.bin" \
        --stats "$work/stats" >"$work/device" &
    local sim_pid=$!
    for _ in $(seq 50); do [[ -s $work/device ]] && break; sleep 0.1; done
    local port
    port=$(head -1 "$work/device")
    local start end
    start=$(now)
    (cd "$work" && timeout 120 "$OLDPWD/$orvex" --chip "$chip" --port "$port" --baud "$baud" \
        --before no-reset --do-not-confirm "$@" >"$work/out" 2>&1) || {
        echo "run failed: $*" >&2; cat "$work/out" >&2; kill "$sim_pid"; exit 1; }
    end=$(now)
    kill -TERM "$sim_pid"
    wait "$sim_pid" || true
    awk -v name="$name" -v baud="$baud" -v start="$start" -v end="$end" '
        { s[$1] = $2 }
        END {
            floor = s["data_bytes"] * 10 / baud
            wall = end - start
            link = s["busy_seconds"] - s["host_seconds"]
            printf "| %-9s | %7d | %11d | %10d | %10d | %8.1f | %8.1f | %8.1f | %8.1f | %17.2f |\n",
                name, baud, s["answers_sent"], s["bytes_in"] + s["bytes_out"], s["data_bytes"],
                floor * 1000, s["busy_seconds"] * 1000, s["host_seconds"] * 1000, wall * 1000,
                link / floor
        }' "$work/stats"
}

echo "| command   |    baud | round trips | line bytes | data bytes | floor ms |  link ms |  host ms |  wall ms | (link-host)/floor |"
echo "|-----------|---------|-------------|------------|------------|----------|----------|----------|----------|-------------------|"
for baud in 115200 921600; do
    run summary "$baud" summary
    run burn-key "$baud" burn-key BLOCK_KEY0 key.bin XTS_AES_128_KEY
done
