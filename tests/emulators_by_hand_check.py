#!/usr/bin/env python3
"""The README's "The emulators by hand", as a user runs it right after a
demo: the commands of its block between "<!-- emulator commands -->" and
"<!-- end of emulator commands -->", in the source folder, with HOME a fresh
folder and /tmp/ a folder of the test's own. The build command runs on this
build and must build nothing there (the build is up to date); each emulator
starts on its link and answers there (the logger's history, with the fault
the README shows, through the demo's helper), and every logger memory file
it names holds a prepared logger; each program named is there
to start; and every emulator explains itself with --help.

    emulators_by_hand_check.py SOURCE_DIR BUILD_DIR SCRATCH
"""
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import time

source, build, scratch = sys.argv[1:4]
build = os.path.realpath(build)
failures = []

lines = open(os.path.join(source, "README.md"), encoding="utf-8").read().splitlines()
try:
    first = lines.index("<!-- emulator commands -->")
    last = lines.index("<!-- end of emulator commands -->")
except ValueError:
    sys.exit("README.md has no block between <!-- emulator commands --> and <!-- end of emulator commands -->")
commands = [l[4:] for l in lines[first:last] if l.startswith("    ")]

shutil.rmtree(scratch, ignore_errors=True)
home = os.path.join(scratch, "home")
tmp = os.path.join(scratch, "tmp")
os.makedirs(home)
os.makedirs(tmp)
env = dict(os.environ, HOME=home)
env.pop("TAVIMO_SETTINGS_DIR", None)


def local(command):
    """The command on this build and in the test's own /tmp/. Both are
    replaced in one pass, so that neither replacement is read again by the
    other: a build folder under /tmp/ (a clone there) stays the build."""
    def place(match):
        return build if match.group("build") else tmp + "/"
    return re.sub(r"(?P<build>(?:^|(?<=[ =]))build(?=/| |$))|/tmp/", place, command)


# A line of ninja's about a step it runs, other than its look whether the
# globbed source folders have changed (which it does on every build).
STEP = re.compile(r"^\[\d+/\d+\] (?!Re-checking globbed directories)")


