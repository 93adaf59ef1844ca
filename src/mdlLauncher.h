// The launcher: a vo4:// link in, the game started or the reason shown.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

#include "Versions.h"

namespace mdlLauncher {

// What a link asks for: host, port and password percent-decoded.
struct ConnectRequest {
    std::wstring Host;
    std::wstring Port;   // the link's text, or kDefaultPort when it has none
    bool UseVersion124;  // the 1.24 row; with the shipped table false selects 1.23
    std::wstring Password;
    // The row of the version table the link selects; UseVersion124 says the
    // same for the shipped table's two.
    const GameVersion* Version = nullptr;
};

inline const std::wstring kDefaultPort = L"10052";
// Where the game's installer writes the versions' commands.
inline const std::wstring kApplication = L"VO4Launcher";
inline const std::wstring kSection = L"Settings";

// Set by ReadVersionAvailability; only ever set to true.
inline bool HaveVersion123 = false;
inline bool HaveVersion124 = false;
// The version flag of the request being handled.
inline bool UseVersion124 = false;

// The versions the launcher knows: a version is a row here, read in this
// order. A link selects 1.23 when its version segment holds "23", else 1.24.
inline constexpr GameVersion kVersions[] = {
    {L"1.23", L"23", L"1.23", &HaveVersion123},
    {L"1.24", L"", L"1.24", &HaveVersion124},
};
static_assert(IsVersionTable(kVersions));
// The two rows that the module's flags and LaunchGame's flag name.
inline constexpr const GameVersion& kVersion123 = kVersions[0];
inline constexpr const GameVersion& kVersion124 = kVersions[1];

// The program's whole run: settings read, link taken apart, game launched;
// over another table for the tests.
void Main();
void Main(VersionTable versions);

// Cuts a quote-free link into its members; raises 5 or 9 for a link it
// cannot take apart.
ConnectRequest ParseLink(const std::wstring& text, VersionTable versions = kVersions);

// Sets each version's flag (HaveVersion123 and HaveVersion124) from the
// settings.
void ReadVersionAvailability(VersionTable versions = kVersions);

// The stored executable path for a version key, or empty when none is stored.
std::wstring LookUpGamePath(const std::wstring& versionKey);
// The same read, as the value the start takes: the text, where it came from
// and the program it resolved to there.
platform::StoredSetting LookUpGame(const std::wstring& versionKey);

// Starts the requested version connected to the server, or shows why not.
// Every failure is reported here; only a failure while reporting escapes.
// Every member of the request comes by reference, the flag too, as the
// module's callers pass them.
void LaunchGame(const std::wstring& host, const std::wstring& port, const bool& useVersion124,
                const std::wstring& password);
// The same for any row of a version table.
void LaunchGame(const std::wstring& host, const std::wstring& port, const GameVersion& version,
                const std::wstring& password);

// The game's own arguments after the stored path: the connect option, host
// and port as one word, and the password option, each one argument however
// it is written. Raises 5 for a host that would read as an option, a control
// or format character (platform::HoldsControlOrFormatCharacter), and a line
// longer than Windows takes (platform::GameLineLength). Which texts a stored
// command's programs may be given is the start's to say (platform::StartProcess).
std::vector<std::wstring> GameArguments(const std::wstring& gamePath, const std::wstring& host,
                                        const std::wstring& port, const std::wstring& password);

// The game's command line as Windows reads it: the stored path unchanged,
// then the arguments, each quoted so that the game receives it as one.
std::wstring BuildGameCommandLine(const std::wstring& gamePath, const std::wstring& host, const std::wstring& port,
                                  const std::wstring& password);

}  // namespace mdlLauncher
