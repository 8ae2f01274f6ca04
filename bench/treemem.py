#!/usr/bin/env python3
"""Runs one command and prints "<wall seconds> <peak KiB> <own peak KiB>", the peak being the largest
sum of the resident memory of the command and every process below it (an engine and its library
child), taken every 2 ms while the command runs, and never less than the command's own high-water
mark; the own peak is that high-water mark (the engine without its child).
With --hold-input the command's input stays open after STDIN-FILE until its output holds a whole
line (a server's reply): a server that cancels what is in flight at the end of its input then
still answers on a slow machine.
Usage: treemem.py [--hold-input] STDIN-FILE STDOUT-FILE COMMAND [ARG...]"""
import os
import subprocess
import sys
import time


def children(pid):
    out = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                out += [int(c) for c in f.read().split()]
    except OSError:
        pass
    return out


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/statm") as f:
            return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024
    except (OSError, IndexError, ValueError):
        return 0


def hwm_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def main():
    args = sys.argv[1:]
    hold = args[0] == "--hold-input"
    if hold:
        args = args[1:]
    stdin_path, stdout_path, cmd = args[0], args[1], args[2:]
    with open(stdin_path, "rb") as fin, open(stdout_path, "wb") as fout:
        start = time.monotonic()
        proc = subprocess.Popen(cmd, stdin=subprocess.PIPE if hold else fin, stdout=fout,
                                stderr=subprocess.DEVNULL)
        if hold:
            proc.stdin.write(fin.read())
            proc.stdin.flush()
        peak = own = 0
        while proc.poll() is None:
            if hold and proc.stdin and os.path.getsize(stdout_path) > 0:
                with open(stdout_path, "rb") as done:
                    if done.read().endswith(b"\n"):
                        proc.stdin.close()
                        proc.stdin = None
            tree, todo = [], [proc.pid]
            while todo:
                pid = todo.pop()
                tree.append(pid)
                todo += children(pid)
            total = sum(rss_kib(p) for p in tree)
            own = max(own, hwm_kib(proc.pid))
            peak = max(peak, total, own)
            time.sleep(0.002)
        elapsed = time.monotonic() - start
    if proc.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed with {proc.returncode}")
    print(f"{elapsed:.3f} {peak} {own}")


main()
