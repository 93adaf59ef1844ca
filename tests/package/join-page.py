#!/usr/bin/env python3
"""The join page for server operators, in a real browser.

    join-page.py PACKAGE.deb JOIN_HTML VERSION firefox|chromium [SCREENSHOT_FOLDER]

The page is served as a site serves it, by an HTTP server on 127.0.0.1 that
logs every request it gets. With the package's handler registered, Join
starts the stand-in game with the link's values decoded, and ?auto does on
load when the server's own page sent the player there (sent by another
site's, the page waits for a press and says why); with or without one, the
page offers its help and the download of this VERSION for the browser's
system once its wait is over; a
fragment that is no vo4 link says so and opens nothing; without scripts the
page still shows its downloads. The server's log never holds the password,
nor any part of the fragment. Screenshots of each state (the fallback as at
200% zoom) are kept in SCREENSHOT_FOLDER.

What the page shows is what the browser hands over: a page of the test's
own opens the join page and changes its fragment link by link, reading what
it shows; the links a browser would change or refuse, or the launcher could
not take, offer no Join; a host outside ASCII is shown beside its xn--
form; Join pressed the moment the link changed does nothing and says so;
after the last change Join opens the last link. Framed by another site's
page, even with ?auto, the page opens nothing and offers itself on its own,
where Space on Join starts the game. The focus ring on Join and Download
stands out from the page at 3:1 or more in the light and the dark scheme.
A refused copy is said, with the link selected, and the focus stays.

Exit status 77 (CTest's skip) only when a tool is not installed.
"""
import http.server
import json
import os
import sys
import threading
import time

from browser_session import Session, free_port, missing_tools, share_first_start, wait_for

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
    # Where the game cannot run: no download is offered as the player's own.
    ("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Mobile "
     "Safari/537.36", None),
    ("Mozilla/5.0 (iPhone; CPU iPhone OS 18_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.1 "
     "Mobile/15E148 Safari/604.1", None),
    ("Mozilla/5.0 (Macintosh; Intel Mac OS X 14.7; rv:133.0) Gecko/20100101 Firefox/133.0", None),
    ("Mozilla/5.0 (X11; Linux aarch64; rv:133.0) Gecko/20100101 Firefox/133.0", None),
    # Chromium's own words on aarch64, where a user agent set on its
    # command line leaves its hints on the processor empty.
    ("Mozilla/5.0 (X11; Linux aarch64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36", None),
]


# The test's own page beside the join page: pressed, it opens the join page
# with the first of STEPS as its fragment, then changes the fragment to each
# of the others, and sends back what the page showed each time.
OPENER = """<!doctype html><meta charset="utf-8"><title>Opener ready</title>
<button id="go" autofocus>Go</button>
<script>
"use strict";
const steps = STEPS;
const soon = SOON;
document.getElementById("go").addEventListener("click", async () => {
  document.title = "Opener running";
  const page = window.open("join.html#" + steps[0]);
  // Settled: the join page has said something since the last change.
  const settled = () => new Promise((resolve) => {
    const poll = () => {
      const d = page.document;
      // A link it offers: once Join counts, not while it is getting ready.
      if (d && d.readyState === "complete" && d.getElementById("status") && d.title.endsWith("VO4 Launcher") &&
          !d.title.startsWith("Getting ready")) resolve();
      else setTimeout(poll, 20);
    };
    poll();
  });
  const shown = [];
  for (let i = 0; i < steps.length; i++) {
    let pressed = "";
    if (i > 0) {
      page.document.title = "changing";
      // Join pressed the moment the link changes, after the page's own
      // reading of the change: a press meant for the link before.
      if (soon.includes(i)) {
        page.addEventListener("hashchange", () => {
          page.document.getElementById("join").click();
          pressed = page.document.getElementById("status").textContent;
        }, { once: true });
      }
      page.location.hash = steps[i];
    }
    await settled();
    const d = page.document;
    shown.push({ title: d.title, join: !d.getElementById("join").hidden, pressed,
                 server: d.getElementById("server").hidden ? "" : d.getElementById("server").textContent });
  }
  await fetch("/report", { method: "POST", body: JSON.stringify(shown) });
});
</script>
"""

# Another site's page that frames the join page whole, as a page that wants
# a press on it to be its own would.
FRAMER = """<!doctype html><meta charset="utf-8"><title>Another site</title>
<style>html, body, iframe { margin: 0; border: 0; width: 100%; height: 100%; display: block; }</style>
<iframe src="SRC"></iframe>
"""


