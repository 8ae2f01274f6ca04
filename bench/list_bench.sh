#!/usr/bin/env bash
# Lists a local folder of 100,000 files and an sftp folder of 20,000 (a peer on 127.0.0.1) three
# ways each: `vantrelfs ls --json`, the "list" method of `vantrelfs serve`, and the storage
# library's own `rclone lsjson`. Prints wall time and peak memory, the memory summed over the whole
# process tree (the engine and its library child), and the ratios against `rclone lsjson` beside
# their aims. Each command runs ROUNDS times (3 by default), the commands of a folder in turns; the
# best time and the lowest peak count.
# Then it splits the sftp listing into its steps (bench/listsplit.py): the engine's own start, the
# library child's start, the child's reply to "operations/list" alone (first and later), `serve`
# answering "list" (first and later), and the engine's reader of the child's reply against simdjson
# On Demand over the same text (bench/listreply_bench.cpp).
# Usage: bench/list_bench.sh [build-folder] [local-files] [sftp-files] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
LOCAL_COUNT=${2:-100000}
SFTP_COUNT=${3:-20000}
ROUNDS=${4:-3}
BIN="$PWD/$BUILD/engine/vantrelfs"
MEASURE="$PWD/bench/treemem.py"
# A scratch folder $WORK, removed at the end with the peer.
. bench/sftppeer.sh
mkdir -p "$WORK/files" "$WORK/peer" "$WORK/root"
( cd "$WORK/files" && seq -f "file-%06g.txt" 1 "$LOCAL_COUNT" | xargs touch )
( cd "$WORK/peer" && seq -f "item-%06g.jpg" 1 "$SFTP_COUNT" | xargs touch )

start_sftp_peer "$WORK/peer"
: > "$WORK/empty"

# measure LABEL ENTRIES STDIN COMMAND...: runs it ROUNDS times, checks that its output names
# ENTRIES items, keeps the best time in SECS[LABEL], the lowest peak in KIB[LABEL] and the
# command's own peak in that round (without its library child) in OWN[LABEL]. The input stays
# open until the reply is out (serve cancels what is in flight 2 s after its input ends).
declare -A SECS KIB OWN
measure() {
    local label=$1 want=$2 input=$3 s kb own got
    shift 3
    for _ in $(seq "$ROUNDS"); do
        read -r s kb own < <(python3 "$MEASURE" --hold-input "$input" "$WORK/out" "$@")
        got=$(grep -o '"[Nn]ame"' "$WORK/out" | wc -l)
        [ "$got" -eq "$want" ] || { echo "$label listed $got entries, not $want" >&2; exit 1; }
        if [ -z "${SECS[$label]:-}" ] || awk -v a="$s" -v b="${SECS[$label]}" 'BEGIN { exit !(a < b) }'; then
            SECS[$label]=$s
        fi
        if [ -z "${KIB[$label]:-}" ] || [ "$kb" -lt "${KIB[$label]}" ]; then
            KIB[$label]=$kb
            OWN[$label]=$own
        fi
    done
}
request() { printf '{"id":1,"method":"list","params":{"connection":"%s","path":"%s"}}\n' "$1" "$2" > "$WORK/$3"; }

request local "$WORK/files" local.req
request rclone:peer "" sftp.req
RC=(env -u AWS_CA_BUNDLE rclone --config "$WORK/rclone.conf")
# The commands take turns round by round, so the ones compared ran under the same load.
TURNS=$ROUNDS
ROUNDS=1
for _ in $(seq "$TURNS"); do
    measure local-ls "$LOCAL_COUNT" "$WORK/empty" "$BIN" ls --json "$WORK/files"
    measure local-serve "$LOCAL_COUNT" "$WORK/local.req" "$BIN" serve
    measure local-rclone "$LOCAL_COUNT" "$WORK/empty" "${RC[@]}" lsjson "$WORK/files"
done
for _ in $(seq "$TURNS"); do
    measure sftp-ls "$SFTP_COUNT" "$WORK/empty" "$BIN" ls --json rclone:peer:
    measure sftp-serve "$SFTP_COUNT" "$WORK/sftp.req" "$BIN" serve
    measure sftp-rclone "$SFTP_COUNT" "$WORK/empty" "${RC[@]}" lsjson peer:
