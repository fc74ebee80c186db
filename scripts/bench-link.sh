#!/usr/bin/env bash
# Link benchmark: orvex over a serial port to orvex-sim with the line rate emulated (a benchmark
# to run by hand, not a test).
#
# Rows (sorvin unless named): summary; burn-efuse of 1 and of 5 BLOCK0 fields; burn-key of one
# 256-bit key; burn-key of a 512-bit XTS key over two blocks (pellix); apply-config of 5 fields
# and 2 keys; at 115200 and 921600 baud. Then the provisioning line at 115200: 5 fields, a key
# and a custom MAC on one command line, as boards a minute on one port.
#
# Columns: round trips (answers the simulator sent), bytes on the line both ways, the data bytes
# (the register bytes the command must move: 4 per distinct register read, 4 per register write)
# and their floor (those bytes at 10 bit times a byte); line ms, the time all the bytes on the
# line take; link ms, from the first request received to the last answer sent, and of that the
# pauses the requests asked the loader for and the host's share (from an answer to the next
# request: the program's own work); wall ms, the whole orvex process; and link / floor. What link
# ms holds beyond line, pause and host ms is the loader's own work and the round trips' turns. Every figure is the
# median of RUNS runs (default 5), each against a fresh simulator and a blank chip.
# Usage: scripts/bench-link.sh [build dir] [runs]   (default build/release, 5)
set -euo pipefail
build=${1:-build/release}
runs=${2:-5}
orvex=$(realpath "$build/bin/orvex")
sim=$(realpath "$build/bin/orvex-sim")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 32 /dev/urandom >"$work/key.bin"
head -c 32 /dev/urandom >"$work/key2.bin"
head -c 64 /dev/urandom >"$work/key512.bin"
cat >"$work/manifest.yaml" <<'EOF'
chip: sorvin
fields:
  DIS_ICACHE: 1
  DIS_TWAI: 1
  DIS_DIRECT_BOOT: 1
  DIS_FORCE_DOWNLOAD: 1
  USB_SWAP_DP_DM: 1
keys:
  BLOCK_KEY0:
    purpose: XTS_AES_128_KEY
    file: key.bin
  BLOCK_KEY1:
    purpose: USER
    file: key2.bin
EOF
five_fields=(DIS_ICACHE 1 DIS_TWAI 1 DIS_DIRECT_BOOT 1 DIS_FORCE_DOWNLOAD 1 USB_SWAP_DP_DM 1)

now() { date +%s.%N; }

# once CHIP BAUD ORVEX-ARGS...: one run against a fresh simulator; prints
# "round_trips line_bytes data_bytes floor_ms link_ms host_ms wall_ms pause_ms".
once() {
    local chip=$1 baud=$2
    shift 2
    rm -f "$work/efuse.bin" "$work/stats" "$work/device"
    "$sim" --chip "$chip" --line-rate "$baud" --efuse-file "$work/efuse.bin" \
        --stats "$work/stats" >"$work/device" &
    local sim_pid=$!
    for _ in $(seq 50); do [[ -s $work/device ]] && break; sleep 0.1; done
    local port start end
    port=$(head -1 "$work/device")
    start=$(now)
    (cd "$work" && timeout 120 "$orvex" --chip "$chip" --port "$port" --baud "$baud" \
        --before no-reset --do-not-confirm "$@" >"$work/out" 2>&1) || {
        echo "run failed: $*" >&2; cat "$work/out" >&2; kill "$sim_pid"; exit 1; }
    end=$(now)
    kill -TERM "$sim_pid"
    wait "$sim_pid" || true
    awk -v baud="$baud" -v start="$start" -v end="$end" '
        { s[$1] = $2 }
        END {
            printf "%d %d %d %.3f %.3f %.3f %.3f %.3f\n", s["answers_sent"],
                s["bytes_in"] + s["bytes_out"], s["data_bytes"], s["data_bytes"] * 10 / baud * 1000,
                s["busy_seconds"] * 1000, s["host_seconds"] * 1000, (end - start) * 1000,
                ("paused_us" in s) ? s["paused_us"] / 1000 : -1
        }' "$work/stats"
}

# The median of each column over the runs (lines on standard input).
median() {
    local lines cols
    lines=$(cat)
    cols=$(head -1 <<<"$lines" | wc -w)
    for ((c = 1; c <= cols; ++c)); do
        cut -d' ' -f"$c" <<<"$lines" | sort -g |
            awk '{ v[NR] = $1 } END { printf "%s ", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
    done
    echo
}

# row NAME CHIP BAUD ORVEX-ARGS...
row() {
    local name=$1 chip=$2 baud=$3
    shift 3
    for _ in $(seq "$runs"); do once "$chip" "$baud" "$@"; done | median |
        awk -v name="$name" -v baud="$baud" '{
            pause = $8 < 0 ? "-" : sprintf("%.1f", $8)  # a simulator that does not count them
            printf "| %-28s | %6d | %5d | %6d | %5d | %7.1f | %7.1f | %7.1f | %6s | %6.1f | %7.1f | %5.2f |\n",
                name, baud, $1, $2, $3, $4, $2 * 10 / baud * 1000, $5, pause, $6, $7, $5 / $4 }'
}

echo "| command (sorvin unless named) | baud | round trips | line bytes | data bytes | floor ms | line ms | link ms | pause ms | host ms | wall ms | link / floor |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
for baud in 115200 921600; do
    row "summary" sorvin "$baud" summary
    row "burn-efuse, 1 field" sorvin "$baud" burn-efuse DIS_ICACHE 1
    row "burn-efuse, 5 fields" sorvin "$baud" burn-efuse "${five_fields[@]}"
    row "burn-key, 256-bit key" sorvin "$baud" burn-key BLOCK_KEY0 key.bin XTS_AES_128_KEY
    row "burn-key, 512-bit key (pellix)" pellix "$baud" burn-key BLOCK_KEY0 key512.bin \
        XTS_AES_256_KEY
    row "apply-config, 5 fields 2 keys" sorvin "$baud" apply-config manifest.yaml
done

# The provisioning line: one orvex run per board.
line_stats=$(for _ in $(seq "$runs"); do
    once sorvin 115200 burn-efuse "${five_fields[@]}" burn-key BLOCK_KEY0 key.bin XTS_AES_128_KEY \
        burn-custom-mac AA:CD:EF:01:02:03
done | median)
echo
awk '{ printf "provisioning line at 115200 (5 fields, a key, a custom MAC): %d round trips, " \
       "%.0f ms a board, %.0f boards a minute on one port\n", $1, $7, 60000 / $7 }' <<<"$line_stats"
