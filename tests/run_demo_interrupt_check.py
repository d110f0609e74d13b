#!/usr/bin/env python3
"""scripts/run-demo.sh ended by Ctrl+C, as a terminal sends it: SIGINT to the
script's whole process group once the program is on its display. The demo
ends quietly: the program ends, before its display with --xvfb, so it never
says "The X11 connection broke", and nothing the demo started is left
running. Each way with SIGINT as a terminal leaves it, and with SIGINT
ignored, as a script that started the demo in the background leaves it; on
the display the demo makes itself (--xvfb), and on one that is there
already (a virtual one this check starts, as a desktop's).

Then Ctrl+C at each step of the start-up with --xvfb: each helper the
script runs (cat, grep, sleep, mkdir...) is a stand-in that does the
helper's work, and the one numbered N sends SIGINT to the script's group as
it ends, for every N up to the steps of a whole start-up (a shell without
a trap takes a Ctrl+C that comes as a command ends of itself for one the
command dealt with, and goes on). And the
demo ended by SIGTERM to the script alone, and by the program ending by
itself (as when its window is closed). Each way, the demo ends, leaves no
process running (whether started before the signal or after it) and no
temporary file, and its program never sees its display die.

    run_demo_interrupt_check.py SOURCE_DIR BUILD_DIR
"""
import concurrent.futures
import os
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PROGRAM = "TavimoLoggerII"
# The helpers the start-up runs that stand-ins replace.
HELPERS = ("cat", "grep", "sleep", "seq", "mkdir", "ln", "dirname", "basename", "mktemp")
# A helper's stand-in: the helper's work, then, for the call numbered
# TAVIMO_CHECK_AT, SIGINT to its process group (the demo's) as a terminal
# sends it, and the helper's exit status. The stand-in itself ignores the
# SIGINT, as a helper that has done its work and is ending.
#
# The calls are numbered 1, 2, ... in the order they end: a call claims the
# first number not taken with an mkdir, which only one caller can win; it
# tries from the count of calls already numbered (the numbers taken run
# from 1 without a gap), not from 1, which cost a whole start-up's calls an
# mkdir each for every call.
STAND_IN = """#!/bin/bash
trap '' INT
"{real}" "$@"
status=$?
shopt -s nullglob
taken=("$TAVIMO_CHECK_CALLS"/[0-9]*)
i=$((${{#taken[@]}} + 1))
until "{mkdir}" "$TAVIMO_CHECK_CALLS/$i" 2>/dev/null; do i=$((i + 1)); done
printf '%s\\n' "${{0##*/}}" >"$TAVIMO_CHECK_CALLS/$i/name"
if [ "$i" = "$TAVIMO_CHECK_AT" ]; then
  : >"$TAVIMO_CHECK_CALLS/signalled"
  kill -INT 0
fi
exit $status
"""

# Qt's thread that reads the X connection: there once the program is on
# its display.
X_READER = "QXcbEventQueue"


def children_of(pids):
    """Every process whose parent is in pids, and theirs, and so on."""
    found = set(pids)
    while True:
        more = set()
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            if parent in found and int(entry) not in found:
                more.add(int(entry))
        if not more:
            return found
        found |= more


