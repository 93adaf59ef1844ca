#!/usr/bin/env python3
"""Links clicked in a real browser reach the game with the texts the page meant.

    browser-click.py PACKAGE.deb firefox|chromium [XDG_CURRENT_DESKTOP]

The package is unpacked into a private root and found through private XDG
folders; a stand-in game records every start. A page on 127.0.0.1 shows one
link at a time, filling the window; the pointer clicks it for real (xdotool)
and the page then moves on to the next link. Each link must start the
stand-in exactly once with exactly the expected arguments, or, for a link
the launcher refuses, start nothing and show its message.

Exit status 77 (CTest's skip) only when the browser is not installed.
"""
import html
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

REFUSED = "Run-Time Error5\nInvalid procedure call or argument"
NOTHING = "nothing started; the refusal shown if the launcher was reached"
S = "play.example.net:2302"

# (link as the page writes it, host:port the game gets, password, or REFUSED)
LINKS = [
    ("vo4://secret@play.example.net:2302/1.24", S, "secret"),
    ("vo4://se cret@play.example.net:2302/1.24", S, "se cret"),
    ('vo4://se"cret@play.example.net:2302/1.24', S, 'se"cret'),
    ("vo4://s\u00fccret@play.example.net:2302/1.24", S, "s\u00fccret"),
    ("vo4://se<cr>et@play.example.net:2302/1.24", S, "se<cr>et"),
    ("vo4://se\\cret@play.example.net:2302/1.24", S, "se\\cret"),
    ("vo4://se@cret@play.example.net:2302/1.24", S, "se@cret"),
    ("vo4://secret@pl\u00e4y.example.net/1.24", "pl\u00e4y.example.net:10052", "secret"),
    ("VO4://secret@play.example.net:2302/1.24", S, "secret"),
    ("vo4://se%20cret@play.example.net:2302/1.24", S, "se cret"),
    ("vo4://se#cret@play.example.net:2302/1.24", S, "se#cret"),
    ("vo4://se?cret@play.example.net:2302/1.24", S, "se?cret"),
    ("vo4://se&cret@play.example.net:2302/1.24", S, "se&cret"),
    # Hostile: a shell's syntax, options, quotes that try to end the argument.
    ("vo4://p$(touch${IFS}vo4-pwned);`id`|x'@play.example.net:2302/1.24", S, "p$(touch${IFS}vo4-pwned);`id`|x'"),
    ('vo4://" -evil "\\"@play.example.net:2302/1.24', S, '" -evil "\\"'),
    ("vo4://" + "x" * 3000 + "@play.example.net:2302/1.24", S, "x" * 3000),
    ("vo4://%2Dexec/1.24", None, REFUSED),
    # Last: a browser may refuse it itself and leave the page.
    ("vo4://se%00cret@play.example.net:2302/1.24", None, NOTHING),
]

