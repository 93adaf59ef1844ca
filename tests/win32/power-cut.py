#!/usr/bin/env python3
"""The power cut off during an uninstall, under Wine.

Wine's server keeps the registry in memory and writes it to user.reg now and
then; a kill of the server loses what it had not written, while files stay
as they were: a power cut. Each case installs (the registry then on the
disk), runs the uninstaller cut at one of its steps (or to its end), cuts
the power, and reads what a restart finds. Then the next run of either the
setup or the uninstaller must leave what was there before, the other
program's vo4 key whole.

  power-cut.py WINE_RUN PREFIX CUT_SETUP
"""
import os
import pwd
import re
import signal
import subprocess
import sys
import time

WINE_RUN, BASE, CUT_SETUP = sys.argv[1:4]
SLOT = os.environ.get("VO4_WINE_SLOT", "")
PREFIX = os.path.realpath(BASE + ("-" + SLOT if SLOT else ""))
USER = pwd.getpwuid(os.getuid()).pw_name
LOCAL = f"C:\\users\\{USER}\\AppData\\Local"
FOLDER = LOCAL + "\\Programs\\VO4Launcher"
UNINSTALLER = FOLDER + "\\VO4Launcher-uninstall.exe"
JOURNAL = LOCAL + "\\VO4Launcher-setup.journal"
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VO4Launcher"
CLASS_KEY = "Software\\Classes\\vo4"
OUR_KEYS = [UNINSTALL_KEY, "Software\\Classes\\VO4Launcher.vo4",
            "Software\\Classes\\Applications\\VO4Launcher.exe", "Software\\VO4Launcher",
            "Software\\VO4Launcher-setup-rollback"]
OTHERS = f"""Windows Registry Editor Version 5.00

[-HKEY_CURRENT_USER\\{CLASS_KEY}]

[HKEY_CURRENT_USER\\{CLASS_KEY}]
@="URL:Other Launcher"
"URL Protocol"=""

[HKEY_CURRENT_USER\\{CLASS_KEY}\\shell\\open\\command]
@="\\"C:\\\\Other\\\\other.exe\\" \\"%1\\""
"""

failures = []


def check(what, ok):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def host(windows_path):
    """The file a C: path names in the prefix."""
    assert windows_path[:3].upper() == "C:\\", windows_path
    return os.path.join(PREFIX, "drive_c", *windows_path[3:].split("\\"))


def wine(*args, cut=""):
    env = dict(os.environ, VO4_SETUP_CUT=cut)
    return subprocess.run([WINE_RUN, BASE, *args], env=env, stdin=subprocess.DEVNULL).returncode