class Site(http.server.BaseHTTPRequestHandler):
    page = b""
    pages = {}
    log = []
    reports = []

    def do_GET(self):
        # Everything a server could keep of a request.
        Site.log.append(self.requestline + "\n" + str(self.headers))
        path, _, query = self.path.partition("?")
        body = Site.page if path == "/join.html" else Site.pages.get(path)
        if body is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        if "nocopy" in query:
            # A site that lets no page write the clipboard: Chromium refuses
            # the page's copy.
            self.send_header("Permissions-Policy", "clipboard-write=()")
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        Site.log.append(self.requestline + "\n" + str(self.headers))
        Site.reports.append(self.rfile.read(int(self.headers["Content-Length"])))
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


def luminance(rgb):
    """WCAG's relative luminance of an sRGB colour."""
    def channel(c):
        c = c / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(one, other):
    high, low = sorted((luminance(one), luminance(other)), reverse=True)
    return (high + 0.05) / (low + 0.05)


def ring_against_page(before, after):
    """The colours that a move of the focus changed, most of them first: the
    ring, and the page it stood on, as (contrast, ring or page, the other,
    pixels changed so)."""
    width, height, a = before
    _, _, b = after
    pairs = {}
    row = width * 3
    for start in range(0, height * row, row):
        # Most rows are the same in both: passed over whole.
        if a[start:start + row] == b[start:start + row]:
            continue
        for i in range(start, start + row, 3):
            if a[i:i + 3] != b[i:i + 3]:
                pair = tuple(sorted((tuple(a[i:i + 3]), tuple(b[i:i + 3]))))
                pairs[pair] = pairs.get(pair, 0) + 1
    if not pairs:
        return 0, None, None, 0
    (one, other), count = max(pairs.items(), key=lambda item: item[1])
    return contrast(one, other), one, other, count


def page_colour(shot):
    """The colour most of the display shows: the page's background."""
    width, height, data = shot
    counts = {}
    for i in range(0, width * height * 3, 3 * 97):
        counts[data[i:i + 3]] = counts.get(data[i:i + 3], 0) + 1
    return tuple(max(counts.items(), key=lambda item: item[1])[0])


def drawn(shot):
    """Whether the display shows more than one colour over a good part of it: a page, not a blank."""
    width, height, data = shot
    background = bytes(page_colour(shot))
    return sum(data[i:i + 3] != background for i in range(0, width * height * 3, 3 * 31)) > 200


