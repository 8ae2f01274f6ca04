# Sourced by the benchmarks: serves folder $1 over sftp on a free loopback port (user and password
# "bench"), waits until it accepts, sets PEER_PID and PORT, writes $WORK/rclone.conf with the remote
# "peer" and exports the environment that points the engine at a throw-away data folder $WORK/root.
# Sourcing it also makes the scratch folder $WORK, and stops the peer and removes $WORK when the
# benchmark exits.
WORK=$(mktemp -d)
PEER_PID=
cleanup() {
    [ -n "$PEER_PID" ] && kill "$PEER_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

start_sftp_peer() {
    PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    env -u AWS_CA_BUNDLE rclone serve sftp "$1" --addr "127.0.0.1:$PORT" --user bench --pass bench \
        --config /dev/null > "$WORK/peer.log" 2>&1 &
    PEER_PID=$!
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null && break
        sleep 0.1
    done
    cat > "$WORK/rclone.conf" <<CONF
[peer]
type = sftp
host = 127.0.0.1
port = $PORT
user = bench
pass = $(env -u AWS_CA_BUNDLE rclone obscure bench)
CONF
    export VANTRELFS_ROOT="$WORK/root" VANTRELFS_NO_KEYCHAIN=1 VANTRELFS_CACHE="$WORK/root/cache" \
        VANTRELFS_RCLONE_CONFIG="$WORK/rclone.conf"
}
