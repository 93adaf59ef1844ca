#!/usr/bin/env python3
"""The join page reads a link as the launcher does: one grammar, asked of both.

    join-grammar.py LAUNCHER GAME_STANDIN JOIN_HTML

Each link goes to the page's own script (run by Node.js, without a page
around it) and to the launcher itself, whose two versions are two copies of
the stand-in game. The page must name the server and version that the game
then gets, and call "no vo4 link" exactly the links the launcher refuses.

Exit status 77 (CTest's skip) only when Node.js is not installed.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

# Beyond the scheme, which the page alone checks (the launcher drops any
# six characters), these are the launcher's own cases and the links
# browsers send.
LINKS = [
    "vo4://h/1.24", "vo4://h/1.23", "vo4://h:5/1.24", "vo4://p@h:5/1.24", "vo4://@h/v", "vo4://h/",
    "vo4://h/123", "vo4://h/1.2.3", "vo4://h:5/v/x", "vo4://h:5/v/", "vo4://h:5:6/v", "vo4://h:/v", "vo4://:5/v",
    "vo4://h/v:6", "vo4://p@h/v@x", "vo4://a/b@h/v", "vo4://h//123", "vo4://h/1.24-23", "vo4://p@h@x/v",
    "vo4://h/v@x", "vo4://h", "vo4://", "vo4:/", 'vo4://"p"@"h":5/1.24', "VO4://p@h/1.24",
    "vo4://se%20cret@pl%C3%A4y.example.net:2302/1.24", "vo4://p@h%3A1/1.24", "vo4://%E2%82@h%E2%82x/1.24",
    "vo4://p@h%F0%9F%8E%AE/1.23", "vo4://%2Dexec/1.24", "vo4://-exec/1.24", "vo4://p%00@h/1.24",
    "vo4://p@h%0A/1.24", "vo4://p@h:1%7F/1.24", "vo4://p@h%25zz:1%2/1.24",
]

EVALUATE = r"""
const fs = require("fs"), vm = require("vm");
const page = fs.readFileSync(process.argv[1], "utf8");
const script = page.slice(page.indexOf("<script>") + 8, page.indexOf("</script>"));
const context = vm.createContext({ TextEncoder, TextDecoder });
vm.runInContext(script + "\nthis.parseLink = parseLink;", context);
const links = JSON.parse(fs.readFileSync(0, "utf8"));
process.stdout.write(JSON.stringify(links.map((link) => context.parseLink(link))));
"""


def launcher_reads(launcher, game, link):
    """(version, host:port) the game got, or None when nothing started."""
    work = tempfile.mkdtemp(prefix="vo4grammar.")
    try:
        os.makedirs(os.path.join(work, "VO4Launcher"))
        games = {}
        for version in ("1.23", "1.24"):
            games[version] = os.path.join(work, "game-" + version)
            shutil.copy(game, games[version])
        with open(os.path.join(work, "VO4Launcher/settings.ini"), "w") as f:
            f.write(f'[Settings]\n1.23="{games["1.23"]}"\n1.24="{games["1.24"]}"\n')
        record = os.path.join(work, "record")
        env = {"PATH": "/usr/bin:/bin", "HOME": work, "XDG_CONFIG_HOME": work, "VO4_STANDIN_RECORD": record}
        run = subprocess.run([launcher, "--", link], env=env, capture_output=True, timeout=30)
        if run.returncode != 0 or run.stderr:
            return None
        for _ in range(200):
            if os.path.exists(record):
                break
            time.sleep(0.025)
        with open(record, "rb") as f:
            started = [a.decode("utf-8", "surrogateescape") for a in f.read().split(b"\0")[:-1]]
        return os.path.basename(started[0])[len("game-"):], started[started.index("-connect") + 1]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    launcher, game, page = sys.argv[1:4]
    node = shutil.which("node") or shutil.which("nodejs")
    if node is None:
        print("SKIPPED: Node.js is not installed (scripts/install-deps.sh all installs it)")
        return 77
    read = subprocess.run([node, "-e", EVALUATE, page], input=json.dumps(LINKS), capture_output=True, text=True,
                          check=True)
    failures = 0
    for link, shown in zip(LINKS, json.loads(read.stdout)):
        page_reads = None if shown is None else (shown["version"], shown["host"] + ":" + shown["port"])
        got = launcher_reads(launcher, game, link)
        ok = page_reads == got
        print(("ok: " if ok else "FAILED: ") + f"{link!r}: page {page_reads}, launcher {got}")
        failures += 0 if ok else 1
    # The page alone refuses another scheme: the launcher drops any six
    # characters, and would start the game.
    other = json.loads(subprocess.run([node, "-e", EVALUATE, page], input=json.dumps(["abc://h/1.24"]),
                                      capture_output=True, text=True, check=True).stdout)
    ok = other == [None]
    print(("ok: " if ok else "FAILED: ") + "another scheme is no vo4 link to the page")
    failures += 0 if ok else 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