def main():
    deb, page, version, browser = sys.argv[1:5]
    shots = sys.argv[5] if len(sys.argv) > 5 else None
    missing = missing_tools(browser, "import")
    if missing:
        print(f"SKIPPED: {missing} is not installed (scripts/install-deps.sh all installs it)")
        return 77
    with open(page, "rb") as f:
        Site.page = f.read()
    # Some twenty sessions, none of which is the profile's first start.
    share_first_start()
    port = free_port()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Site)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    origin = f"http://127.0.0.1:{port}"
    # Another site, on an origin of its own.
    other_site = http.server.ThreadingHTTPServer(("127.0.0.2", free_port()), Site)
    threading.Thread(target=other_site.serve_forever, daemon=True).start()
    other_origin = f"http://127.0.0.2:{other_site.server_address[1]}"
    if shots:
        os.makedirs(shots, exist_ok=True)
    failures = 0

    def check(what, ok, detail=""):
        nonlocal failures
        print(("ok: " if ok else "FAILED: ") + what + ("" if ok else f"\n  {detail}"))
        failures += 0 if ok else 1

    def title_with(session, text, seconds):
        found = []
        # Each look at the titles starts a program: four a second.
        wait_for(lambda: found.extend(n for n in session.window_names() if text in n) or found, seconds, every=0.25)
        return found[0] if found else None

    def started_once(session, what, expected, seconds=20, also=None):
        """Checks that the game has started exactly once, given EXPECTED; the
        records ending in ALSO are shown beside a failure."""
        wait_for(lambda: session.records_ending(".rec"), seconds)
        starts = session.records_ending(".rec")
        shown = [session.read(n) for n in starts + (session.records_ending(also) if also else [])]
        check(what, len(starts) == 1 and session.read(starts[0])[-3:] == expected, shown)

    def shoot(session, name):
        if shots:
            session.screenshot(os.path.join(shots, f"join-{browser}-{name}.png"))

    def settled(session, unlike=None, seconds=30):
        """The display once two shots in a row agree (and differ from `unlike`): drawn, however busy the machine."""
        end = time.monotonic() + seconds
        last = None
        while True:
            shot = session.pixels()
            if last is not None and shot[2] == last[2] and (unlike is None or shot[2] != unlike[2]):
                return shot
            if time.monotonic() > end:
                return shot
            last = shot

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
        want = ["-connect", SERVER, "-password=" + PASSWORD]
        started_once(session, "Join starts the game with the link's values decoded", want, also=".box")
        # The page cannot know that the game started: after its wait it
        # offers its help all the same, worded for both.
        check("after Join the page offers its help, the game started or not",
              title_with(session, "Nothing happened? Get VO4 Launcher", 30) is not None, session.window_names())
    finally:
        session.close()

    # With ?auto the page tries the link once on load, without a press,
    # when one of the server's own pages sent the player there; sent by
    # another site's page, it waits for a press and says why.
    going = """<!doctype html><meta charset="utf-8"><title>Going</title>
<script>location.replace("TO");</script>"""
    for where, site in (("the server's own page", origin), ("another site's page", other_origin)):
        Site.pages["/going.html"] = going.replace("TO", f"{origin}/join.html?auto#{LINK}").encode()
        session = Session(deb, browser)
        try:
            session.prepare(f"{site}/going.html", origin)
            session.start()
            if site == origin:
                started_once(session, "?auto from the server's own page starts the game once, on load", want, 60)
                continue
            said = title_with(session, "not opened by itself: a link from another site", 90)
            check("?auto from another site's page: the page waits for a press, and says why", said is not None,
                  session.window_names())
            check("?auto from another site's page: nothing opened",
                  not wait_for(lambda: session.records_ending(".arg"), 5),
                  [session.read(n) for n in session.records_ending(".arg")])
            session.xdotool("key", "Return")
            started_once(session, "then Join starts the game", want)
        finally:
            session.close()

    # 2. No handler: once the wait is over, the download for the system.
    for user_agent, name in SYSTEMS:
        file = name.format(version) if name else None
        session = Session(deb, browser, handler=False)
        try:
            # The browser's own system last, zoomed as at 200%.
            open_page(session, LINK, user_agent=user_agent, scale=None if user_agent else 2)
            check(f"ready ({file or user_agent[13:40]})", title_with(session, "Join " + SERVER, 90) is not None, session.window_names())
            time.sleep(0.5)
            session.xdotool("key", "Return")
            if file is None:
                said = title_with(session, "Not on this device", 15)
                check(f"{user_agent[13:40]}…: no download is offered as its own, and the page says why",
                      said is not None, session.window_names())
                check("nothing started", not session.records_ending(".rec") and not session.records_ending(".arg"))
                continue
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

    # 4. What the page shows follows the fragment, and is what the browser
    #    hands over: the test's page changes the fragment link by link.
    other = "vo4://an%20other@second.example.org:2402/1.24"
    steps = [
        (LINK, "Join " + SERVER, None),
        ("vo4://p@h:99999/1.24", "Not a VO4 link", None), ("vo4://p@h:abc/1.24", "Not a VO4 link", None),
        ("vo4://p@h:2302:99/1.24", "Not a VO4 link", None), ("vo4://p@h:6000/1.24", "Not a VO4 link", None),
        ("vo4://p@h:6667/1.24", "Not a VO4 link", None),
        # Encoded as a whole: a line break or tab the browser would drop, a
        # blank and characters no host holds.
        ("vo4%3A%2F%2Fp%40h%2F1.2%0A3", "Not a VO4 link", None), ("vo4%3A%2F%2Fp%40h%2F1.2%094", "Not a VO4 link", None),
        ("vo4%3A%2F%2Fp%40h%20a%2F1.24", "Not a VO4 link", None), ("vo4%3A%2F%2Fp%40h%7Ca%2F1.24", "Not a VO4 link", None),
        ("vo4%3A%2F%2Fp%40h%5Ca%2F1.24", "Not a VO4 link", None), ("vo4://p@h%20a/1.24", "Not a VO4 link", None),
        # Bidi controls, invisible characters, a C1 control.
        ("vo4://p@play.example.net%E2%80%AE/1.24", "Not a VO4 link", None),
        ("vo4://p@play%E2%80%8B.example.net/1.24", "Not a VO4 link", None),
        ("vo4://p@%E2%81%A6play.example.net/1.24", "Not a VO4 link", None),
        ("vo4://p@%EF%BB%BFplay.example.net/1.24", "Not a VO4 link", None),
        ("vo4://p@play.example.net%C2%85/1.24", "Not a VO4 link", None),
        # Invisible though no format character: default ignorable ones (a
        # grapheme joiner, variation selectors, Hangul fillers).
        ("vo4://p@play%CD%8F.example.net/1.24", "Not a VO4 link", None),
        ("vo4://p@play.example.net%EF%B8%8F/1.24", "Not a VO4 link", None),
        ("vo4://p@play%F3%A0%84%81.example.net/1.24", "Not a VO4 link", None),
        ("vo4://p@%E1%85%9Fplay.example.net/1.24", "Not a VO4 link", None),
        ("vo4://p@play%E3%85%A4.example.net/1.24", "Not a VO4 link", None),
        # A bracketed (IPv6) address, which the launcher does not take.
        ("vo4://p@[2001:db8::1]:2302/1.24", "Not a VO4 link", None),
        ("vo4://p@" + "a" * 40000 + "/1.24", "Not a VO4 link", None),
        # Look-alikes: Cyrillic letters among Latin ones, a name in Cyrillic
        # alone, a blank and a mark that show as little; any name outside
        # ASCII is shown beside its xn-- form.
        ("vo4://p@pl%D0%B0y.ex%D0%B0mple.net:2302/1.24", "Join xn--ply-7cd.xn--exmple-4nf.net:2302",
         "xn--ply-7cd.xn--exmple-4nf.net"),
        ("vo4://p@%D1%80%D3%8F%D0%B0%D1%83.example.net:2302/1.24", "Join xn--80a5ak27c.example.net:2302",
         "xn--80a5ak27c.example.net"),
        ("vo4://p@play%E2%A0%80.example.net/1.24", "Join xn--play-yj5b.example.net:10052", "xn--play-yj5b.example.net"),
        ("vo4://p@pla%CC%B8y.example.net/1.24", "Join xn--play-s3c.example.net:10052", "xn--play-s3c.example.net"),
        # Join pressed the moment the link changed: it does nothing, and
        # says so.
        ("vo4://p@third.example.org:2502/1.24", "Join third.example.org:2502", "third.example.org:2502"),
        (other, "Join second.example.org:2402", "second.example.org:2402"),
    ]
    soon = [len(steps) - 2]
    Site.pages["/opener.html"] = (OPENER.replace("STEPS", json.dumps([f for f, _, _ in steps]))
                                  .replace("SOON", json.dumps(soon)).encode())
    Site.reports.clear()
    session = Session(deb, browser)
    try:
        session.prepare(f"{origin}/opener.html", origin)
        session.start()
        check("the test's page is there", title_with(session, "Opener ready", 90) is not None, session.window_names())
        session.xdotool("key", "Return")
        wait_for(lambda: Site.reports, 120)
        shown = json.loads(Site.reports[0]) if Site.reports else []
        check("the page said something at each change of its fragment", len(shown) == len(steps), shown)
        for i, ((fragment, title, server), said) in enumerate(zip(steps, shown)):
            offered = title.startswith("Join")
            check(f"{fragment[:60]}: {title}" + (f", showing {server}" if server else "")
                  + (", Join pressed at the change did nothing" if i in soon else ""),
                  said["title"].startswith(title) and said["join"] == offered and (server or "") in said["server"]
                  and (i not in soon or "did nothing" in said["pressed"]), said)
        shoot(session, "changed-fragment")
        # Join, pressed now, opens the link of the last change.
        session.xdotool("key", "Return")
        started_once(session, "after the fragment changed, Join opens the new link and nothing else",
                     ["-connect", "second.example.org:2402", "-password=an other"], also=".arg")
    finally:
        session.close()

    # 5. Framed by another site's page, even with ?auto: nothing opens, and
    #    the page offers itself on its own, where Space on Join starts the
    #    game.
    Site.pages["/framer.html"] = FRAMER.replace("SRC", f"{origin}/join.html?auto#{LINK}").encode()
    session = Session(deb, browser)
    try:
        session.prepare(f"{other_origin}/framer.html", origin)
        session.start()
        check("the other site frames the page", title_with(session, "Another site", 90) is not None,
              session.window_names())
        # A press inside the frame, where its content begins, then the
        # keyboard: the first thing to take the focus is its own link.
        wait_for(lambda: "GET /join.html?auto" in "\n".join(Site.log), 30)
        # Drawn: the frame's page has run its script.
        wait_for(lambda: drawn(settled(session)), 60)
        alone = None
        end = time.monotonic() + 90
        # Until the frame's page has loaded, a press finds nothing to open.
        while alone is None and time.monotonic() < end:
            # First away from the top edge, where a browser in full screen
            # shows its toolbar while the pointer is there (a press there
            # lands on the toolbar), until it has gone; then on the
            # heading's line, left of the text.
            session.xdotool("mousemove", "512", "600")
            time.sleep(2)
            session.xdotool("mousemove", "40", "48", "click", "1")
            session.xdotool("key", "Tab")
            session.xdotool("key", "Return")
            alone = title_with(session, "Join " + SERVER, 5)
        shoot(session, "framed-then-alone")
        check("framed, the page offers itself on its own", alone is not None, session.window_names())
        check("framed, with ?auto and a press in it, nothing opened", not session.records_ending(".arg"),
              [session.read(n) for n in session.records_ending(".arg")])
        session.xdotool("key", "space")
        started_once(session, "on its own, Space on Join starts the game", want)
    finally:
        session.close()

    # 6. The focus ring on Join and on Download, in both schemes: the
    #    colours a move of the focus changes, ring against page.
    for scheme in ("light", "dark"):
        session = Session(deb, browser, handler=False)
        try:
            open_page(session, LINK, dark=scheme == "dark")
            check(f"{scheme}: ready", title_with(session, "Join " + SERVER, 90) is not None, session.window_names())
            # Keys, so that the focus shows as it does for a keyboard.
            start = settled(session)
            session.xdotool("key", "Tab")
            away = settled(session, unlike=start)
            session.xdotool("key", "shift+Tab")
            on_join = settled(session, unlike=away)
            background = page_colour(on_join)
            dark = luminance(background) < 0.2
            check(f"{scheme}: the page is {scheme} ({background})", dark == (scheme == "dark"))
            ratio, one, other_colour, count = ring_against_page(on_join, away)
            check(f"{scheme}: Join's focus ring against the page: {ratio:.2f}:1 ({one} on {other_colour}, "
                  f"{count} pixels)", ratio >= 3 and count > 100)
            shoot(session, f"focus-{scheme}")
            session.xdotool("key", "Return")
            check(f"{scheme}: the fallback", title_with(session, "Get VO4 Launcher", 15) is not None,
                  session.window_names())
            on_download = settled(session, unlike=on_join)
            session.xdotool("key", "Tab")
            on_copy = settled(session, unlike=on_download)
            ratio, one, other_colour, count = ring_against_page(on_download, on_copy)
            check(f"{scheme}: Download's focus ring against the page: {ratio:.2f}:1 ({one} on {other_colour}, "
                  f"{count} pixels)", ratio >= 3 and count > 100)
        finally:
            session.close()

    # 7. A copy the browser refuses (Firefox by its preference, Chromium by
    #    the site's permissions policy): said, the link selected for a copy
    #    by hand, and the focus still on Copy (Shift+Tab reaches Download).
    session = Session(deb, browser, handler=False)
    try:
        open_page(session, LINK, query="?nocopy", prefs={"dom.allow_cut_copy": False})
        check("ready to copy", title_with(session, "Join " + SERVER, 90) is not None, session.window_names())
        session.xdotool("key", "Return")
        check("the fallback offers the copy", title_with(session, "Get VO4 Launcher", 15) is not None,
              session.window_names())
        session.xdotool("key", "Tab")
        session.xdotool("key", "Return")
        refused = title_with(session, "Copy the link by hand", 15)
        check("a refused copy is said", refused is not None, session.window_names())
        time.sleep(0.5)
        shoot(session, "copy-refused")
        before = len(Site.log)
        session.xdotool("key", "shift+Tab")
        session.xdotool("key", "Return")
        archive = "vo4launcher-{}-linux-x86_64.tar.gz".format(version)
        fetched = wait_for(lambda: any(archive in line for line in Site.log[before:]), 20)
        check("after a refused copy the focus is still on Copy: Shift+Tab and Return fetch the download", fetched,
              Site.log[before:])
    finally:
        session.close()

    # 8. Without scripts: the way to the link in words, and the downloads.
    session = Session(deb, browser)
    try:
        open_page(session, LINK, scripts=False)
        check("without scripts the page still loads", title_with(session, "Join a server", 90) is not None,
              session.window_names())
        time.sleep(1)
        shoot(session, "no-scripts")
    finally:
        session.close()

    other_site.shutdown()
    # The server saw the page's address without its fragment, every time.
    log = "\n".join(Site.log)
    check("the server was asked for the page", "GET /join.html" in log, log[:200])
    for secret in ("se%20cr", "se cr", "x7Q", "play.example.net", "vo4:"):
        check(f"the server's log never holds {secret!r}", secret not in log, log[:400])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
