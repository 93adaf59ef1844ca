#!/usr/bin/env python3
"""Writes the winget manifests (multi-file, ManifestVersion 1.10.0) for an
installer that will be downloadable from a base URL.

    winget-manifests.py INSTALLER VERSION RELEASE_DATE BASE_URL OUT_DIR
"""
import hashlib
import os
import sys

IDENTIFIER = "VO4LauncherDevelopers.VO4Launcher"
MANIFEST_VERSION = "1.10.0"


def quoted(text):
    return "'" + text.replace("'", "''") + "'"


def write(path, kind, lines):
    header = [f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{kind}.{MANIFEST_VERSION}.schema.json", ""]
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(header + lines) + "\n")


def main():
    installer, version, date, base_url, out_dir = sys.argv[1:6]
    with open(installer, "rb") as f:
        sha256 = hashlib.sha256(f.read()).hexdigest().upper()
    url = base_url.rstrip("/") + "/" + os.path.basename(installer)
    os.makedirs(out_dir, exist_ok=True)
    common = [f"PackageIdentifier: {IDENTIFIER}", f"PackageVersion: {quoted(version)}"]
    write(os.path.join(out_dir, IDENTIFIER + ".yaml"), "version",
          common + ["DefaultLocale: en-US", "ManifestType: version", f"ManifestVersion: {MANIFEST_VERSION}"])
    write(os.path.join(out_dir, IDENTIFIER + ".installer.yaml"), "installer", common + [
        "InstallerType: nullsoft",
        "Scope: user",
        "InstallModes:",
        "- interactive",
        "- silent",
        "InstallerSwitches:",
        "  Silent: /S",
        "  SilentWithProgress: /S",
        "UpgradeBehavior: install",
        "Protocols:",
        "- vo4",
        "ProductCode: VO4Launcher",
        f"ReleaseDate: {date}",
        "Installers:",
        "- Architecture: x86",
        f"  InstallerUrl: {quoted(url)}",
        f"  InstallerSha256: {sha256}",
        "ManifestType: installer",
        f"ManifestVersion: {MANIFEST_VERSION}",
    ])
    write(os.path.join(out_dir, IDENTIFIER + ".locale.en-US.yaml"), "defaultLocale", common + [
        "PackageLocale: en-US",
        "Publisher: VO4 Launcher developers",
        "PackageName: VO4 Launcher",
        "License: MIT",
        "ShortDescription: Opens vo4:// links in Velvet Orbit 4, connected to the link's server.",
        "ManifestType: defaultLocale",
        f"ManifestVersion: {MANIFEST_VERSION}",
    ])


if __name__ == "__main__":
    main()
