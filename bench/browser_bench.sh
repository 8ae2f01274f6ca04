#!/usr/bin/env bash
# Opens a local folder of 100,000 files and an sftp folder of 20,000 (a peer on 127.0.0.1) in the
# file browser through the real engine, and prints build/bench/browser_bench's figures: time to
# the first painted rows against `rclone lsjson` of the same folder, main-thread stalls, re-sorts
# and the process tree's memory.
# Usage: bench/browser_bench.sh [build-folder] [local-files] [sftp-files] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
LOCAL_COUNT=${2:-100000}
SFTP_COUNT=${3:-20000}
ROUNDS=${4:-3}
BENCH="$PWD/$BUILD/bench/browser_bench"
# A scratch folder $WORK, removed at the end with the peer.
. bench/sftp_peer.sh
mkdir -p "$WORK/files" "$WORK/peer/big" "$WORK/peer/empty" "$WORK/root" "$WORK/home"
( cd "$WORK/files" && seq -f "file-%06g.txt" 1 "$LOCAL_COUNT" | xargs touch )
( cd "$WORK/peer/big" && seq -f "item-%06g.jpg" 1 "$SFTP_COUNT" | xargs touch )

start_sftp_peer "$WORK/peer"
# The application's preferences and caches go to the throw-away folder too.
export XDG_CONFIG_HOME="$WORK/home/config" XDG_DATA_HOME="$WORK/home/data" XDG_CACHE_HOME="$WORK/home/cache"
"$BENCH" --local "$WORK/files" --sftp peer:big --rclone-config "$WORK/rclone.conf" --rounds "$ROUNDS"
