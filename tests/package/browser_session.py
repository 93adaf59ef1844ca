"""A real browser on a display of its own, with the Debian package as a player's desktop has it.

The package is unpacked into a private root and found through private XDG
folders (or left out: then no program opens vo4:// links), once a run for
each, as the display is made once; a stand-in game
(native, as a game is) records every start, a stand-in zenity every dialog, and a recording
wrapper what the browser handed the launcher.
"""
import atexit
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time

PROGRAMS = {"firefox": "firefox-esr", "chromium": "chromium"}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(condition, seconds, every=0.05):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(every)
    return condition()


def missing_tools(browser, *more):
    """The first of the tools this browser's test needs that is not installed."""
    for tool in (PROGRAMS[browser], "xdotool", "Xvfb") + more:
        if shutil.which(tool) is None:
            return tool
    return None


# What the sessions of one test run share, made when first asked for: the
# package unpacked with its handler and without, one display, and each
# browser's profile as its first start left it.
_shared = {}


def share_first_start():
    """Each session's profile starts as the browser's first start left it,
    that start made once: for a run of many sessions."""
    _shared["share first start"] = True


def _shared_folder():
    if "folder" not in _shared:
        _shared["folder"] = tempfile.mkdtemp(prefix="vo4browsers.")
        atexit.register(_end_shared)
    return _shared["folder"]


def _end_shared():
    xvfb = _shared.pop("xvfb", None)
    if xvfb:
        xvfb.terminate()
        try:
            xvfb.wait(10)
        except subprocess.TimeoutExpired:
            xvfb.kill()
    shutil.rmtree(_shared.pop("folder"), ignore_errors=True)


def _unpacked(deb, handler):
    """The package unpacked, its desktop file left in or taken out, and the
    handler cache made for what is left."""
    key = ("root", deb, handler)
    if key not in _shared:
        root = os.path.join(_shared_folder(), "root-with" + ("" if handler else "out") + "-handler")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        applications = os.path.join(root, "usr/share/applications")
        if not handler:
            os.remove(os.path.join(applications, "vo4launcher.desktop"))
        subprocess.run(["update-desktop-database", applications], check=True)
        _shared[key] = root
    return _shared[key]


def _display():
    """One display for the run: Xvfb picks a free one and says which, into a
    file (as scripts/wine-run.sh has it): a pipe whose reader has gone would
    end the server when it says it again at a reset."""
    if "display" not in _shared:
        said = os.path.join(_shared_folder(), "display")
        with open(said, "w") as display_file:
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(display_file.fileno()), "-noreset", "-screen", "0",
                                     "1024x768x24", "-nolisten", "tcp"], pass_fds=(display_file.fileno(),),
                                    stderr=subprocess.DEVNULL)
        _shared["xvfb"] = xvfb
        number = ""
        for _ in range(600):
            with open(said) as display_file:
                number = display_file.read().strip()
            if number or xvfb.poll() is not None:
                break
            time.sleep(0.05)
        if not number:
            raise RuntimeError("Xvfb did not start")
        _shared["display"] = ":" + number
    return _shared["display"]


# Preferences that stop Firefox's background work (updates, telemetry,
# lists fetched from the network, captive portal checks, crash reports):
# none of it is what a test looks at, and on two cores it slows the page.
QUIET_FIREFOX = {
    "app.normandy.enabled": False,
    "app.shield.optoutstudies.enabled": False,
    "browser.crashReports.unsubmittedCheck.enabled": False,
    "browser.discovery.enabled": False,
    "browser.newtabpage.enabled": False,
    "browser.newtabpage.activity-stream.feeds.system.topsites": False,
    "browser.newtabpage.activity-stream.feeds.topsites": False,
    "browser.newtabpage.activity-stream.telemetry": False,
    "browser.ping-centre.telemetry": False,
    "browser.region.network.url": "",
    "browser.region.update.enabled": False,
    "browser.safebrowsing.blockedURIs.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.downloads.remote.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.update.enabled": False,
    "browser.search.update": False,
    "browser.sessionstore.resume_from_crash": False,
    "browser.startup.page": 0,
    "browser.topsites.contile.enabled": False,
    "browser.urlbar.quicksuggest.enabled": False,
    "browser.urlbar.speculativeConnect.enabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "extensions.getAddons.cache.enabled": False,
    "extensions.systemAddon.update.enabled": False,
    "extensions.update.enabled": False,
    "geo.provider.network.url": "",
    "media.gmp-manager.updateEnabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "services.settings.server": "http://127.0.0.1:9/",
    "toolkit.telemetry.archive.enabled": False,
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.unified": False,
}
# Chromium's likewise: its background features, fetched lists and reports.
QUIET_CHROMIUM = [
    "--disable-breakpad", "--disable-client-side-phishing-detection", "--disable-default-apps",
    "--disable-domain-reliability", "--disable-component-extensions-with-background-pages", "--no-pings",
    "--disable-features=Translate,OptimizationHints,OptimizationGuideModelDownloading,MediaRouter,"
    "DialMediaRouteProvider,AutofillServerCommunication,CertificateTransparencyComponentUpdater,"
    "InterestFeedContentSuggestions,SafeBrowsingAutoUpdate,PrivacySandboxSettings4,LensOverlay",
]


