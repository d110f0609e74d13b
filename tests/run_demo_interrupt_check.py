#!/usr/bin/env python3
"""scripts/run-demo.sh ended by Ctrl+C, as a terminal sends it: SIGINT to the
script's whole process group once the program is on its display. The demo
ends quietly: the program ends, before its display with --xvfb, so it never
says "The X11 connection broke", and nothing the demo started is left
running. Each way with SIGINT as a terminal leaves it, and with SIGINT
ignored, as a script that started the demo in the background leaves it; on
the display the demo makes itself (--xvfb), and on one that is there
already (a virtual one this check starts, as a desktop's).

    run_demo_interrupt_check.py SOURCE_DIR BUILD_DIR
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

PROGRAM = "TavimoLoggerII"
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


def run(source, build, ignore_sigint, display):
    env = dict(os.environ, BUILD_DIR=build, TAVIMO_DEMO_BUILT="1")
    # The demo as a user runs it: on an X display (tests run with the
    # offscreen platform), the one given or the one it makes.
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    if display:
        env["DISPLAY"] = ":" + display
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
    while program is None and time.monotonic() < deadline and demo.poll() is None:
        started = children_of({demo.pid})
        program = next((p for p in started if name_of(p) == PROGRAM and on_display(p)), None)
        time.sleep(0.1)
    if program is None:
        problems.append(f"{PROGRAM} did not come up on its display within 120 s")
        began = {pid: start_time(pid) for pid in started}
        os.killpg(demo.pid, signal.SIGTERM)
    else:
        # Whatever the demo started, the display (in a session of its own)
        # too.
        started = children_of({demo.pid})
        began = {pid: start_time(pid) for pid in started}
        os.killpg(demo.pid, signal.SIGINT)
    try:
        demo.wait(timeout=120)
    except subprocess.TimeoutExpired:
        problems.append("the demo did not end within 120 s of SIGINT")
        os.killpg(demo.pid, signal.SIGKILL)
        demo.wait()
    for pid in started - {demo.pid}:
        if began.get(pid) is not None and alive(pid, began[pid]):
            problems.append(f"{name_of(pid) or pid} was left running")
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
    log.seek(0)
    out = log.read()
    text = out.decode(errors="replace")
    if "X11 connection broke" in text or "X11 server" in text:
        problems.append("the program saw its display die")
    for line in text.splitlines():
        if "did not end within 10 s of SIGTERM" in line:
            problems.append(line)
    if demo.returncode not in (-signal.SIGINT, 128 + signal.SIGINT):
        problems.append(f"the demo ended with {demo.returncode}, not by the interrupt")
    if problems:
        how = ("on a display there already, " if display else "--xvfb, ") + (
            "SIGINT ignored" if ignore_sigint else "SIGINT as a terminal leaves it")
        return [f"  {how}: {p}" for p in problems] + ["    its output:"] + ["    " + l for l in text.splitlines()]
    return []


def main():
    source, build = sys.argv[1], sys.argv[2]
    failures = run(source, build, False, None) + run(source, build, True, None)
    display, number = start_display()
    try:
        if not number:
            failures.append("  the check's own virtual display (Xvfb) did not start")
        else:
            failures += run(source, build, False, number) + run(source, build, True, number)
    finally:
        display.terminate()
        display.wait()
    if failures:
        print("scripts/run-demo.sh interrupted:\n" + "\n".join(failures))
        return 1
    print("4 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