done
ROUNDS=$TURNS

printf 'best of %d; memory: peak resident set summed over the process tree; load average %s\n' \
    "$ROUNDS" "$(cut -d' ' -f1-3 /proc/loadavg)"
echo "command: its own peak; children: the tree's peak less the command's own (the library child)"
printf '%-34s %8s %10s %10s %10s\n' "" "seconds" "peak KiB" "command" "children"
row() {
    printf '%-34s %8s %10s %10s %10s\n' "$1" "${SECS[$2]}" "${KIB[$2]}" "${OWN[$2]}" \
        "$((KIB[$2] - OWN[$2]))"
}
row "local $LOCAL_COUNT: vantrelfs ls --json" local-ls
row "local $LOCAL_COUNT: serve \"list\"" local-serve
row "local $LOCAL_COUNT: rclone lsjson" local-rclone
row "sftp $SFTP_COUNT: vantrelfs ls --json" sftp-ls
row "sftp $SFTP_COUNT: serve \"list\"" sftp-serve
row "sftp $SFTP_COUNT: rclone lsjson" sftp-rclone
ratio() {  # label, reference, time aim, memory aim
    awk -v n="$1" -v t="${SECS[$1]}" -v rt="${SECS[$2]}" -v m="${KIB[$1]}" -v rm="${KIB[$2]}" -v at="$3" -v am="$4" \
        'BEGIN { printf "%-12s time %.2fx (aim: at most %sx)  memory %.2fx (aim: at most %sx)\n", n, t / rt, at, m / rm, am }'
}
echo "ratios against rclone lsjson:"
ratio local-ls local-rclone 0.5 1.0
ratio local-serve local-rclone 0.5 1.0
ratio sftp-ls sftp-rclone 1.0 1.2
ratio sftp-serve sftp-rclone 1.0 1.2

echo "where the sftp listing's time goes (best of $ROUNDS, milliseconds and share of \`ls --json\`; load average $(cut -d' ' -f1-3 /proc/loadavg)):"
declare -A STEP
while read -r name ms; do STEP[$name]=$ms; done < <(python3 bench/listsplit.py "$BIN" \
    "$WORK/rclone.conf" peer: rclone:peer "$ROUNDS" "$WORK/reply.json")
LS_MS=$(awk -v s="${SECS[sftp-ls]}" 'BEGIN { printf "%.0f", s * 1000 }')
step() {  # label, milliseconds
    awk -v l="$1" -v ms="$2" -v whole="$LS_MS" 'BEGIN { printf "%-62s %6d %5.0f%%\n", l, ms, 100 * ms / whole }'
}
step "the engine's own start (vantrelfs version)" "${STEP[engine-start]}"
step "the library child's start until it serves" "${STEP[child-start]}"
step "its reply to operations/list, first (connection made)" "${STEP[child-first]}"
step "its reply to operations/list, later (connection kept)" "${STEP[child-later]}"
step "serve \"list\", first (child started, connection made)" "${STEP[serve-first]}"
step "serve \"list\", later" "${STEP[serve-later]}"
step "the engine's share of a later list (serve less the child)" \
    "$((STEP[serve-later] - STEP[child-later]))"
# What the three steps in series leave of the whole: the calls before the listing (the child's
# configuration, opening the remote), reading the reply, sorting, printing and exiting, less what
# overlaps (the child starts while the engine still prepares).
step "ls --json less the engine's and child's start and first reply" \
    "$((LS_MS - STEP[engine-start] - STEP[child-start] - STEP[child-first]))"
step "ls --json, whole" "$LS_MS"
step "rclone lsjson, whole" "$(awk -v s="${SECS[sftp-rclone]}" 'BEGIN { printf "%.0f", s * 1000 }')"
READER="$PWD/$BUILD/bench/listreply_bench"
if [ -x "$READER" ]; then
    echo "the engine's reader of that reply ($(stat -c %s "$WORK/reply.json") bytes) against simdjson:"
    "$READER" "$WORK/reply.json" "$((ROUNDS < 5 ? 5 : ROUNDS))" | sed 's/^/  /'
else
    echo "($READER not built: the readers are not compared)"
fi
