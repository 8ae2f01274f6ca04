#!/usr/bin/env python3
"""Fails when the engine's includes form a cycle.

A unit is a header with its source file (foo.h and foo.cpp are one unit "foo"); unit A depends on
unit B when a file of A includes B's header. Any cycle of dependencies (two units that include
each other, or a longer ring) is printed with the include lines that close it, and the exit status
is 1. Includes are the quoted ones, named from the engine folder ("store/files.h").

With --folders the units are folders instead ("engine/browse", "store"): folder A depends on
folder B when a file of A includes a header of B, and any ring of folders fails, even one whose
files never include each other in a ring. Tests, fuzz targets and benches (*_test, *_fuzz,
*_bench) aren't part of their folder here: they may reach any folder. A ring named with --known
(its folders joined by "+") is reported but passes, as long as it stays exactly that ring.

    includecycles.py ENGINE_DIR                           check the tree's units
    includecycles.py --folders ENGINE_DIR [--known A+B]   check the tree's folders
    includecycles.py --self-test    check that rings of units and of folders are found and chains
                                    aren't
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.M)
SOURCES = (".h", ".hpp", ".cpp", ".cc")


def unit(rel):
    return os.path.splitext(rel)[0]


def graph(root):
    """unit -> {unit it depends on: (file, line)}; and the number of files read."""
    files = {}
    for d, dirs, names in os.walk(root):
        dirs[:] = sorted(x for x in dirs if not x.startswith("."))
        for n in sorted(names):
            if n.endswith(SOURCES):
                path = os.path.join(d, n)
                files[os.path.relpath(path, root)] = path
    edges = {}
    for rel, path in files.items():
        text = open(path, encoding="utf-8", errors="replace").read()
        for m in INCLUDE.finditer(text):
            target = m.group(1)
            if target not in files or unit(target) == unit(rel):
                continue
            line = text.count("\n", 0, m.start()) + 1
            edges.setdefault(unit(rel), {}).setdefault(unit(target), (rel, line))
    return edges, len(files)


def cycles(edges):
    """Strongly connected components with more than one unit (Tarjan, iterative)."""
    index, low, on, stack, out, counter = {}, {}, set(), [], [], [0]
    nodes = sorted(set(edges) | {b for e in edges.values() for b in e})
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, {}))))]
        index[start] = low[start] = counter[0]; counter[0] += 1
        stack.append(start); on.add(start)
        while work:
            v, it = work[-1]
            nxt = next(it, None)
            if nxt is not None:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]; counter[0] += 1
                    stack.append(nxt); on.add(nxt)
                    work.append((nxt, iter(sorted(edges.get(nxt, {})))))
                elif nxt in on:
                    low[v] = min(low[v], index[nxt])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                comp = []
                while True:
                    w = stack.pop(); on.discard(w); comp.append(w)
                    if w == v:
                        break
                if len(comp) > 1:
                    out.append(sorted(comp))
    return out


def check(root, quiet=False):
    edges, count = graph(root)
    found = cycles(edges)
    if not quiet:
        for comp in found:
            print("include cycle among: " + ", ".join(comp))
            members = set(comp)
            for a in comp:
                for b, (f, line) in sorted(edges.get(a, {}).items()):
                    if b in members:
                        print(f"  {f}:{line} includes {b}.h")
        units = len(set(edges) | {b for e in edges.values() for b in e})
        print(f"{len(found)} include cycles; {count} files, {units} units with includes, "
              f"{sum(len(e) for e in edges.values())} dependencies")
    return not found


def folder_graph(edges):
    """folder -> {folder it depends on: [(file, line), ...]}, from the unit graph; tests, fuzz
    targets and benches left out."""
    out = {}
    for a, deps in edges.items():
        if a.endswith(("_test", "_fuzz", "_bench")):
            continue
        for b, where in deps.items():
            fa, fb = os.path.dirname(a), os.path.dirname(b)
            if fa != fb:
                out.setdefault(fa, {}).setdefault(fb, []).append(where)
    return out


def check_folders(root, known=(), quiet=False):
    edges, count = graph(root)
    folders = folder_graph(edges)
    found = cycles(folders)
    allowed = {tuple(sorted(k)) for k in known}
    failing = [c for c in found if tuple(c) not in allowed]
    if not quiet:
        for comp in found:
            name = "known folder cycle" if tuple(comp) in allowed else "folder cycle"
            print(f"{name} among: " + ", ".join(f or "." for f in comp))
            members = set(comp)
            for a in comp:
                for b, where in sorted(folders.get(a, {}).items()):
                    if b in members:
                        for f, line in sorted(where):
                            print(f"  {f}:{line} includes {b}/")
        print(f"{len(failing)} folder cycles, {len(found) - len(failing)} known; {count} files, "
              f"{len(set(folders) | {b for e in folders.values() for b in e})} folders with includes")
    return not failing


def self_test():
    def tree(files):
        d = tempfile.mkdtemp()
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(d, rel)), exist_ok=True)
            with open(os.path.join(d, rel), "w") as f:
                f.write(text)
        return d
    ring = tree({"a/x.h": '#include "b/y.h"\n', "b/y.h": "", "b/y.cpp": '#include "c/z.h"\n',
                 "c/z.h": "", "c/z.cpp": '#include "a/x.h"\n', "a/x.cpp": '#include "a/x.h"\n'})
    chain = tree({"a/x.h": '#include "b/y.h"\n', "b/y.h": "", "b/y.cpp": '#include "b/y.h"\n#include "c/z.h"\n',
                  "c/z.h": "#include <a/x.h>\n"})
    ok = not check(ring, quiet=True) and check(chain, quiet=True) and cycles(graph(ring)[0]) == [["a/x", "b/y", "c/z"]]
    # Folders a and b include each other through different files (no ring of units); a test of a
    # reaching c, which reaches a, doesn't close a ring of folders.
    loop = tree({"a/x.h": "", "a/x.cpp": '#include "b/y.h"\n', "a/w.h": "", "b/y.h": "",
                 "b/z.cpp": '#include "a/w.h"\n', "c/v.h": '#include "a/x.h"\n',
                 "a/x_test.cpp": '#include "c/v.h"\n'})
    ok = ok and check(loop, quiet=True) and not check_folders(loop, quiet=True)
    ok = ok and cycles(folder_graph(graph(loop)[0])) == [["a", "b"]]
    ok = ok and check_folders(loop, known=[["b", "a"]], quiet=True)
    ok = ok and check_folders(chain, quiet=True)
    print("self-test " + ("passed" if ok else "FAILED"))
    return ok


if __name__ == "__main__":
    args = sys.argv[1:]
    if args == ["--self-test"]:
        sys.exit(0 if self_test() else 1)
    if args[:1] == ["--folders"] and len(args) >= 2:
        rest = args[2:]
        if len(rest) % 2 or any(flag != "--known" for flag in rest[::2]):
            sys.exit(__doc__)
        sys.exit(0 if check_folders(args[1], [k.split("+") for k in rest[1::2]]) else 1)
    if len(args) != 1:
        sys.exit(__doc__)
    sys.exit(0 if check(args[0]) else 1)
