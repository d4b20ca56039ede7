#!/usr/bin/env python3
"""The layers of the tree, checked from the #include lines.

    layers.py SOURCE_DIR
    layers.py --self-test     the check on small trees of its own, each with one fault

Fails when a file includes a header of a layer above its own (or of a peer
beside it), when headers include each other in a loop, or when modules (a .cpp
with its .h) of different folders reach each other through includes in a loop.
Inside one folder a source may work on its folder's shared header while that
folder's main source calls it back (game/arena.cpp takes the Game that
game/game.cpp steps): that is one module of the game, not a loop. The layers,
highest first, are those of docs/architecture.md:

    app, web      the programs' main()s and their options (web/: the page's)
    run           the one loop around the game, its sources and observers
    frontends     the devices: the SDL window, the browser page
    player        keys by place, remaps, pads, pause, colours, overlays
    demo net bot  what stands on a game value (peers: none includes another)
    game
    video
    input
    pc            the emulated PC

The front ends sit above the player layer: a device turns its events into the
player layer's terms and shows what the player layer draws, and the runners
choose a device. tests/, bench/, fuzz/ and tools/ stand outside the layers and
may include anything, but no layer includes them (tools/ offers the PCX writer
to tests and fuzzers only).

Headers are included by their bare name (every library exports its folder),
so a name is looked up beside the including file first, then across the tree.
"""

import os
import re
import subprocess
import sys

RANKS = {
    "pc": 0,
    "input": 1,
    "video": 2,
    "game": 3,
    "demo": 4,
    "net": 4,
    "bot": 4,
    "player": 5,
    "frontends": 6,
    "run": 7,
    "app": 8,
    "web": 8,
}
OUTSIDE = {"tests", "bench", "fuzz", "tools"}

# Known violations, to be mended: (including file, included file) and why it is
# still there. Each entry that no longer happens is reported, so that it is
# deleted with the change that mends it.
# None now: the runner layer took the headless runner, scripts and traces
# from app/ (run/, input/script.h), and demos stand on the seam (game/seam.h).
ALLOWED: set = set()

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def source_files(root):
    try:
        out = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=root, check=True,
                             capture_output=True, text=True).stdout
        files = out.split()
    except (OSError, subprocess.CalledProcessError):
        files = []  # not a git checkout: every folder but hidden ones and builds
        for top in sorted(os.listdir(root)):
            if top.startswith((".", "build")) or not os.path.isdir(os.path.join(root, top)):
                continue
            for dirpath, _, names in os.walk(os.path.join(root, top)):
                files += [os.path.relpath(os.path.join(dirpath, n), root)
                          for n in names if n.endswith((".cpp", ".h"))]
    return sorted(f for f in files if os.path.isfile(os.path.join(root, f)))


def layer(path):
    return path.split("/", 1)[0]


def module(path):
    return os.path.splitext(path)[0]


def strongly_connected(edges):
    """The loops of a graph: its strongly connected components of more than one
    node (Tarjan's algorithm, without recursion), each sorted."""
    index, low, on_stack, stack, loops = {}, {}, set(), [], []
    for start in sorted(edges):
        if start in index:
            continue
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        work = [(start, iter(sorted(edges.get(start, ()))))]
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = len(index)
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    component.append(top)
                    if top == node:
                        break
                if len(component) > 1:
                    loops.append(sorted(component))
    return loops


