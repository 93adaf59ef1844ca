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
import os
import subprocess
import sys
import threading
import time
import urllib.parse

from browser_session import Session, free_port, missing_tools, wait_for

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
document.getElementById("link").addEventListener("click", () => {{
  navigator.sendBeacon("/clicked?i={index}");
  setTimeout(() => {{ location.href = "/?i={next}"; }}, 700);
}});
// Painted and taking input: two frames after the load.
addEventListener("load", () => requestAnimationFrame(() => requestAnimationFrame(() =>
  fetch("/ready?i={index}"))));
</script></body></html>"""


class Pages(http.server.BaseHTTPRequestHandler):
    served = []
    ready = []
    clicked = []

    def do_POST(self):
        # The page's word that a click reached it.
        url = urllib.parse.urlparse(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(length)
        self.send_response(204)
        self.end_headers()
        if url.path == "/clicked":
            Pages.clicked.append(int(urllib.parse.parse_qs(url.query).get("i", ["0"])[0]))

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        index = int(query.get("i", ["0"])[0])
        if url.path == "/ready":
            self.send_response(204)
            self.end_headers()
            Pages.ready.append(index)
            return
        body = b"<!doctype html><title>done</title>"
        if index < len(LINKS):
            body = PAGE.format(href=html.escape(LINKS[index][0]), index=index, next=index + 1).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        Pages.served.append(index)

    def log_message(self, *args):
        pass


def main():
    deb, browser = sys.argv[1], sys.argv[2]
    desktop = sys.argv[3] if len(sys.argv) > 3 else "GNOME"
    missing = missing_tools(browser)
    if missing:
        print(f"SKIPPED: {missing} is not installed (scripts/install-deps.sh deb installs it)")
        return 77

    session = Session(deb, browser, desktop)
    try:
        records = session.records
        canaries = [os.path.join(d, "vo4-pwned") for d in (session.work, session.home, records)]
        port = free_port()
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Pages)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        origin = f"http://127.0.0.1:{port}"
        session.prepare(origin + "/?i=0", origin)
        print(f"browser: {session.version()}; desktop: {desktop or '(none)'}")
        session.start()

        def starts():
            return session.records_ending(".rec")

        def boxes():
            return session.records_ending(".box")

        read = session.read
        env = session.env

        failures = 0
        seen_starts, seen_boxes, seen_handed = [], [], []
        for index, (link, host_port, password) in enumerate(LINKS):
            shown = link if len(link) < 80 else link[:60] + "..."
            loaded = wait_for(lambda: index in Pages.served, 60)
            if not loaded and index == 0:
                # A first start on two busy cores now and then never shows
                # its page: once more, from a browser started afresh.
                print("the browser did not load the first page; starting it again")
                session.stop_browser()
                session.start()
                loaded = wait_for(lambda: index in Pages.served, 90)
            if not loaded:
                print(f"FAILED: the browser never loaded the page of link {index}")
                return 1
            if not wait_for(lambda: index in Pages.ready, 60):
                print(f"FAILED: the page of link {index} never said it was painted")
                return 1
            last = index + 1 == len(LINKS)
            # A click that reaches the page says so at once, and the page
            # moves on 0.7 s later: a click the page never heard of was lost
            # (a busy display), and is given again. The last link's page may
            # be left by the browser itself.
            for attempt in range(1 if last else 5):
                if attempt:
                    print(f"the click on link {index} did not reach the page; once more")
                subprocess.run(["xdotool", "mousemove", "512", "384", "click", "1"], env=env, check=True)
                if wait_for(lambda: index in Pages.clicked, 10):
                    break
            if not last and not wait_for(lambda: index + 1 in Pages.served, 60):
                print(f"FAILED: the page of link {index} never moved on after its click")
                return 1
            expect_start = password not in (REFUSED, NOTHING)
            got = wait_for(lambda: len(starts()) > len(seen_starts) if expect_start else
                           len(boxes()) > len(seen_boxes), 15 if password != NOTHING else 3)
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
        session.close()


if __name__ == "__main__":
    sys.exit(main())
