#!/usr/bin/env python3
"""The join page reads a link as the launcher does: one grammar, asked of both.

    join-grammar.py LAUNCHER GAME_STANDIN JOIN_HTML

Each link goes to the page's own script (run by Node.js, without a page
around it) and to the launcher itself, whose versions are each a copy of
the stand-in game. The page's versions are the launcher's own, as its
`--check --json` lists them, and a link naming each is read alike; the
page's grammar must name the server and version that the game then gets,
and call "no vo4 link" exactly the links the launcher refuses; every format
character (Unicode's category Cf, as Node.js knows it) and every default
ignorable one in a host is refused by both. Then what the page shows: the link goes through the URL
parser (Node.js', the one the standard describes, as the browsers' own) and
the grammar; a link the page offers must give the game what the page shows
when the launcher gets the link as the parser hands it over, and the links
a browser would change or refuse, or the launcher could not take, are
refused with a reason. Last, what the page makes of the player's system
from what the browser says of itself.

Exit status 77 (CTest's skip) only when Node.js is not installed.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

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
    "vo4://h%E2%80%AE/1.24", "vo4://\u202eh/1.24", "vo4://p%E2%80%8B@h/1.24", "vo4://h:1%EF%BB%BF/1.24",
    "vo4://h%C2%85/1.24", "vo4://h%C2%A0/1.24", "vo4://h%F3%A0%81%81/1.24",
    # A byte order mark first: a character of the text, never dropped.
    "vo4://%EF%BB%BFh/1.24", "vo4://%EF%BB%BFp@h/1.24", "vo4://h:%EF%BB%BF1/1.24",
]

# What the page shows of links it offers: (link, server shown, version).
# The launcher then gets the link as the URL parser hands it over.
OFFERED = [
    ("vo4://se%20cr%C3%A9t-x7Q@play.example.net:2302/1.24", "play.example.net:2302", "1.24"),
    ("VO4://p@h/1.23", "h:10052", "1.23"),
    ("vo4://se cret@play.example.net:2302/1.24", "play.example.net:2302", "1.24"),
    # Any name outside ASCII is shown beside its xn-- form (IDNA's ToASCII,
    # as the address bar has it): letters can look like others.
    ("vo4://p@pl\u00e4y.example.net/1.24", "pl\u00e4y.example.net (xn--ply-rla.example.net):10052", "1.24"),
    ("vo4://p@pl%C3%A4y.example.net/1.24", "pl\u00e4y.example.net (xn--ply-rla.example.net):10052", "1.24"),
    # Look-alikes: Cyrillic letters among Latin ones, a name in Cyrillic
    # alone that reads as Latin, a blank and a mark that show as little.
    ("vo4://p@pl\u0430y.ex\u0430mple.net:2302/1.24",
     "pl\u0430y.ex\u0430mple.net (xn--ply-7cd.xn--exmple-4nf.net):2302", "1.24"),
    ("vo4://p@pl%D0%B0y.example.net:2302/1.24", "pl\u0430y.example.net (xn--ply-7cd.example.net):2302", "1.24"),
    ("vo4://p@\u0440\u04cf\u0430\u0443.example.net:2302/1.24",
     "\u0440\u04cf\u0430\u0443.example.net (xn--80a5ak27c.example.net):2302", "1.24"),
    ("vo4://p@play%E2%A0%80.example.net/1.24", "play\u2800.example.net (xn--play-yj5b.example.net):10052", "1.24"),
    ("vo4://p@pla\u0338y.example.net/1.24", "pla\u0338y.example.net (xn--play-s3c.example.net):10052", "1.24"),
    ("vo4://p@\u30b2\u30fc\u30e0\u6771\u4eac.jp/1.24",
     "\u30b2\u30fc\u30e0\u6771\u4eac.jp (xn--sckyeod906l34z.jp):10052", "1.24"),
    ("vo4://p@xn--ply-rla.example.net/1.24", "xn--ply-rla.example.net:10052", "1.24"),
    ("vo4://p@h:65535/1.24", "h:65535", "1.24"),
    ("vo4://p@h:1/1.24", None, None),  # a blocked port: below
]
OFFERED.pop()

# Links the page refuses, with a word its reason holds: what a browser
# would refuse or change, and what the launcher could not take.
REFUSED = [
    ("vo4://h:99999/1.24", "No browser"), ("vo4://h:abc/1.24", "No browser"), ("vo4://h:2302:99/1.24", "No browser"),
    ("vo4://h:0/1.24", "1 to 65535"), ("vo4://h:/1.24", "another link"), ("vo4://h:02302/1.24", "another link"),
    ("vo4://h:6000/1.24", "port 6000"), ("vo4://h:6667/1.24", "port 6667"), ("vo4://h:10080/1.24", "port 10080"),
    ("vo4://h:1/1.24", "port 1"),
    ("vo4://h a/1.24", "No browser"), ("vo4://h<a/1.24", "No browser"), ("vo4://h|a/1.24", "No browser"),
    ("vo4://h\\a/1.24", "No browser"), ("vo4://h%20a/1.24", "server's name"), ("vo4://h%3Ca/1.24", "server's name"),
    ("vo4://h%E2%80%AE/1.24", "invisible"), ("vo4://\u202eh/1.24", "invisible"), ("vo4://h\u200b/1.24", "invisible"),
    ("vo4://\u2066h/1.24", "invisible"), ("vo4://h\ufeff/1.24", "invisible"), ("vo4://h\u0085/1.24", "invisible"),
    ("vo4://h%C2%85/1.24", "invisible"), ("vo4://h%E2%82x/1.24", "server's name"), ("vo4://:5/1.24", "No browser"),
    ("vo4://h/1.2\n3", "line break"), ("vo4://h/1.2\t4", "line break"), ("vo4://h\r/1.24", "line break"),
    # Invisible, though not format characters: default ignorable ones.
    ("vo4://p@play\u034f.example.net/1.24", "invisible"), ("vo4://p@play.example.net%EF%B8%8F/1.24", "invisible"),
    ("vo4://p@play\U000e0101.example.net/1.24", "invisible"), ("vo4://p@\u115fplay.example.net/1.24", "invisible"),
    ("vo4://p@play\u3164.example.net/1.24", "invisible"), ("vo4://p@play%E1%A0%8B.example.net/1.24", "invisible"),
    ("vo4://p@play.example.net:2302%CD%8F/1.24", "invisible"), ("vo4://p@play%E2%80%A8.net/1.24", "invisible"),
    # Written as IDNA rewrites it (full-width letters and full stop, an
    # ideographic full stop, circled letters, a capital): the game would get
    # another name than the xn-- form shows.
    ("vo4://p@%EF%BD%90%EF%BD%8C%EF%BD%81%EF%BD%99%EF%BC%8Eexample.net:2302/1.24", "rewrite"),
    ("vo4://p@play.example%E3%80%82net/1.24", "rewrite"), ("vo4://p@\u24df\u24db\u24d0\u24e8.net/1.24", "rewrite"),
    ("vo4://p@PL\u00c4Y.example.net/1.24", "rewrite"),
    # A bracketed address: the launcher takes none.
    ("vo4://[2001:db8::1]:2302/1.24", "IPv6"), ("vo4://p@[::1]/1.24", "IPv6"),
    ("vo4://" + "a" * 40000 + "/1.24", "longer"), ("vo4://" + "p" * 33000 + "@h:2302/1.24", "longer"),
    ("vo4://p@h/1.24", None),  # offered: the control case below
]
REFUSED.pop()

# What the page makes of the player's system: (user agent, navigator.platform,
# the client hints' architecture and bitness or None where the browser has
# none, what it offers). Chromium on Linux says x86_64 in its agent on any
# processor; its platform and hints tell; a user agent set on its command
# line empties its hints.
CHROMIUM = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36"
SYSTEMS = [
    (CHROMIUM, "Linux aarch64", {"architecture": "arm", "bitness": "64"}, "linux-other"),
    (CHROMIUM, "Linux x86_64", {"architecture": "arm", "bitness": "64"}, "linux-other"),
    (CHROMIUM, "Linux aarch64", None, "linux-other"),
    (CHROMIUM, "Linux aarch64", {"architecture": "", "bitness": ""}, "linux-other"),
    (CHROMIUM, "Linux x86_64", {"architecture": "x86", "bitness": "64"}, "archive"),
    (CHROMIUM, "Linux i686", {"architecture": "x86", "bitness": "32"}, "linux-other"),
    (CHROMIUM.replace("Linux x86_64", "Linux aarch64"), "Linux x86_64", {"architecture": "", "bitness": ""},
     "linux-other"),
    ("Mozilla/5.0 (X11; Linux aarch64; rv:133.0) Gecko/20100101 Firefox/133.0", "Linux aarch64", None, "linux-other"),
    ("Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0", "Linux x86_64", None, "deb"),
    ("Mozilla/5.0 (X11; Fedora; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0", "Linux x86_64", None, "rpm"),
    (CHROMIUM.replace("X11; Linux x86_64", "Windows NT 10.0; Win64; x64"), "Win32",
     {"architecture": "x86", "bitness": "64"}, "windows"),
    ("Mozilla/5.0 (Macintosh; Intel Mac OS X 14.7; rv:133.0) Gecko/20100101 Firefox/133.0", "MacIntel", None, "mac"),
    ("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Mobile "
     "Safari/537.36", "Linux armv8l", {"architecture": "", "bitness": ""}, "phone"),
]

# The launcher's versions, asked of it once.
VERSIONS = []

EVALUATE = r"""
const fs = require("fs"), vm = require("vm");
const page = fs.readFileSync(process.argv[1], "utf8");
const script = page.slice(page.indexOf("<script>") + 8, page.indexOf("</script>"));
const context = vm.createContext({ TextEncoder, TextDecoder, URL });
vm.runInContext(script + "\nthis.parseLink = parseLink; this.readLink = readLink; this.VERSIONS = VERSIONS;" +
                 " this.systemOf = systemOf;",
                 context);
