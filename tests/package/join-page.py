#!/usr/bin/env python3
"""The join page for server operators, in a real browser.

    join-page.py PACKAGE.deb JOIN_HTML VERSION firefox|chromium [SCREENSHOT_FOLDER]

The page is served as a site serves it, by an HTTP server on 127.0.0.1 that
logs every request it gets. With the package's handler registered, Join
(and ?auto, on load) starts the stand-in game with the link's values
decoded; without one, the
page offers the download of this VERSION for the browser's system once its
wait is over; a
fragment that is no vo4 link says so and opens nothing; without scripts the
page still shows its downloads. The server's log never holds the password,
nor any part of the fragment. Screenshots of each state (the fallback as at
200% zoom) are kept in SCREENSHOT_FOLDER.

Exit status 77 (CTest's skip) only when a tool is not installed.
"""
import http.server
import os
import sys
import threading
import time

from browser_session import Session, free_port, missing_tools, wait_for

PASSWORD = "se cr\u00e9t-x7Q"
LINK = "vo4://se%20cr%C3%A9t-x7Q@play.example.net:2302/1.24"
SERVER = "play.example.net:2302"
# What each system's browser says of itself, and the file the page offers it.
SYSTEMS = [
    ("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36",
     "VO4Launcher-{}-setup.exe"),
    ("Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0", "vo4launcher_{}_amd64.deb"),
    ("Mozilla/5.0 (X11; Fedora; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0", "vo4launcher-{}-1.x86_64.rpm"),
    (None, "vo4launcher-{}-linux-x86_64.tar.gz"),  # the browser's own: Debian's say only "Linux"
]


class Site(http.server.BaseHTTPRequestHandler):
    page = b""
    log = []

    def do_GET(self):
        # Everything a server could keep of a request.
        Site.log.append(self.requestline + "\n" + str(self.headers))
        if self.path.split("?")[0] != "/join.html":
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(Site.page)))
        self.end_headers()
        self.wfile.write(Site.page)

    def log_message(self, *args):
        pass


def main():
    deb, page, version, browser = sys.argv[1:5]
    shots = sys.argv[5] if len(sys.argv) > 5 else None
    missing = missing_tools(browser, "import")
    if missing:
        print(f"SKIPPED: {missing} is not installed (scripts/install-deps.sh all installs it)")
        return 77
    with open(page, "rb") as f:
        Site.page = f.read()
    port = free_port()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Site)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    origin = f"http://127.0.0.1:{port}"
    if shots:
        os.makedirs(shots, exist_ok=True)
    failures = 0

    def check(what, ok, detail=""):
        nonlocal failures
        print(("ok: " if ok else "FAILED: ") + what + ("" if ok else f"\n  {detail}"))
        failures += 0 if ok else 1

    def title_with(session, text, seconds):
        found = []
        wait_for(lambda: found.extend(n for n in session.window_names() if text in n) or found, seconds)
        return found[0] if found else None

    def shoot(session, name):
        if shots:
            session.screenshot(os.path.join(shots, f"join-{browser}-{name}.png"))

    def open_page(session, fragment, query="", **options):
        session.prepare(f"{origin}/join.html{query}#{fragment}", origin, **options)
        session.start()

    # 1. The handler registered: Join (the page gives it the focus; Return
    #    presses it, a user's gesture as browsers require) starts the game.
    session = Session(deb, browser)
    try:
        print(f"browser: {session.version()}")
        open_page(session, LINK)
        ready = title_with(session, "Join " + SERVER, 90)
        check("the page names the server", ready is not None, session.window_names())
        time.sleep(0.5)
        shoot(session, "ready")
        session.xdotool("key", "Return")
        wait_for(lambda: session.records_ending(".rec"), 20)
        starts = session.records_ending(".rec")
        want = ["-connect", SERVER, "-password=" + PASSWORD]
        check("Join starts the game with the link's values decoded",
              len(starts) == 1 and session.read(starts[0])[-3:] == want,
              [session.read(n) for n in starts] + [session.read(n) for n in session.records_ending(".box")])
    finally:
        session.close()

    # With ?auto the page tries the link once on load, without a press.
    session = Session(deb, browser)
    try:
        open_page(session, LINK, query="?auto")
        wait_for(lambda: session.records_ending(".rec"), 60)
        starts = session.records_ending(".rec")
        check("?auto starts the game once, on load",
              len(starts) == 1 and session.read(starts[0])[-3:] == want, [session.read(n) for n in starts])
    finally:
        session.close()

    # 2. No handler: once the wait is over, the download for the system.
    for user_agent, name in SYSTEMS:
        file = name.format(version)
        session = Session(deb, browser, handler=False)
        try:
            # The browser's own system last, zoomed as at 200%.
            open_page(session, LINK, user_agent=user_agent, scale=None if user_agent else 2)
            check(f"ready ({file})", title_with(session, "Join " + SERVER, 90) is not None, session.window_names())
            time.sleep(0.5)
            session.xdotool("key", "Return")
            offered = title_with(session, "Get VO4 Launcher", 15)
            check(f"without a handler the page offers {file}", offered is not None and file in offered,
                  session.window_names())
            if user_agent is None:
                time.sleep(0.5)
                shoot(session, "fallback-200-percent")
            check("nothing started", not session.records_ending(".rec") and not session.records_ending(".arg"))
        finally:
            session.close()

    # 3. Not a vo4 link (or one the launcher would not take): said, and
    #    nothing opened, even with ?auto.
    for fragment in ("https://play.example.net/", "vo4://secret@play.example.net", "vo4://%2Dexec/1.24"):
        session = Session(deb, browser)
        try:
            open_page(session, fragment, query="?auto")
            said = title_with(session, "Not a VO4 link", 90)
            check(f"{fragment}: the page says it is not a vo4 link", said is not None, session.window_names())
            session.xdotool("key", "Return")
            time.sleep(2)
            if fragment.startswith("https"):
                shoot(session, "not-a-link")
            check(f"{fragment}: nothing opened", not session.records_ending(".arg"))
        finally:
            session.close()

    # 4. Without scripts: the way to the link in words, and the downloads.
    session = Session(deb, browser)
    try:
        open_page(session, LINK, scripts=False)
        check("without scripts the page still loads", title_with(session, "Join a server", 90) is not None,
              session.window_names())
        time.sleep(1)
        shoot(session, "no-scripts")
    finally:
        session.close()

    # The server saw the page's address without its fragment, every time.
    log = "\n".join(Site.log)
    check("the server was asked for the page", "GET /join.html" in log, log[:200])
    for secret in ("se%20cr", "se cr", "x7Q", "play.example.net", "vo4:"):
        check(f"the server's log never holds {secret!r}", secret not in log, log[:400])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
