#!/usr/bin/env bash
# Lists a local folder of 100,000 files three ways and prints time and peak memory of each:
# `vantrelfs ls --json`, the "list" method of `vantrelfs serve`, and the storage library's own
# `rclone lsjson`. Usage: bench/list_bench.sh [build-folder] [file-count]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
COUNT=${2:-100000}
BIN="$PWD/$BUILD/engine/vantrelfs"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/files" "$WORK/root"
( cd "$WORK/files" && seq -f "file-%06g.txt" 1 "$COUNT" | xargs touch )
export VANTRELFS_ROOT="$WORK/root" VANTRELFS_NO_KEYCHAIN=1

# Runs a command under /usr/bin/time; prints "<seconds> <peak KiB>".
measure() {
    /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" > "$WORK/out" 2>/dev/null
    cat "$WORK/time"
}
read -r ls_s ls_kb < <(measure "$BIN" ls --json "$WORK/files")
read -r serve_s serve_kb < <(printf '{"id":1,"method":"list","params":{"connection":"local","path":"%s"}}\n' "$WORK/files" |
    measure "$BIN" serve)
entries=$(grep -o '"name"' "$WORK/out" | wc -l)
read -r rc_s rc_kb < <(measure env -u AWS_CA_BUNDLE rclone lsjson --config /dev/null "$WORK/files")

# /usr/bin/time reports the largest single process; the engine's child is counted through its own run.
printf 'files: %d (serve listed %d entries)\n' "$COUNT" "$entries"
printf '%-22s %8s s %10s KiB\n' "vantrelfs ls --json" "$ls_s" "$ls_kb" "serve list" "$serve_s" "$serve_kb" \
    "rclone lsjson" "$rc_s" "$rc_kb"
awk -v a="$ls_s" -v b="$serve_s" -v r="$rc_s" -v am="$ls_kb" -v bm="$serve_kb" -v rm="$rc_kb" 'BEGIN {
    printf "time ratio   ls: %.2fx  serve: %.2fx (aim: at most 1.2x)\n", a / r, b / r;
    printf "memory ratio ls: %.2fx  serve: %.2fx (of the engine process alone)\n", am / rm, bm / rm }'