class Session:
    def __init__(self, deb, browser, desktop="GNOME", handler=True):
        self.browser, self.program = browser, PROGRAMS[browser]
        self.work = tempfile.mkdtemp(prefix="vo4browser.")
        self.children = []
        work = self.work
        self.root = _unpacked(deb, handler)
        self.home, self.records, bin_dir = (os.path.join(work, d) for d in ("home", "records", "bin"))
        config = os.path.join(self.home, ".config")
        for d in (self.records, bin_dir, os.path.join(config, "VO4Launcher"), os.path.join(self.home, ".local/share")):
            os.makedirs(d)
        # The game: a native program, as a game is, recording each start
        # into a file of its own.
        game = os.path.join(bin_dir, "game")
        shutil.copy(os.environ["VO4_STANDIN_GAME"], game)
        # The launcher's dialogs, recorded instead of shown.
        with open(os.path.join(bin_dir, "zenity"), "w") as f:
            f.write('#!/bin/sh\nr=$(mktemp "$VO4_RECORDS/dialog.XXXXXX")\n'
                    'printf \'%s\\0\' "$@" >"$r.part" && mv "$r.part" "$r.box" && rm -f "$r"\n')
        # What the browser handed over, recorded on the way to the real program.
        with open(os.path.join(bin_dir, "vo4launcher"), "w") as f:
            f.write('#!/bin/sh\nr=$(mktemp "$VO4_RECORDS/handler.XXXXXX")\n'
                    'printf \'%s\\0\' "$@" >"$r.part" && mv "$r.part" "$r.arg" && rm -f "$r"\n'
                    f'exec "{self.root}/usr/bin/vo4launcher" "$@"\n')
        for name in ("zenity", "vo4launcher"):
            os.chmod(os.path.join(bin_dir, name), 0o755)
        with open(os.path.join(config, "VO4Launcher/settings.ini"), "w") as f:
            f.write(f'[Settings]\n1.23=not-available\n1.24="{game}"\n')

        display = _display()

        self.env = {
            "HOME": self.home, "PATH": f"{bin_dir}:{self.root}/usr/bin:/usr/bin:/bin", "DISPLAY": display,
            "XDG_CONFIG_HOME": config, "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_DATA_DIRS": f"{self.root}/usr/share:/usr/share", "XDG_CONFIG_DIRS": os.path.join(work, "xdg-config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"), "XDG_RUNTIME_DIR": os.path.join(work, "runtime"),
            "VO4_RECORDS": self.records, "VO4_STANDIN_RECORDS": self.records, "LANG": "C.UTF-8",
            "MOZ_CRASHREPORTER_DISABLE": "1",
        }
        if desktop:
            self.env["XDG_CURRENT_DESKTOP"] = desktop
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self.command = None
        self._display_clear()

    def _display_clear(self):
        # The display outlives a browser: no window of the one before may
        # stand for this one's page.
        if not wait_for(lambda: not self.window_names(), 60, every=0.25):
            raise RuntimeError("the display still shows an earlier browser's windows")

    def prepare(self, url, origin, user_agent=None, scale=None, scripts=True, dark=False, prefs=None):
        """The browser's command for a profile of its own, as the browser's
        first start left it, that opens vo4:// from `origin` without asking.

        `scale` zooms every page (2: as at 200%); `scripts` False runs none;
        `dark` asks pages for their dark colours; `prefs` are more of
        Firefox's own preferences."""
        more_prefs = prefs
        profile = os.path.join(_shared_folder(), "profile-" + self.browser)
        first_start = self._first_start(profile)
        shutil.rmtree(profile, ignore_errors=True)
        if first_start:
            shutil.copytree(first_start, profile, symlinks=True)
        else:
            os.makedirs(os.path.join(profile, "Default"))
        if self.browser == "firefox":
            prefs = {
                # The one pref that opens vo4:// without asking; it goes through GIO.
                "network.protocol-handler.external.vo4": True,
            }
            if user_agent:
                prefs["general.useragent.override"] = user_agent
            if scale:
                prefs["layout.css.devPixelsPerPx"] = str(scale)
            if not scripts:
                prefs["javascript.enabled"] = False
            if dark:
                # 0: dark, as the content's own scheme.
                prefs["layout.css.prefers-color-scheme.content-override"] = 0
            prefs.update(more_prefs or {})
            self.command = self._command(profile, url, prefs)
        else:
            # The external-protocol dialog skipped for this page's origin only.
            preferences = os.path.join(profile, "Default/Preferences")
            kept = {}
            if os.path.exists(preferences):
                with open(preferences) as f:
                    kept = json.load(f)
            kept["protocol_handler"] = {"allowed_origin_protocol_pairs": {origin: {"vo4": True}}}
            # Ended by a signal, the first start would otherwise be offered
            # as a session to restore.
            kept.setdefault("profile", {}).update({"exit_type": "Normal", "exited_cleanly": True})
            with open(preferences, "w") as f:
                json.dump(kept, f)
            self.command = self._command(profile, url)
            if user_agent:
                self.command.insert(1, f"--user-agent={user_agent}")
            if scale:
                self.command.insert(1, f"--force-device-scale-factor={scale}")
            if not scripts:
                self.command.insert(1, "--blink-settings=scriptEnabled=false")
            if dark:
                self.command.insert(1, "--force-dark-mode")

    def _command(self, profile, url, prefs=None):
        if self.browser == "firefox":
            every = {
                "browser.shell.checkDefaultBrowser": False,
                "browser.aboutwelcome.enabled": False,
                "datareporting.policy.dataSubmissionEnabled": False,
                "toolkit.telemetry.reportingpolicy.firstRun": False,
                "browser.startup.homepage_override.mstone": "ignore",
                "app.update.disabledForTesting": True,
                **QUIET_FIREFOX, **(prefs or {}),
            }
            # Read again at every start.
            with open(os.path.join(profile, "user.js"), "w") as f:
                for pref, value in every.items():
                    f.write(f"user_pref({json.dumps(pref)}, {json.dumps(value)});\n")
            return [self.program, "--no-remote", "--profile", profile, "--kiosk", url]
        command = [self.program, f"--user-data-dir={profile}", "--no-first-run", "--disable-gpu", "--disable-quic",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--no-default-browser-check", "--password-store=basic", *QUIET_CHROMIUM, "--kiosk", url]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        return command

    def _first_start(self, profile):
        """A copy of the profile that the browser's first start, on a page of
        no site, left behind: what that start does once (the profile's
        databases, its caches) each session's start then finds done. None
        when the browser never showed that page: each profile starts empty."""
        key = ("first start", self.browser)
        if not _shared.get("share first start"):
            return None
        if key not in _shared:
            shutil.rmtree(profile, ignore_errors=True)
            os.makedirs(os.path.join(profile, "Default"))
            page = os.path.join(_shared_folder(), "first-start.html")
            with open(page, "w") as f:
                f.write("<!doctype html><title>First start</title>")
            self.command = self._command(profile, "file://" + page)
            self.start()
            shown = wait_for(lambda: any("First start" in n for n in self.window_names()), 120, every=0.25)
            self.stop_browser()
            self._display_clear()
            kept = None
            if shown:
                kept = profile + "-first-start"
                shutil.copytree(profile, kept, symlinks=True,
                                ignore=shutil.ignore_patterns("lock", ".parentlock", "Singleton*"))
            _shared[key] = kept
        return _shared[key]

    def version(self):
        return subprocess.run([self.program, "--version"], env=self.env, capture_output=True, text=True).stdout.strip()

    def start(self):
        self.children.append(subprocess.Popen(self.command, env=self.env, cwd=self.work, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL))

    def stop_browser(self):
        browser = self.children.pop()
        browser.terminate()
        try:
            browser.wait(10)
        except subprocess.TimeoutExpired:
            browser.kill()
            browser.wait(10)

    def records_ending(self, suffix):
        return sorted(n for n in os.listdir(self.records) if n.endswith(suffix))

    def read(self, name):
        with open(os.path.join(self.records, name), "rb") as f:
            return [a.decode("utf-8", "surrogateescape") for a in f.read().split(b"\0")[:-1]]

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True, text=True)

    def window_names(self):
        """The names of the display's visible windows: a page's title among them."""
        # One xdotool for them all: it is asked several times a second.
        found = self.xdotool("search", "--onlyvisible", "--name", ".", "getwindowname", "%@")
        return [name.strip() for name in found.stdout.splitlines() if name.strip()]

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)

    def pixels(self):
        """The display as (width, height, its RGB bytes row by row), read from a PPM that `import` writes."""
        path = os.path.join(self.work, "shot.ppm")
        subprocess.run(["import", "-window", "root", "-depth", "8", path], env=self.env, check=True)
        with open(path, "rb") as f:
            data = f.read()
        fields, at = [], 0
        # P6, width, height, maximum, each after blanks; then one blank and the bytes.
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            start = at
            while not data[at:at + 1].isspace():
                at += 1
            fields.append(data[start:at])
        width, height = int(fields[1]), int(fields[2])
        return width, height, data[at + 1:at + 1 + width * height * 3]

    def close(self):
        for child in reversed(self.children):
            child.terminate()
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                child.kill()
        shutil.rmtree(self.work, ignore_errors=True)