const ask = JSON.parse(fs.readFileSync(0, "utf8"));
const formats = [];
const ignorable = [];
for (let c = 0; c <= 0x10ffff; c++) {
  const character = String.fromCodePoint(c);
  if (/\p{Cf}/u.test(character)) formats.push(c);
  if (/\p{Default_Ignorable_Code_Point}/u.test(character)) ignorable.push(c);
}
process.stdout.write(JSON.stringify({
  parsed: ask.parse.map((link) => context.parseLink(link)),
  read: ask.read.map((link) => context.readLink(link)),
  formats,
  ignorable,
  versions: context.VERSIONS.map((v) => v.key),
  systems: (ask.systems || []).map(([agent, platform, hints]) => context.systemOf(agent, platform, hints)),
}));
"""


def launcher_versions(launcher):
    """The version keys the launcher knows, in its order, as its check lists them."""
    work = tempfile.mkdtemp(prefix="vo4grammar.")
    try:
        env = {"PATH": "/usr/bin:/bin", "HOME": work, "XDG_CONFIG_HOME": work, "XDG_DATA_HOME": work}
        run = subprocess.run([launcher, "--check", "--json"], env=env, capture_output=True, text=True, timeout=60)
        return [version["version"] for version in json.loads(run.stdout)["versions"]]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def launcher_reads(launcher, game, link):
    """(version, host:port) the game got, or None when nothing started."""
    work = tempfile.mkdtemp(prefix="vo4grammar.")
    try:
        os.makedirs(os.path.join(work, "VO4Launcher"))
        games = {}
        for version in VERSIONS:
            games[version] = os.path.join(work, "game-" + version)
            shutil.copy(game, games[version])
        with open(os.path.join(work, "VO4Launcher/settings.ini"), "w") as f:
            f.write("[Settings]\n" + "".join(f'{version}="{path}"\n' for version, path in games.items()))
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
    VERSIONS.extend(launcher_versions(launcher))
    # A link that names each version by its key.
    named = LINKS + ["vo4://h/" + version for version in VERSIONS]
    ask = {"parse": named + ["abc://h/1.24"], "read": [link for link, _, _ in OFFERED] + [link for link, _ in REFUSED],
           "systems": [[agent, platform, hints] for agent, platform, hints, _ in SYSTEMS]}
    read = subprocess.run([node, "-e", EVALUATE, page], input=json.dumps(ask), capture_output=True, text=True,
                          check=True)
    answers = json.loads(read.stdout)
    failures = 0

    def check(what, ok):
        nonlocal failures
        print(("ok: " if ok else "FAILED: ") + what)
        failures += 0 if ok else 1

    check(f"the page knows the launcher's versions: page {answers['versions']}, launcher {VERSIONS}",
          answers["versions"] == VERSIONS and len(VERSIONS) >= 2)
    for link, shown in zip(named, answers["parsed"]):
        page_reads = None if shown is None else (shown["version"], shown["host"] + ":" + shown["port"])
        got = launcher_reads(launcher, game, link)
        check(f"{link!r}: page {page_reads}, launcher {got}", page_reads == got)
    # The page alone refuses another scheme: the launcher drops any six
    # characters, and would start the game.
    check("another scheme is no vo4 link to the page", answers["parsed"][-1] is None)

    # Every format character, in the host, and each end of every run of the
    # characters Unicode says may show nothing (Default_Ignorable_Code_Point,
    # some 4,000): refused by both. The characters just beside each run of
    # either are taken by both.
    formats, ignorable = answers["formats"], set(answers["ignorable"])
    # The line and paragraph separators, line ends as NEL is.
    separators = {0x2028, 0x2029}
    invisible = set(formats) | ignorable | separators
    ends = sorted(c for c in ignorable if c - 1 not in ignorable or c + 1 not in ignorable)
    # And some within the long run of tags and variation selectors: the
    # launcher starts once for each character probed.
    ends += [0xE0001, 0xE0020, 0xE007F, 0xE0080, 0xE0100, 0xE0101, 0xE01EF, 0xE01F0, 0xE0800, 0xE0FFE]
    beside = sorted({c + d for c in invisible for d in (-1, 1)} - invisible)
    probe = ([(c, True) for c in sorted(set(formats) | set(ends) | separators)] +
             [(c, False) for c in beside if not 0x80 <= c < 0xA0])
    links = ["vo4://h" + urllib.parse.quote(chr(c), safe="") + "x/1.24" for c, _ in probe]
    parsed = json.loads(subprocess.run([node, "-e", EVALUATE, page], input=json.dumps({"parse": links, "read": []}),
                                       capture_output=True, text=True, check=True).stdout)["parsed"]
    wrong = []
    for (c, refused), link, shown in zip(probe, links, parsed):
        got = launcher_reads(launcher, game, link)
        if (shown is None) != refused or (got is None) != refused:
            wrong.append(f"U+{c:04X}: page {'refuses' if shown is None else 'takes'}, "
                         f"launcher {'refuses' if got is None else 'takes'}")
    refused = sum(1 for _, r in probe if r)
    check(f"the {refused} format and default-ignorable characters in a host are refused by both, the "
          f"{len(probe) - refused} beside them taken by both" + "".join("\n  " + w for w in wrong), not wrong)

    for (agent, platform, hints, kind), said in zip(SYSTEMS, answers["systems"]):
        check(f"{agent[13:45]}… on {platform!r}, hints {hints}: {kind} (page: {said})", said == kind)

    results = answers["read"]
    for (link, server, version), result in zip(OFFERED, results):
        request = result.get("request")
        if request is None:
            check(f"{link!r} is offered: {str(result)[:200]}", False)
            continue
        shown = (request["shown"] + ":" + request["port"], request["version"])
        got = launcher_reads(launcher, game, request["link"])
        check(f"{link!r}: shows {shown}, the game gets {got} from {request['link']!r}",
              shown == (server, version) and got == (version, request["host"] + ":" + request["port"]))
    for (link, reason), result in zip(REFUSED, results[len(OFFERED):]):
        said = result.get("refused") or ""
        check(f"{link[:60]!r} is refused ({reason}): {said or str(result)[:200]}", reason.lower() in said.lower())
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