PAGE = """<!doctype html><html><head><meta charset="utf-8"><style>
html, body {{ margin: 0; height: 100%; }}
a {{ display: block; width: 100%; height: 100%; background: #336; }}
</style></head><body><a id="link" href="{href}"></a><script>
document.getElementById("link").addEventListener("click", () =>
  setTimeout(() => {{ location.href = "/?i={next}"; }}, 700));
</script></body></html>"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Pages(http.server.BaseHTTPRequestHandler):
    served = []

    def do_GET(self):
        query = urllib.parse.parse_qs(urllib.parse.urlparse(self.path).query)
        index = int(query.get("i", ["0"])[0])
        body = b"<!doctype html><title>done</title>"
        if index < len(LINKS):
            body = PAGE.format(href=html.escape(LINKS[index][0]), next=index + 1).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        Pages.served.append(index)

    def log_message(self, *args):
        pass


def wait_for(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def main():
    deb, browser = sys.argv[1], sys.argv[2]
    desktop = sys.argv[3] if len(sys.argv) > 3 else "GNOME"
    program = {"firefox": "firefox-esr", "chromium": "chromium"}[browser]
    for tool in (program, "xdotool", "Xvfb"):
        if shutil.which(tool) is None:
            print(f"SKIPPED: {tool} is not installed (scripts/install-deps.sh deb installs it)")
            return 77

    work = tempfile.mkdtemp(prefix="vo4browser.")
    children = []
    try:
        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        subprocess.run(["update-desktop-database", os.path.join(root, "usr/share/applications")], check=True)
        home, records, bin_dir = (os.path.join(work, d) for d in ("home", "records", "bin"))
        config = os.path.join(home, ".config")
        for d in (records, bin_dir, os.path.join(config, "VO4Launcher"), os.path.join(home, ".local/share")):
            os.makedirs(d)
        game = os.path.join(bin_dir, "game")
        with open(game, "w") as f:
            f.write('#!/bin/sh\nr=$(mktemp "$VO4_RECORDS/start.XXXXXX")\n'
                    'printf \'%s\\0\' "$@" >"$r.part" && mv "$r.part" "$r.rec" && rm -f "$r"\n')
        # The launcher's dialogs, recorded instead of shown.
        with open(os.path.join(bin_dir, "zenity"), "w") as f:
            f.write('#!/bin/sh\nr=$(mktemp "$VO4_RECORDS/dialog.XXXXXX")\n'
                    'printf \'%s\\0\' "$@" >"$r.part" && mv "$r.part" "$r.box" && rm -f "$r"\n')
        # What the browser handed over, recorded on the way to the real program.
        with open(os.path.join(bin_dir, "vo4launcher"), "w") as f:
            f.write('#!/bin/sh\nr=$(mktemp "$VO4_RECORDS/handler.XXXXXX")\n'
                    'printf \'%s\\0\' "$@" >"$r.part" && mv "$r.part" "$r.arg" && rm -f "$r"\n'
                    f'exec "{root}/usr/bin/vo4launcher" "$@"\n')
        for name in ("game", "zenity", "vo4launcher"):
            os.chmod(os.path.join(bin_dir, name), 0o755)
        with open(os.path.join(config, "VO4Launcher/settings.ini"), "w") as f:
            f.write(f'[Settings]\n1.23=not-available\n1.24="{game}"\n')
        canaries = [os.path.join(d, "vo4-pwned") for d in (work, home, records)]

        # A display of our own: Xvfb picks a free one and says which.
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
                                 "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        children.append(xvfb)
        os.close(write_end)
        display = ":" + os.read(read_end, 16).decode().strip()
        os.close(read_end)

        port = free_port()
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Pages)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        origin = f"http://127.0.0.1:{port}"

        env = {
            "HOME": home, "PATH": f"{bin_dir}:{root}/usr/bin:/usr/bin:/bin", "DISPLAY": display,
            "XDG_CONFIG_HOME": config, "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_DATA_DIRS": f"{root}/usr/share:/usr/share", "XDG_CONFIG_DIRS": os.path.join(work, "xdg-config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"), "XDG_RUNTIME_DIR": os.path.join(work, "runtime"),
            "VO4_RECORDS": records, "LANG": "C.UTF-8",
        }
        if desktop:
            env["XDG_CURRENT_DESKTOP"] = desktop
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        profile = os.path.join(work, "profile")
        os.makedirs(os.path.join(profile, "Default"))
        if browser == "firefox":
            with open(os.path.join(profile, "user.js"), "w") as f:
                for pref, value in {
                    # The one pref that opens vo4:// without asking; it goes through GIO.
                    "network.protocol-handler.external.vo4": True,
                    "browser.shell.checkDefaultBrowser": False,
                    "browser.aboutwelcome.enabled": False,
                    "datareporting.policy.dataSubmissionEnabled": False,
                    "toolkit.telemetry.reportingpolicy.firstRun": False,
                    "browser.startup.homepage_override.mstone": "ignore",
                    "app.update.disabledForTesting": True,
                }.items():
                    f.write(f"user_pref({json.dumps(pref)}, {json.dumps(value)});\n")
            command = [program, "--no-remote", "--profile", profile, "--kiosk", origin + "/?i=0"]
        else:
            # The external-protocol dialog skipped for this page's origin only.
            with open(os.path.join(profile, "Default/Preferences"), "w") as f:
                json.dump({"protocol_handler": {"allowed_origin_protocol_pairs": {origin: {"vo4": True}}}}, f)
            command = [program, f"--user-data-dir={profile}", "--no-first-run", "--disable-gpu", "--disable-quic",
                       "--disable-background-networking", "--disable-component-update", "--disable-sync",
                       "--no-default-browser-check", "--password-store=basic", "--kiosk", origin + "/?i=0"]
            if os.geteuid() == 0:
                command.insert(1, "--no-sandbox")
        version = subprocess.run([program, "--version"], env=env, capture_output=True, text=True).stdout.strip()
        print(f"browser: {version}; desktop: {desktop or '(none)'}")
        def start_browser():
            children.append(subprocess.Popen(command, env=env, cwd=work, stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL))

        start_browser()

        def starts():
            return sorted(n for n in os.listdir(records) if n.endswith(".rec"))

        def boxes():
            return sorted(n for n in os.listdir(records) if n.endswith(".box"))

        def read(name):
            with open(os.path.join(records, name), "rb") as f:
                return [a.decode("utf-8", "surrogateescape") for a in f.read().split(b"\0")[:-1]]

        failures = 0
        seen_starts, seen_boxes, seen_handed = [], [], []
        for index, (link, host_port, password) in enumerate(LINKS):
            shown = link if len(link) < 80 else link[:60] + "..."
            loaded = wait_for(lambda: index in Pages.served, 60)
            if not loaded and index == 0:
                # A first start on two busy cores now and then never shows
                # its page: once more, from a browser started afresh.
                print("the browser did not load the first page; starting it again")
                children[-1].kill()
                children[-1].wait(10)
                start_browser()
                loaded = wait_for(lambda: index in Pages.served, 90)
            if not loaded:
                print(f"FAILED: the browser never loaded the page of link {index}")
                return 1
            time.sleep(1.0 if index == 0 else 0.4)  # painted and ready for input
            subprocess.run(["xdotool", "mousemove", "512", "384", "click", "1"], env=env, check=True)
            expect_start = password not in (REFUSED, NOTHING)
            got = wait_for(lambda: len(starts()) > len(seen_starts) if expect_start else
                           len(boxes()) > len(seen_boxes), 15 if password != NOTHING else 3)
            # The page moves on after the click: by then any second start has shown.
            wait_for(lambda: index + 1 in Pages.served, 15 if index + 1 < len(LINKS) else 2)
            handed = [n for n in os.listdir(records) if n.endswith(".arg") and n not in seen_handed]
            seen_handed += handed
            new_starts = [n for n in starts() if n not in seen_starts]
            new_boxes = [n for n in boxes() if n not in seen_boxes]
            seen_starts += new_starts
            seen_boxes += new_boxes
            if expect_start:
                want = ["-connect", host_port, "-password=" + password]
                ok = got and len(new_starts) == 1 and read(new_starts[0])[-3:] == want and not new_boxes
                detail = [read(n)[-3:] for n in new_starts] + [read(n) for n in new_boxes]
            elif password == NOTHING:
                ok = not new_starts and all(read(n)[-1] == "--text=" + REFUSED for n in new_boxes)
                detail = [read(n) for n in new_starts + new_boxes]
                if ok:
                    shown += " (refused by the " + ("launcher)" if new_boxes else "browser itself)")
            else:
                ok = got and not new_starts and len(new_boxes) == 1 and read(new_boxes[0])[-1] == "--text=" + REFUSED
                detail = [read(n) for n in new_starts + new_boxes]
            received = " ".join(a for n in handed for a in read(n))
            if len(received) > 80:
                received = received[:60] + "..."
            print(("ok: " if ok else "FAILED: ") + shown + (" -> " + received if received else ""))
            if not ok:
                print(f"  expected: {want if expect_start else password if password == NOTHING else 'nothing started, the refusal shown'}")
                print(f"  got:      {detail}")
                failures += 1
        time.sleep(1)
        if len(starts()) != len(seen_starts):
            print("FAILED: a late start that no click asked for")
            failures += 1
        if any(os.path.exists(c) for c in canaries):
            print("FAILED: a shell ran a link's text")
            failures += 1
        return 1 if failures else 0
    finally:
        for child in reversed(children):
            child.terminate()
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                child.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
