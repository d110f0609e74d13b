#!/usr/bin/env python3
"""The folders and libraries point one way.

Each folder below names the folders whose headers and libraries it may use
directly; what those may use, it may use too. A folder is never allowed,
even by a detour, to use one of the folders that use it, so the folders form
layers without a cycle.

Checked:
- every #include "folder/file.h" of a source outside the tests, benchmarks
  and fuzz targets names a file of its own folder or of a folder it may use;
- every library or program (from the CMake link graph that the configure
  step writes) links only libraries of its own folder or of folders it may
  use, and no library links, directly or through others, back to itself;
- each source file is compiled into one library only;
- inside a folder the files include one another one way: a header and its
  .cpp are one unit, and no unit includes the header of a unit that
  includes its own, directly or through a chain of others.

  scripts/check-layers.py SOURCE_DIR LINK_GRAPH_FILE
"""
import os
import re
import sys

# folder -> the folders it uses directly
USES = {
    "cmake": [],
    "platform": [],
    "platform/gui": ["platform"],
    "logger": ["platform"],
    "logger/single": ["logger"],
    "logger/windows": ["logger", "platform/gui"],
    "logger_app/logic": ["logger"],
    "logger_app": ["logger_app/logic", "logger/single", "logger/windows", "platform/gui"],
    "builds/oxygen": ["logger_app"],
    "builds/general": ["logger_app"],
    "builds/flow": ["logger_app"],
    "builds/flow/windows": ["builds/flow"],
    "access/core": ["builds/flow"],
    "access/clients": ["access/core", "builds/flow/windows"],
    "access/network": ["access/clients"],
    "emulators": ["logger"],
}
# Tests, benchmarks and fuzz targets sit above everything and use what they
# test; nothing below them uses them.
TOP = "tests"


def folder_of(rel):
    """The folder of USES that holds a path (relative to the source dir)."""
    parts = rel.split("/")
    if parts[0] in ("tests", "bench", "fuzz") or "tests" in parts[:-1]:
        return TOP
    for n in range(len(parts), 0, -1):
        key = "/".join(parts[:n])
        if key in USES:
            return key
    return None


def closure():
    """folder -> every folder it may use; fails on a cycle."""
    result = {}
    for start in USES:
        seen, todo = set(), list(USES[start])
        while todo:
            f = todo.pop()
            if f in seen:
                continue
            seen.add(f)
            todo.extend(USES[f])
        if start in seen:
            sys.exit(f"the folder list has a cycle through {start}")
        result[start] = seen
    result[TOP] = set(USES)
    return result


def may_use(allowed, user, used):
    return user == used or used in allowed.get(user, set())


def check_includes(src, allowed, faults, units):
    """Checks the folder of every include; fills units with the includes
    between units of one folder: unit -> {included unit: where}."""
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    for root, dirs, files in os.walk(src):
        rel_root = os.path.relpath(root, src)
        # Build output folders are build*, at the top; builds/ holds sources.
        dirs[:] = [d for d in dirs if not d.startswith(".")
                   and not (rel_root == "." and (d == "scripts" or (d.startswith("build") and d != "builds")))]
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            rel = os.path.normpath(os.path.join(rel_root, name))
            user = folder_of(rel)
            if user is None:
                faults.append(f"{rel}: in no folder of the layer list")
                continue
            if user == TOP:
                continue
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = include.match(line)
                    if not m or not os.path.isfile(os.path.join(src, m.group(1))):
                        continue
                    used = folder_of(m.group(1))
                    if not may_use(allowed, user, used):
                        faults.append(f"{rel}:{number}: {user} includes {m.group(1)} of {used}")
                    elif used == user:
                        unit, other = os.path.splitext(rel)[0], os.path.splitext(m.group(1))[0]
                        if other != unit:
                            units.setdefault(unit, {}).setdefault(other, f"{rel}:{number}")