def build_on_this_build(command):
    """Runs the block's build command on this build, which is up to date:
    the command must build nothing. A command that names another folder
    fails before it runs, and one that starts to build fails at its first
    step, rather than building all programs a second time."""
    line = local(command)
    words = shlex.split(line)
    folders = [words[i + 1] for i, w in enumerate(words[:-1]) if w in ("-B", "--build")]
    elsewhere = [f for f in folders if os.path.realpath(os.path.join(source, f)) != build]
    if elsewhere:
        failures.append(f"{command}: runs as {line!r}, on {', '.join(elsewhere)} rather than on the build {build}")
        return
    process = subprocess.Popen(["bash", "-c", line], cwd=source, env=env, start_new_session=True,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    out = []
    for text in process.stdout:
        out.append(text)
        if STEP.match(text):
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            failures.append(f"{command}: builds again on an up-to-date build ({text.strip()}); "
                            f"stopped there\n{''.join(out)}")
            return
    if process.wait() != 0:
        failures.append(f"{command}: exit {process.returncode}\n{''.join(out)}")


def wait_for(path, process, within=10):
    end = time.monotonic() + within
    while time.monotonic() < end:
        if os.path.islink(path) and os.path.exists(path):
            return True
        if process.poll() is not None:
            return False
        time.sleep(0.02)
    return False


def answer(link, request, want, within=5):
    """Sends request on the link; true once want has come back."""
    fd = os.open(link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        import termios
        import tty
        tty.setraw(fd)
        os.write(fd, request)
        got = b""
        end = time.monotonic() + within
        while want not in got and time.monotonic() < end:
            if select.select([fd], [], [], 0.1)[0]:
                got += os.read(fd, 256)
        return want in got, got
    finally:
        os.close(fd)


emulators = []
built = False
for command in commands:
    words = shlex.split(command)
    if "--build" in words:
        built = True
        build_on_this_build(command)
        continue
    if not built:
        failures.append(f"{command}: runs before the block builds anything")
    program = local(next(w for w in words if "=" not in w)).replace("~", home)
    if not (os.path.isfile(program) and os.access(program, os.X_OK)):
        failures.append(f"{command}: there is no program {program} after the block's build")
        continue
    if words[0].startswith("TAVIMO_COMPORTS="):
        continue  # a program with windows: it is there, and waits for a user
    line = local(command).replace("~/", home + "/")
    if "--link" not in words:
        run = subprocess.run(line, shell=True, cwd=source, env=env, capture_output=True, text=True)
        if run.returncode != 0:
            failures.append(f"{command}: exit {run.returncode}\n{run.stdout}{run.stderr}")
        continue
    link = local(words[words.index("--link") + 1])
    process = subprocess.Popen(["bash", "-c", "exec " + line], cwd=source, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    emulators.append((command, process))
    if not wait_for(link, process):
        failures.append(f"{command}: made no link {link}")
        continue
    # Each logger behind a modem or radio keeps its memory in a file (else
    # it starts erased), and each memory file holds a prepared logger (our
    # id at address 0).
    unprepared = []
    if os.path.basename(program) == "tavimo-modem-emulator" and "--logger-memory" not in words \
            and "--logger" not in words:
        unprepared.append("its own logger")
    if os.path.basename(program) == "tavimo-radio-emulator":
        unprepared += [w for i, w in enumerate(words) if i > 0 and words[i - 1] == "--client"
                       and ":memory=" not in w and ":line=" not in w]
    if unprepared:
        failures.append(f"{command}: starts with an erased logger, not a prepared one: {', '.join(unprepared)}")
    for memory in re.findall(r"(?:--memory |--logger-memory |memory=)(\S+)", line.replace("$HOME", home)):
        try:
            with open(memory, "rb") as f:
                head = f.read(3)
        except OSError as e:
            head = str(e).encode()
        if head != b"TL2":
            failures.append(f"{command}: the logger in {memory} is not prepared: {head!r}")
    name = os.path.basename(program)
    if name == "tavimo-logger-emulator":
        probe = subprocess.run([os.path.join(build, "tests", "tavimo-logger-demo"), "probe", link],
                               capture_output=True, text=True, timeout=120)
        records = re.search(r"--records (\d+)", command)
        want = (f"{records.group(1)} records, sampling every 15 minutes; downloaded {records.group(1)} records "
                f"with 1 retries") if records else "?"
        if "id TL2 " not in probe.stdout or want not in probe.stdout:
            failures.append(f"{command}: the logger is not prepared, or its history does not show the fault "
                            f"(\"{want}\"): {probe.stdout}{probe.stderr}")
    elif name == "tavimo-modem-emulator":
        ok, got = answer(link, b"AT\r", b"OK")
        if not ok:
            failures.append(f"{command}: the modem does not answer AT with OK: {got!r}")
    elif name == "tavimo-radio-emulator":
        ok, got = answer(link, b"AT+++\r", b"COM")
        if not ok:
            failures.append(f"{command}: the radio does not enter command mode: {got!r}")

for command, process in emulators:
    if process.poll() is None:
        process.send_signal(signal.SIGINT)
    try:
        out, _ = process.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        process.kill()
        out, _ = process.communicate()
    if process.returncode != 0:
        failures.append(f"{command}: exit {process.returncode} at Ctrl+C\n{out}")

for name in ("tavimo-logger-emulator", "tavimo-modem-emulator", "tavimo-radio-emulator"):
    run = subprocess.run([os.path.join(build, "emulators", name), "--help"], capture_output=True, text=True)
    if run.returncode != 0 or f"Usage: {name}" not in run.stdout:
        failures.append(f"{name} --help: exit {run.returncode}: {run.stdout}{run.stderr}")

if failures:
    sys.exit("The README's emulators by hand:\n" + "\n".join("  " + f for f in failures))
shutil.rmtree(scratch, ignore_errors=True)
