#!/usr/bin/env python3
"""Fails when the engine's includes form a cycle.

A unit is a header with its source file (foo.h and foo.cpp are one unit "foo"); unit A depends on
unit B when a file of A includes B's header. Any cycle of dependencies (two units that include
each other, or a longer ring) is printed with the include lines that close it, and the exit status
is 1. Includes are the quoted ones, named from the engine folder ("store/files.h").

    include_cycles.py ENGINE_DIR    check the tree
    include_cycles.py --self-test   check that a ring of three units is found and a chain isn't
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
    print("self-test " + ("passed" if ok else "FAILED"))
    return ok


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(0 if self_test() else 1)
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(0 if check(sys.argv[1]) else 1)
