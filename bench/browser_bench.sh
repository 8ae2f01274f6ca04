#!/usr/bin/env bash
# Opens a local folder of 100,000 files and an sftp folder of 20,000 (a peer on 127.0.0.1) in the
# file browser through the real engine, and prints build/bench/browser_bench's figures: time to
# the first painted rows against `rclone lsjson` of the same folder, main-thread stalls, re-sorts
# and the process tree's memory; then the same for a local folder of a million files (one round),
# made once in the scratch folder and removed with it.
# Usage: bench/browser_bench.sh [--skip-million] [build-folder] [local-files] [sftp-files] [rounds]
# --skip-million leaves the million-file row out (a small disk); so does a scratch disk with fewer
# than 1.2 million free inodes or 1 GiB free, and the figures say so.
set -euo pipefail
cd "$(dirname "$0")/.."
MILLION=1
if [ "${1:-}" = "--skip-million" ]; then
    MILLION=0
    shift
fi
BUILD=${1:-build}
LOCAL_COUNT=${2:-100000}
SFTP_COUNT=${3:-20000}
ROUNDS=${4:-3}
BENCH="$PWD/$BUILD/bench/browser_bench"
# A scratch folder $WORK, removed at the end with the peer.
. bench/sftppeer.sh
mkdir -p "$WORK/files" "$WORK/peer/big" "$WORK/peer/empty" "$WORK/root" "$WORK/home"
( cd "$WORK/files" && seq -f "file-%06g.txt" 1 "$LOCAL_COUNT" | xargs touch )
( cd "$WORK/peer/big" && seq -f "item-%06g.jpg" 1 "$SFTP_COUNT" | xargs touch )

MILLION_ARGS=(--million-skipped "--skip-million given")
if [ "$MILLION" = 1 ]; then
    inodes=$(df --output=iavail "$WORK" | tail -1 | tr -d ' ')
    space=$(df --output=avail -k "$WORK" | tail -1 | tr -d ' ')
    [[ "$inodes" =~ ^[0-9]+$ ]] && [ "$inodes" -gt 0 ] || inodes=99999999  # no inode count here
    if [ "$inodes" -lt 1200000 ] || [ "$space" -lt 1048576 ]; then
        MILLION_ARGS=(--million-skipped "the scratch disk has $inodes free inodes and $((space / 1024)) MiB free")
    else
        mkdir -p "$WORK/million"
        ( cd "$WORK/million" && seq -f "file-%07g.txt" 1 1000000 | xargs touch )
        MILLION_ARGS=(--million "$WORK/million")
    fi
fi

start_sftp_peer "$WORK/peer"
# The application's preferences and caches go to the throw-away folder too.
export XDG_CONFIG_HOME="$WORK/home/config" XDG_DATA_HOME="$WORK/home/data" XDG_CACHE_HOME="$WORK/home/cache"
"$BENCH" --local "$WORK/files" --sftp peer:big --rclone-config "$WORK/rclone.conf" --rounds "$ROUNDS" \
    "${MILLION_ARGS[@]}"
