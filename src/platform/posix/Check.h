// POSIX only: `vo4launcher --check`, what a link for each version would do,
// worked out by the same logic, settings source, resolver and link-safety
// rule as a click. It starts nothing, changes nothing and shows no password:
// the link's values are placeholders.
#pragma once

#include <string>
#include <vector>

#include "Versions.h"
#include "platform/posix/PosixPlatform.h"

namespace platform {

struct VersionCheck {
    std::string version;  // its key: "1.23", "1.24"
    bool installed = false;
    std::string source;  // where its setting came from
    // The same for a script: "settings.ini", "prefix", "nowhere" or
    // "unusable"; for a prefix, the manager that records it ("" for none).
    std::string route, manager;
    std::string stored;  // the stored command
    bool wouldStart = false;
    std::string problem;  // why it would not start
    // The same for a script: "not-installed", "program-not-there",
    // "not-runnable", "run-time-error"; empty when it would start.
    std::string reason;
    int error = 0;  // the run-time error a click would report, if any
    // Which failure of that number it is, as a code ("runner-missing",
    // "arch-mismatch"); empty with no error.
    std::string errorCode;
    StartPlan plan;  // when it would: the placeholders in its arguments
};

// Each version, as the launcher's own run reads and plans it, in the table's
// order; over another table for the tests.
std::vector<VersionCheck> CheckVersions();
std::vector<VersionCheck> CheckVersions(mdlLauncher::VersionTable versions);

// A desktop file that says it opens vo4:// links.
struct LinkClaimant {
    std::string id;       // its desktop id ("vo4launcher.desktop")
    std::string path;     // the file
    bool ours = false;    // its Exec starts this very program (the same file)
    std::string program;  // its Exec's program, as found on PATH or as written
    bool programThere = false;
    bool shadowed = false;  // a file of the same id earlier in the search hides it
};

// One sandboxed app's remembered choice in the portal's permission store.
struct PortalChoice {
    std::string app;     // the sandboxed app's id ("" for a caller outside a sandbox)
    std::string choice;  // the handler's id, without ".desktop"
    int count = 0, threshold = 3;
    bool opens = false;  // the portal starts it without asking
};

// Who opens vo4:// links for this user.
struct LinksCheck {
    std::string xdgMimeDefault;               // as `xdg-mime query default` answers; empty: none, or no xdg-mime
    std::string gioDefault;                   // as `gio mime` answers
    bool gioAsked = false;                    // gio is there and answered
    std::vector<std::string> gioRecommended;  // `gio mime`'s recommended applications, else its registered ones
    std::string storedChoice;                 // the [Default Applications] entry that wins, and its list
    std::string unreadableList;               // a mimeapps.list GIO takes nothing of, and why
    std::vector<LinkClaimant> claimants;      // in the order the desktop looks
    // The desktop entry each default names, as GIO loads it (the first file
    // of that id, whatever it claims): whether it starts us.
    bool gioDefaultOurs = false, xdgMimeDefaultOurs = false;
    std::string gioDefaultPath;
    // The desktop portal, for a sandboxed browser (open-uri.c): "asks",
    // "opens" (portalOpens, without asking) or "unknown" (no gio to ask).
    std::string portal;
    std::string portalOpens;
    bool portalWouldAsk = false;  // portal == "asks"
    // Its permission store: "asked", "no session bus", "unavailable".
    std::string portalStore;
    bool portalAlwaysAsk = false;
    std::vector<PortalChoice> portalChoices;
    bool reachUs = false;  // the default is ours and its program is there
    // The user's data folder, when it has a blank and holds our desktop file:
    // xdg-mime splits its list of folders at blanks and never sees it.
    std::string xdgMimeMisses;
};
LinksCheck CheckLinks();

// Makes ours the user's default for vo4:// links (xdg-mime default, the
// user's desktop database); says what it changed. Deletes nothing.
struct RepairResult {
    std::string said;
    bool done = false;
};
RepairResult RepairLinks();

// For a person to read, and for a script.
std::string CheckText(const LinksCheck& links, const std::vector<VersionCheck>& versions);
std::string CheckJson(const LinksCheck& links, const std::vector<VersionCheck>& versions);

// 0 when links reach us and at least one version would start, else 1.
int CheckStatus(const LinksCheck& links, const std::vector<VersionCheck>& versions);

}  // namespace platform