def check_file_loops(units, faults):
    """Reports every set of units of a folder that include one another in a
    loop, with one loop through it and where its includes are."""
    # Tarjan's strongly connected components.
    order, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(unit):
        order[unit] = low[unit] = len(order)
        stack.append(unit)
        on_stack.add(unit)
        for other in units.get(unit, {}):
            if other not in order:
                visit(other)
                low[unit] = min(low[unit], low[other])
            elif other in on_stack:
                low[unit] = min(low[unit], order[other])
        if low[unit] == order[unit]:
            group = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.add(member)
                if member == unit:
                    break
            if len(group) > 1:
                groups.append(group)

    for unit in sorted(units):
        if unit not in order:
            visit(unit)
    for group in sorted(groups, key=sorted):
        # The shortest loop from the group's first unit back to it.
        start = min(group)
        came_from, todo = {start: None}, [start]
        while todo and start not in [o for u in todo for o in units[u]]:
            following = []
            for u in todo:
                for o in sorted(units[u]):
                    if o in group and o not in came_from:
                        came_from[o] = u
                        following.append(o)
            todo = following
        last = next(u for u in todo if start in units[u])
        path = [last]
        while came_from[path[-1]] is not None:
            path.append(came_from[path[-1]])
        path.reverse()
        where = [units[a][b] for a, b in zip(path, path[1:] + [start])]
        faults.append(f"files in a loop ({', '.join(sorted(group))}): "
                      f"{' -> '.join(path + [start])} ({', '.join(where)})")


def check_links(src, graph_file, allowed, faults):
    # One line a target: name<TAB>type<TAB>sources (;)<TAB>linked items (;)
    targets = {}
    with open(graph_file, encoding="utf-8") as f:
        for line in f:
            name, kind, sources, links = (line.rstrip("\n").split("\t") + ["", "", ""])[:4]
            srcs = [os.path.relpath(s, src) for s in sources.split(";") if s]
            targets[name] = (kind, srcs, [l for l in links.split(";") if l])
    folder = {}
    owner = {}
    for name, (kind, srcs, _) in targets.items():
        folders = {folder_of(s) for s in srcs if not s.startswith("..") and folder_of(s) is not None}
        folders.discard("cmake")
        if len(folders) > 1 and TOP not in folders:
            faults.append(f"{name}: sources from {', '.join(sorted(folders))}")
        folder[name] = TOP if TOP in folders else (max(folders, key=lambda g: len(allowed.get(g, ())))
                                                   if folders else "cmake")
        if kind in ("STATIC_LIBRARY", "OBJECT_LIBRARY", "SHARED_LIBRARY"):
            for s in srcs:
                if s.endswith(".cpp") and os.path.basename(s) != "empty.cpp":
                    if s in owner:
                        faults.append(f"{s}: compiled into {owner[s]} and {name}")
                    owner[s] = name
    for name, (_, _, links) in targets.items():
        for used in links:
            if used in targets and not may_use(allowed, folder[name], folder[used]):
                faults.append(f"{name} ({folder[name]}) links {used} ({folder[used]})")
    # No library reaches itself through what it links.
    state = {}

    def visit(name, path):
        state[name] = 1
        for used in targets[name][2]:
            if used not in targets:
                continue
            if state.get(used) == 1:
                cycle = path[path.index(used):] + [used]
                faults.append("link cycle: " + " -> ".join(cycle))
            elif used not in state:
                visit(used, path + [used])
        state[name] = 2

    for name in sorted(targets):
        if name not in state:
            visit(name, [name])


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    src, graph = os.path.abspath(sys.argv[1]), sys.argv[2]
    allowed = closure()
    faults = []
    units = {}
    check_includes(src, allowed, faults, units)
    check_file_loops(units, faults)
    check_links(src, graph, allowed, faults)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} dependencies against the layers")
        sys.exit(1)
    print("every include and link points down the layers")


if __name__ == "__main__":
    main()
