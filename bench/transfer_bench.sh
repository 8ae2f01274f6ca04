#!/usr/bin/env bash
# Copies one file (1 GiB by default) from this computer to an sftp peer on 127.0.0.1 and back,
# through `vantrelfs cp` and through the storage library's own `rclone copyto`, in the same run,
# and prints times, throughputs and the ratios (vantrelfs throughput / rclone throughput; aim: at
# least 0.9). The download is a single large file, so `vantrelfs cp` takes the resumable path
# (a partial file filled by a ranged read of the library child).
# Each copy runs ROUNDS times (3 by default), the two tools taking turns; the best time counts.
# Usage: bench/transfer_bench.sh [build-folder] [size-in-MiB] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
MIB=${2:-1024}
ROUNDS=${3:-3}
BIN="$PWD/$BUILD/engine/vantrelfs"
# A scratch folder $WORK, removed at the end with the peer.
. bench/sftppeer.sh
mkdir -p "$WORK/src" "$WORK/peer" "$WORK/root" "$WORK/down-vantrelfs" "$WORK/down-rclone"
head -c "$((MIB * 1024 * 1024))" /dev/urandom > "$WORK/src/big.bin"

start_sftp_peer "$WORK/peer"
RC=(env -u AWS_CA_BUNDLE rclone --config "$WORK/rclone.conf")

# Runs one command (it must succeed) and keeps the best time of its label in BEST[label].
declare -A BEST
timed() {
    local label=$1 t0 t1 secs
    shift
    t0=$(date +%s.%N)
    "$@" > "$WORK/out" 2>&1 || { echo "$label failed:" >&2; cat "$WORK/out" >&2; exit 1; }
    t1=$(date +%s.%N)
    secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')
    if [ -z "${BEST[$label]:-}" ] || awk -v a="$secs" -v b="${BEST[$label]}" 'BEGIN { exit !(a < b) }'; then
        BEST[$label]=$secs
    fi
}

# Fresh names on the peer each round: the peer's own cache doesn't see files removed behind it.
for round in $(seq "$ROUNDS"); do
    rm -f "$WORK/down-vantrelfs/big.bin" "$WORK/down-rclone/big.bin"
    timed up_v "$BIN" cp "$WORK/src/big.bin" "rclone:peer:up-vantrelfs-$round"
    timed up_r "${RC[@]}" copyto "$WORK/src/big.bin" "peer:up-rclone-$round/big.bin"
    timed down_v "$BIN" cp "rclone:peer:up-rclone-$round/big.bin" "$WORK/down-vantrelfs"
    timed down_r "${RC[@]}" copyto "peer:up-vantrelfs-$round/big.bin" "$WORK/down-rclone/big.bin"
    cmp -s "$WORK/src/big.bin" "$WORK/down-vantrelfs/big.bin" || { echo "download differs" >&2; exit 1; }
    cmp -s "$WORK/src/big.bin" "$WORK/peer/up-vantrelfs-$round/big.bin" || { echo "upload differs" >&2; exit 1; }
    rm -rf "$WORK/peer/up-vantrelfs-$round" "$WORK/peer/up-rclone-$round"
done
up_v=${BEST[up_v]} up_r=${BEST[up_r]} down_v=${BEST[down_v]} down_r=${BEST[down_r]}

printf 'file: %d MiB, sftp peer on 127.0.0.1, best of %d rounds; load average %s\n' "$MIB" "$ROUNDS" "$(cut -d' ' -f1-3 /proc/loadavg)"
awk -v m="$MIB" -v uv="$up_v" -v ur="$up_r" -v dv="$down_v" -v dr="$down_r" 'BEGIN {
    printf "%-36s %8s s %9.1f MiB/s\n", "upload   vantrelfs cp", uv, m / uv;
    printf "%-36s %8s s %9.1f MiB/s\n", "upload   rclone copyto", ur, m / ur;
    printf "%-36s %8s s %9.1f MiB/s\n", "download vantrelfs cp (resumable path)", dv, m / dv;
    printf "%-36s %8s s %9.1f MiB/s\n", "download rclone copyto", dr, m / dr;
    printf "throughput ratio (vantrelfs / rclone): upload %.2f  download %.2f (aim: at least 0.9)\n", ur / uv, dr / dv }'
