// The launcher: a vo4:// link in, the game started or the reason shown.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace mdlLauncher {

// What a link asks for: host, port and password percent-decoded.
struct ConnectRequest {
    std::wstring Host;
    std::wstring Port;   // the link's text, or kDefaultPort when it has none
    bool UseVersion124;  // false selects 1.23
    std::wstring Password;
};

inline const std::wstring kVersion123 = L"1.23";
inline const std::wstring kVersion124 = L"1.24";
inline const std::wstring kDefaultPort = L"10052";
// Where the game's installer writes the versions' commands.
inline const std::wstring kApplication = L"VO4Launcher";
inline const std::wstring kSection = L"Settings";

// Set by ReadVersionAvailability; only ever set to true.
extern bool HaveVersion123;
extern bool HaveVersion124;
// The version flag of the request being handled.
extern bool UseVersion124;

// The program's whole run: settings read, link taken apart, game launched.
void Main();

// Cuts a quote-free link into its members; raises 5 or 9 for a link it
// cannot take apart.
ConnectRequest ParseLink(const std::wstring& text);

// Sets HaveVersion123 and HaveVersion124 from the settings.
void ReadVersionAvailability();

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