def processes():
    """Wine's processes of this prefix, the server among them."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if not os.path.basename(os.readlink(f"/proc/{pid}/exe")).startswith("wine"):
                continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = dict(v.split(b"=", 1) for v in f.read().split(b"\0") if b"=" in v)
            theirs = env.get(b"WINEPREFIX")
            if theirs and os.path.exists(theirs) and os.path.samefile(theirs, PREFIX):
                found.append(int(pid))
        except OSError:
            continue
    return found


def await_no_processes(seconds, otherwise):
    end = time.monotonic() + seconds
    while processes():
        if time.monotonic() > end:
            raise SystemExit(otherwise)
        time.sleep(0.05)


def power_cut():
    """Every process of the prefix killed at once: nothing more is saved."""
    for pid in processes():
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    await_no_processes(30, "the prefix's processes outlived SIGKILL")


def stop():
    """The server ended as Wine ends it, writing the registry first; the
    display stays."""
    subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=PREFIX), stderr=subprocess.DEVNULL)
    await_no_processes(60, "the prefix's server did not end")


def registry():
    """user.reg as the disk holds it: {key: {name: raw value}}, key names as
    written there, the time stamps left out."""
    keys, key, pending = {}, None, ""
    with open(os.path.join(PREFIX, "user.reg"), encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            line = pending + line.rstrip("\n")
            if line.endswith("\\") and key is not None and not line.startswith("["):
                pending = line[:-1]
                continue
            pending = ""
            m = re.match(r"^\[(.*)\] \d+$", line)
            if m:
                key = m.group(1).replace("\\\\", "\\")
                keys[key] = {}
            elif key is not None and line and not line.startswith("#"):
                name, _, value = line.partition("=") if line.startswith("@") else re.match(
                    r'^("(?:[^"\\]|\\.)*")(=)(.*)$', line).groups()
                keys[key][name] = value
    return keys


def below(keys, top):
    return {k: v for k, v in keys.items() if k == top or k.startswith(top + "\\")}


def text(raw):
    assert raw.startswith('"') and raw.endswith('"'), raw
    return re.sub(r"\\(.)", r"\1", raw[1:-1])


def wait_until_gone(*paths):
    for _ in range(600):
        if not any(os.path.lexists(host(p)) for p in paths):
            return
        time.sleep(0.05)


def uninstall_as_usual(cut=""):
    """As Windows' list starts it: it runs on from a copy of itself, whose
    journal goes last."""
    status = wine(UNINSTALLER, "/S", cut=cut)
    wait_until_gone(FOLDER, JOURNAL)
    return status


def as_before(others, what):
    stop()
    keys = registry()
    check(f"{what}: the other program's vo4 key is back whole", below(keys, CLASS_KEY) == others)
    check(f"{what}: nothing of ours in the registry", not any(below(keys, k) for k in OUR_KEYS))
    check(f"{what}: the install's folder is gone", not os.path.lexists(host(FOLDER)))
    check(f"{what}: no journal", not os.path.lexists(host(JOURNAL)))


def main():
    # Each case starts from what the last one left: nothing of ours.
    reg = os.path.join(PREFIX, "drive_c", "others.reg")
    others = None
    # Cut before its registry step, an uninstall has changed nothing there
    # to lose: the cut-off suite's kills cover those steps.
    for step in ["un-registry", "un-files", "end"]:
        for next_run in ["setup", "uninstaller"]:
            case = f"power cut at {step}, then the {next_run}"
            if step == "end" and next_run == "uninstaller":
                continue  # nothing of ours is left to run
            os.makedirs(os.path.dirname(reg), exist_ok=True)
            with open(reg, "w", encoding="utf-8") as f:
                f.write(OTHERS)
            wine("regedit", "/S", "C:\\others.reg")
            os.unlink(reg)
            if others is None:
                stop()
                others = below(registry(), CLASS_KEY)
            check(f"{case}: installed", wine(CUT_SETUP, "/S") == 0)
            stop()
            check(f"{case}: the install is on the disk", UNINSTALL_KEY in registry())

            if step == "end":
                uninstall_as_usual()
            else:
                # In place: the cut run is this process, not a copy of it.
                check(f"{case}: cut off", wine(UNINSTALLER, "/S", "_?=" + FOLDER, cut=step) == 99)
            power_cut()

            # What a restart finds: the entry names an uninstaller that is
            # there, or there is no entry; a cut run's journal is there.
            keys = registry()
            entry = keys.get(UNINSTALL_KEY)
            print(f"     {case}: the restart finds {'the entry' if entry else 'no entry'}", flush=True)
            if step == "end":
                # Wine's RegFlushKey writes nothing (its server keeps the
                # registry until its next save), so the entry may outlive
                # the files it names here: the setup run next repairs it.
                check(f"{case}: no files of ours", not os.path.lexists(host(FOLDER)))
            else:
                check(f"{case}: the entry names an uninstaller that is there",
                      entry is None or os.path.isfile(host(text(entry['"UninstallString"']).strip('"'))))
                check(f"{case}: the journal is there", os.path.isfile(host(JOURNAL)))

            if next_run == "setup":
                check(f"{case}: the setup again", wine(CUT_SETUP, "/S") == 0)
                stop()
                keys = registry()
                check(f"{case}: the setup kept the other program's key",
                      {k.replace(UNINSTALL_KEY + "\\PreviousVo4", CLASS_KEY): v
                       for k, v in below(keys, UNINSTALL_KEY + "\\PreviousVo4").items()} == others)
                check(f"{case}: vo4 is ours", text(keys.get(CLASS_KEY + "\\shell\\open\\command", {}).get("@", '""'))
                      == f'"{FOLDER}\\VO4Launcher.exe" "%1"')
                uninstall_as_usual()
            else:
                # In place, then the usual way: in place, it cannot delete
                # itself.
                check(f"{case}: the uninstaller again", wine(UNINSTALLER, "/S", "_?=" + FOLDER) == 0)
                uninstall_as_usual()
            as_before(others, case)
    if failures:
        print(f"{len(failures)} failed", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
