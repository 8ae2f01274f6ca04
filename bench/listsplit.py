#!/usr/bin/env python3
"""Where the time of a listing through the engine goes, step by step, each the best of ROUNDS:
- the engine's own start (`vantrelfs version`, no library child);
- the library child's start until it serves (an `rclone rcd` of this script's own, no password,
  started in the environment the engine gives its child);
- that child's reply to "operations/list" of the folder: the first one (the connection made with
  it) and the best later one (the connection kept), the reply saved to REPLY-FILE;
- `vantrelfs serve` answering "list": the first one (its child started, the connection made) and
  the best later one, so the engine's own share is the later one less the child's later reply.
Prints one line per step: "<label> <milliseconds>".
Usage: listsplit.py ENGINE RCLONE-CONFIG REMOTE CONNECTION ROUNDS REPLY-FILE"""
import json
import os
import socket
import subprocess
import sys
import time
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def best(values):
    return min(values) * 1000


def engine_start(engine, rounds):
    times = []
    for _ in range(rounds):
        t = time.monotonic()
        subprocess.run([engine, "version"], stdout=subprocess.DEVNULL, check=True)
        times.append(time.monotonic() - t)
    return best(times)


def child(config, remote, rounds, reply_file):
    """The child's start until its port answers, its first and best later reply."""
    starts, first, later = [], [], []
    for r in range(rounds):
        port = free_port()
        t = time.monotonic()
        proc = subprocess.Popen(
            ["rclone", "rcd", "--rc-addr", f"127.0.0.1:{port}", "--rc-no-auth", "--config", config,
             "--log-level", "NOTICE"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env={**{k: v for k, v in os.environ.items() if k != "AWS_CA_BUNDLE"},
                 "TCELL_MINIMIZE": "1"})
        try:
            while True:
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    break
                except OSError:
                    if proc.poll() is not None:
                        sys.exit("rclone rcd ended before it served")
                    time.sleep(0.002)
            starts.append(time.monotonic() - t)
            body = json.dumps({"fs": remote, "remote": ""}).encode()
            for k in range(2 if r else rounds + 1):
                req = urllib.request.Request(f"http://127.0.0.1:{port}/operations/list", data=body,
                                             headers={"Content-Type": "application/json"})
                t = time.monotonic()
                with urllib.request.urlopen(req) as answer:
                    text = answer.read()
                (later if k else first).append(time.monotonic() - t)
                if r == 0 and k == 0:
                    with open(reply_file, "wb") as f:
                        f.write(text)
        finally:
            proc.kill()
            proc.wait()
    return best(starts), best(first), best(later)


def serve(engine, connection, rounds):
    first, later = [], []
    for r in range(rounds):
        proc = subprocess.Popen([engine, "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        ask_id = 0

        def ask(method, params):
            nonlocal ask_id
            ask_id += 1
            line = json.dumps({"id": ask_id, "method": method, "params": params}) + "\n"
            t = time.monotonic()
            proc.stdin.write(line.encode())
            proc.stdin.flush()
            while True:
                answer = proc.stdout.readline()
                if not answer:
                    sys.exit("serve ended before it answered")
                if answer.startswith(b'{"id":%d,' % ask_id):
                    if b'"error"' in answer[:64]:
                        sys.exit("serve failed: " + answer[:300].decode(errors="replace"))
                    return time.monotonic() - t

        try:
            ask("hello", {})
            params = {"connection": connection, "path": ""}
            first.append(ask("list", params))
            for _ in range(2 if r else rounds):
                later.append(ask("list", params))
        finally:
            proc.stdin.close()
            proc.wait()
    return best(first), best(later)


def main():
    engine, config, remote, connection, rounds, reply_file = sys.argv[1:7]
    rounds = max(1, int(rounds))
    print(f"engine-start {engine_start(engine, rounds):.0f}")
    start, first, later = child(config, remote, rounds, reply_file)
    print(f"child-start {start:.0f}")
    print(f"child-first {first:.0f}")
    print(f"child-later {later:.0f}")
    first, later = serve(engine, connection, rounds)
    print(f"serve-first {first:.0f}")
    print(f"serve-later {later:.0f}")


main()