def check(root, allowed):
    """Prints what it finds in the tree at `root`; returns the problems."""
    files = source_files(root)
    by_name = {}
    for f in files:
        by_name.setdefault(os.path.basename(f), []).append(f)

    problems = []
    seen_allowed = set()
    edges = {}  # module -> modules it includes
    header_edges = {}  # header -> headers it includes
    for f in files:
        with open(os.path.join(root, f), encoding="utf-8", errors="replace") as text:
            lines = text.read().splitlines()
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            name = m.group(1)
            beside = os.path.normpath(os.path.join(os.path.dirname(f), name))
            if beside in files:
                target = beside
            elif len(by_name.get(os.path.basename(name), [])) == 1:
                target = by_name[os.path.basename(name)][0]
            elif os.path.basename(name) in by_name:
                problems.append(f"{f}:{number}: \"{name}\" names several files: "
                                + ", ".join(by_name[os.path.basename(name)]))
                continue
            else:
                continue  # generated, or a library's header outside the tree
            if module(target) != module(f):
                edges.setdefault(module(f), set()).add(module(target))
            if f.endswith(".h"):
                header_edges.setdefault(f, set()).add(target)
            here, there = layer(f), layer(target)
            if here == there or here in OUTSIDE:
                continue
            if (f, target) in allowed:
                seen_allowed.add((f, target))
                continue
            if there in OUTSIDE:
                problems.append(f"{f}:{number}: includes {target}, which no layer may include")
            elif here not in RANKS:
                problems.append(f"{f}:{number}: {here}/ is in no layer (add it to tests/layers.py)")
            elif RANKS[there] > RANKS[here]:
                problems.append(f"{f}:{number}: {here}/ includes {target} of the higher layer {there}/")
            elif RANKS[there] == RANKS[here]:
                problems.append(f"{f}:{number}: {here}/ includes {target} of its peer {there}/")

    for loop in strongly_connected(header_edges):
        problems.append("these headers include each other in a loop: " + ", ".join(loop))
    for loop in strongly_connected(edges):
        if len({os.path.dirname(m) for m in loop}) > 1:
            problems.append("these modules include each other in a loop: " + ", ".join(loop))

    for f, target in sorted(seen_allowed):
        print(f"known, to be mended: {f} includes {target}")
    for f, target in sorted(allowed - seen_allowed):
        problems.append(f"{f} no longer includes {target}: delete the entry from ALLOWED in tests/layers.py")
    for p in problems:
        print("FAIL: " + p)
    print(f"layers: {len(files)} files, {sum(len(e) for e in edges.values())} module includes, "
          f"{len(seen_allowed)} known violations, {len(problems)} problems")
    return problems


# Small trees, each file a list of the headers it includes, and the words the
# check's report must hold for each (none: the tree is sound).
SELF_TESTS = [
    ("a lower layer's header", {"game/a.cpp": ["machine.h"], "pc/machine.h": []}, []),
    ("a higher layer's header", {"pc/pc.cpp": ["game.h"], "game/game.h": []},
     ["pc/ includes game/game.h of the higher layer game/"]),
    ("a peer's header", {"net/net.cpp": ["bot.h"], "bot/bot.h": []},
     ["net/ includes bot/bot.h of its peer bot/"]),
    ("a test's header", {"game/game.cpp": ["fixture.h"], "tests/fixture.h": []},
     ["includes tests/fixture.h, which no layer may include"]),
    ("headers in a loop", {"game/a.h": ["b.h"], "game/b.h": ["c.h"], "game/c.h": ["a.h"]},
     ["headers include each other in a loop: game/a.h, game/b.h, game/c.h"]),
    ("a folder's sources on its shared header", {"game/game.h": [], "game/game.cpp": ["arena.h"],
                                                 "game/arena.h": [], "game/arena.cpp": ["game.h"]}, []),
    ("modules of two folders in a loop", {"app/a.cpp": ["b.h"], "app/a.h": [],
                                          "web/b.cpp": ["a.h"], "web/b.h": []},
     ["modules include each other in a loop: app/a, web/b"]),
    ("a header named twice", {"game/g.cpp": ["x.h"], "game/sub/x.h": [], "video/x.h": []},
     ['"x.h" names several files']),
    ("a known violation", {"demo/play.h": ["runner.h"], "app/runner.h": []}, []),
    ("a mended one", {"demo/play.h": []}, ["no longer includes app/runner.h"]),
    ("a folder in no layer", {"extra/x.cpp": ["machine.h"], "pc/machine.h": []},
     ["extra/ is in no layer"]),
]


def self_test():
    import contextlib
    import io
    import tempfile
    failures = 0
    for name, tree, expected in SELF_TESTS:
        with tempfile.TemporaryDirectory(prefix="cellduel-layers-") as root:
            for path, includes in tree.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.writelines(f'#include "{i}"\n' for i in includes)
            with contextlib.redirect_stdout(io.StringIO()):
                problems = check(root, {("demo/play.h", "app/runner.h")} if "demo/play.h" in tree else set())
        report = "\n".join(problems)
        ok = all(e in report for e in expected) and (len(problems) > 0) == (len(expected) > 0)
        if not ok:
            failures += 1
            print(f"FAIL: self-test, {name}: got {problems or 'nothing'}")
    print(f"layers self-test: {len(SELF_TESTS) - failures} of {len(SELF_TESTS)} trees judged right")
    return failures


def main():
    if sys.argv[1:] == ["--self-test"]:
        return 1 if self_test() else 0
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    return 1 if check(root, ALLOWED) else 0


if __name__ == "__main__":
    sys.exit(main())