def name_of(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def on_display(pid):
    try:
        return any(name_of(f"{pid}/task/{t}") == X_READER for t in os.listdir(f"/proc/{pid}/task"))
    except OSError:
        return False


def start_time(pid):
    """When the process began (clock ticks since boot), or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[19])
    except (OSError, IndexError, ValueError):
        return None


def alive(pid, began):
    """Whether the process that began at `began` is still there: a number
    the system has given to a new process or thread since is not it (with
    many tests running, numbers come round again within seconds)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return fields[0] != "Z" and int(fields[19]) == began
    except (OSError, IndexError, ValueError):
        return False


def start_display():
    """A virtual X display in a session of its own, and its number."""
    read, write = os.pipe()
    display = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0", "1280x1024x24"],
                               pass_fds=(write,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write)
    number = b""
    with os.fdopen(read, "rb") as f:
        while not number.endswith(b"\n"):
            byte = f.read(1)
            if not byte:
                break
            number += byte
    return display, number.decode().strip()


def marked(token):
    """The processes whose environment holds the demo's mark: whatever the
    demo started, in its session or one of its own, before or after the
    signal."""
    mark = f"TAVIMO_DEMO_CHECK={token}".encode()
    found = set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if mark in f.read().split(b"\0"):
                    found.add(int(entry))
        except OSError:
            continue
    return found


def stand_ins(folder):
    """A folder of the helpers' stand-ins, to put first on PATH."""
    os.makedirs(folder)
    for name in HELPERS:
        real = shutil.which(name)
        if real is None:
            continue
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(STAND_IN.format(real=real, mkdir=shutil.which("mkdir")))
        os.chmod(path, 0o755)
    return folder


def run(source, build, how, display=None, ignore_sigint=False, end_by="sigint", at=None):
    """The demo, ended at the moment and in the way given; the problems
    seen (with its output), and the helpers its start-up ran, in order,
    before the program was on its display (or the signal came)."""
    scratch = tempfile.mkdtemp(prefix="run-demo-check.")
    token = secrets.token_hex(8)
    env = dict(os.environ, BUILD_DIR=build, TAVIMO_DEMO_BUILT="1", TAVIMO_DEMO_CHECK=token)
    # The demo as a user runs it: on an X display (tests run with the
    # offscreen platform), the one given or the one it makes.
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    if display:
        env["DISPLAY"] = ":" + display
    # Its temporary files in a folder of the check's own, to see that none
    # is left; the program's runtime folder and configuration beside it.
    for name in ("tmp", "runtime", "config"):
        os.makedirs(os.path.join(scratch, name), mode=0o700)
    env["TMPDIR"] = os.path.join(scratch, "tmp")
    env["XDG_RUNTIME_DIR"] = os.path.join(scratch, "runtime")
    env["XDG_CONFIG_HOME"] = os.path.join(scratch, "config")
    with open(os.path.join(scratch, "config", "desktop.conf"), "w") as f:
        f.write("[General]\n")
    calls = os.path.join(scratch, "calls")
    os.makedirs(calls)
    if at is not None:
        env["PATH"] = stand_ins(os.path.join(scratch, "bin")) + os.pathsep + env["PATH"]
        env["TAVIMO_CHECK_CALLS"] = calls
        env["TAVIMO_CHECK_AT"] = str(at)
    command = ["bash", os.path.join(source, "scripts/run-demo.sh")] + ([] if display else ["--xvfb"]) + [PROGRAM]

    def start():
        signal.signal(signal.SIGINT, signal.SIG_IGN if ignore_sigint else signal.SIG_DFL)

    log = tempfile.TemporaryFile()
    demo = subprocess.Popen(command, cwd=source, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True, preexec_fn=start)
    problems = []
    started = set()
    deadline = time.monotonic() + 120
    program = None
    signalled = os.path.join(calls, "signalled")
    while program is None and time.monotonic() < deadline and demo.poll() is None and not os.path.exists(signalled):
        started = children_of({demo.pid})
        program = next((p for p in started if name_of(p) == PROGRAM and on_display(p)), None)
        time.sleep(0.1)
    steps = []
    for n in sorted((int(n) for n in os.listdir(calls) if n.isdigit())):
        try:
            with open(os.path.join(calls, str(n), "name")) as f:
                steps.append(f.read().strip())
        except OSError:
            steps.append("?")
    if os.path.exists(signalled):
        pass
    elif program is None:
        if demo.poll() is None:
            problems.append(f"{PROGRAM} did not come up on its display within 120 s")
            os.killpg(demo.pid, signal.SIGTERM)
    elif end_by == "sigterm":
        os.kill(demo.pid, signal.SIGTERM)
    elif end_by == "program":
        os.kill(program, signal.SIGTERM)
    else:
        os.killpg(demo.pid, signal.SIGINT)
    try:
        demo.wait(timeout=120)
    except subprocess.TimeoutExpired:
        problems.append("the demo did not end within 120 s of the signal")
        os.killpg(demo.pid, signal.SIGKILL)
        demo.wait()
    for pid in marked(token):
        problems.append(f"{name_of(pid) or pid} was left running")
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    left = os.listdir(env["TMPDIR"])
    if left:
        problems.append("temporary files were left: " + ", ".join(sorted(left)))
    log.seek(0)
    out = log.read()
    text = out.decode(errors="replace")
    if "X11 connection broke" in text or "X11 server" in text:
        problems.append("the program saw its display die")
    for line in text.splitlines():
        if "did not end within 10 s of SIGTERM" in line:
            problems.append(line)
    expected = {"sigint": (-signal.SIGINT, 128 + signal.SIGINT),
                "sigterm": (-signal.SIGTERM, 128 + signal.SIGTERM)}.get(end_by)
    if expected and demo.returncode not in expected:
        problems.append(f"the demo ended with {demo.returncode}, not by the signal")
    shutil.rmtree(scratch, ignore_errors=True)
    if problems:
        return [f"  {how}: {p}" for p in problems] + ["    its output:"] + ["    " + l for l in text.splitlines()], steps
    return [], steps


def main():
    source, build = sys.argv[1], sys.argv[2]
    rows = [("--xvfb, SIGINT as a terminal leaves it", {}),
            ("--xvfb, SIGINT ignored", {"ignore_sigint": True}),
            ("--xvfb, SIGTERM to the script alone", {"end_by": "sigterm"}),
            ("--xvfb, the program ends by itself", {"end_by": "program"})]
    failures = []
    # The steps of a whole start-up, counted by stand-ins that send nothing.
    # Of a helper run again and again in a row (sleep while the script
    # waits), the first and the last: on a loaded machine a wait takes more
    # turns, not other steps.
    counted, steps = run(source, build, "--xvfb, helpers' steps counted", at=0)
    failures += counted
    if not steps:
        failures.append("  --xvfb: the start-up ran none of the helpers " + ", ".join(HELPERS))
    for n, name in enumerate(steps, 1):
        if n in (1, len(steps)) or steps[n - 2] != name or steps[n] != name:
            rows.append((f"--xvfb, Ctrl+C as helper step {n} of {len(steps)} ({name}) ends", {"at": n}))
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for problems, _ in pool.map(lambda row: run(source, build, row[0], **row[1]), rows):
            failures += problems
    display, number = start_display()
    try:
        if not number:
            failures.append("  the check's own virtual display (Xvfb) did not start")
        else:
            failures += run(source, build, "on a display there already, SIGINT as a terminal leaves it", display=number)[0]
            failures += run(source, build, "on a display there already, SIGINT ignored", display=number,
                            ignore_sigint=True)[0]
    finally:
        display.terminate()
        display.wait()
    total = len(rows) + 3
    if failures:
        print("scripts/run-demo.sh interrupted:\n" + "\n".join(failures))
        return 1
    print(f"{total} runs, all ended quietly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
