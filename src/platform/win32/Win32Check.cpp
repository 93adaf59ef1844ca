// Windows only: see Win32Check.h.
#include "platform/win32/Win32Check.h"

#include <shlobj.h>
#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Messages.h"
#include "OurInstall.h"
#include "mdlLauncher.h"
#include "platform/Platform.h"
#include "platform/RuntimeError.h"
#include "platform/StoredCommand.h"
#include "platform/Text.h"
#include "platform/WindowsCommandLine.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Platform.h"

namespace platform {

namespace {

// The keys the installer writes, from the definition it is made from
// (packaging/windows/OurInstall.cmake), and Windows' own choice, which no
// program may write.
constexpr wchar_t kClassesKey[] = L"Software\\Classes\\";
constexpr auto& kSchemeKey = install::kClassKey;
constexpr wchar_t kUserChoiceKey[] =
    L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\vo4\\UserChoice";
constexpr auto& kUninstallKey = install::kUninstallKey;
constexpr auto& kProgId = install::kProgId;
constexpr wchar_t kCommandKey[] = L"\\shell\\open\\command";
constexpr wchar_t kTitle[] = L"VO4 Launcher \u2013 check links";

// What stands for the link's values in a planned line.
constexpr wchar_t kHost[] = L"HOST", kPort[] = L"PORT", kPassword[] = L"PASSWORD";

std::wstring ThisProgram() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

// A key's open command, and the program the start's resolver finds in it.
struct Command {
    bool stored = false;
    std::wstring text;
    std::wstring program;  // the file, or the name written when it is not there
    bool there = false;
    bool ours = false;  // that very file is this program
};

Command CommandOf(HKEY root, const std::wstring& key, const std::wstring& self) {
    Command command;
    const std::optional<std::wstring> text = ReadRegistryText(root, key + kCommandKey, L"");
    if (!text) return command;
    command.stored = true;
    command.text = *text;
    const StoredProgram program = ResolveStoredCommand(*text, FindWindowsFile);
    command.there = program.Found();
    command.program = command.there ? program.file : program.written;
    command.ours = command.there && SameFile(program.file, self);
    return command;
}

bool SetText(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, value.c_str(),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SetNumber(const std::wstring& key, const wchar_t* name, DWORD value) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &value, sizeof value) == ERROR_SUCCESS;
}

// Who opens vo4:// links for this user, as Windows picks the handler: its
// own choice names a ProgID; without one, the user's classes before the
// machine's.
struct Links {
    std::wstring self;
    Command user, machine, chosen;
    std::wstring choice;     // UserChoice's ProgID; empty: none
    std::wstring installed;  // the installed copy, from our entry; empty: none there
    bool selfInstalled = false, reachUs = false, reachInstalled = false;
    bool reached = false;      // links reach the installed program, or this one with none installed
    bool machineWins = false;  // under Wine, the machine-wide key is the one `start` reads
};

bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

Links CheckLinks() {
    Links links;
    links.self = ThisProgram();
    links.user = CommandOf(HKEY_CURRENT_USER, kSchemeKey, links.self);
    links.machine = CommandOf(HKEY_LOCAL_MACHINE, kSchemeKey, links.self);
    links.choice = ReadRegistryText(HKEY_CURRENT_USER, kUserChoiceKey, L"ProgId").value_or(std::wstring());
    if (!links.choice.empty()) {
        const std::wstring key = kClassesKey + links.choice;
        links.chosen = CommandOf(HKEY_CURRENT_USER, key, links.self);
        if (!links.chosen.stored) links.chosen = CommandOf(HKEY_LOCAL_MACHINE, key, links.self);
    }
    if (const std::optional<std::wstring> folder =
            ReadRegistryText(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation")) {
        // Only a program that is there is an install to point links at.
        links.installed = FindWindowsFile(*folder + L"\\" + install::kProgramFile).value_or(std::wstring());
    }
    links.selfInstalled = !links.installed.empty() && SameFile(links.self, links.installed);
    links.machineWins = links.choice.empty() && links.machine.stored && UnderWine();
    const Command& used = !links.choice.empty() ? links.chosen
                          : links.machineWins   ? links.machine
                          : links.user.stored   ? links.user
                                                : links.machine;
    links.reachUs = used.ours;
    links.reachInstalled = used.there && !links.installed.empty() && SameFile(used.program, links.installed);
    links.reached = links.reachInstalled || (links.reachUs && links.installed.empty());
    return links;
}

// Texts are put together part by part: each `a + b` would be code of its own.
using Parts = std::initializer_list<std::wstring_view>;
void Add(std::wstring& text, Parts parts) {
    for (const std::wstring_view part : parts) text.append(part);
}

void AddCommand(std::wstring& text, const Command& command) {
    if (!command.stored) return Add(text, {L"none\r\n"});
    Add(text, {command.text, L"\r\n    "});
    if (command.ours) return Add(text, {L"It starts this program.\r\n"});
    if (command.there) return Add(text, {L"It starts ", command.program, L", not this program.\r\n"});
    Add(text, {L"It names ", command.program, messages::kWhichIsNotThere, L".\r\n"});
}

constexpr wchar_t kChooseInSettings[] =
    L". Choose VO4 Launcher for VO4 in Windows' settings (Default apps, by link type).\r\n";

std::wstring LinksText(const Links& links) {
    std::wstring text;
    Add(text, {L"vo4:// links\r\nThis program: ", links.self, L"\r\n"});
    if (!links.installed.empty() && !links.selfInstalled) {
        Add(text, {L"The installed VO4 Launcher: ", links.installed, L"\r\n"});
    }
    Add(text, {L"Your vo4 command (HKEY_CURRENT_USER\\", kSchemeKey, L"):\r\n    "});
    AddCommand(text, links.user);
    Add(text, {L"Windows' own choice (UserChoice): "});
    if (links.choice.empty()) {
        Add(text, {L"none\r\n"});
    } else {
        Add(text, {links.choice, L", whose command is "});
        AddCommand(text, links.chosen);
    }
    Add(text, {L"Machine-wide vo4 key (HKEY_LOCAL_MACHINE): "});
    AddCommand(text, links.machine);
    const wchar_t* const notUs = links.installed.empty() || links.selfInstalled
                                     ? L"Links do not reach this program"
                                     : L"Links do not reach the installed VO4 Launcher";
    if (links.reachUs && links.reached) {
        Add(text, {L"Links reach this program.\r\n"});
    } else if (links.reachInstalled) {
        Add(text, {L"Links reach VO4 Launcher, installed as ", links.installed, L".\r\n"});
    } else if (links.reachUs) {
        Add(text, {L"Links reach this copy, not the installed VO4 Launcher.\r\n"});
    } else if (!links.choice.empty() && links.choice != kProgId) {
        Add(text, {notUs, L": Windows' own choice names ", links.choice, kChooseInSettings});
    } else if (links.machineWins) {
        Add(text,
            {notUs,
             L": under Wine the machine-wide vo4 key (HKEY_LOCAL_MACHINE\\Software\\Classes\\vo4) wins, and "
             L"it does not start VO4 Launcher. No repair here can change that: links reach VO4 Launcher once that "
             L"program's uninstall takes its key away.\r\n"});
    } else {
        Add(text, {notUs, L".\r\n"});
    }
    return text;
}

// What a link for one version would start: the launcher's own settings,
// line and start plan, with placeholders for the link's values.
void AddVersion(std::wstring& text, const std::wstring& key, bool installed, bool& wouldStart) {
    Add(text, {L"\r\nVersion ", key, L" (setting HKEY_CURRENT_USER\\",
               SettingsBranch(mdlLauncher::kApplication, mdlLauncher::kSection), L", value ", key, L"):\r\n    "});
    if (!installed) return Add(text, {messages::NotInstalled(mdlLauncher::kNotAvailable)});
    // The same read, value and plan as a click's.
    GameStart start{mdlLauncher::LookUpGame(key), {}, {kHost, kPort, kPassword}};
    Add(text, {L"Stored command: ", start.game.text, L"\r\n    Would not start: "});
    try {
        start.arguments = mdlLauncher::GameArguments(start.game.text, kHost, kPort, kPassword);
    } catch (...) {
        return Add(text, {CurrentError().description, L"\r\n"});
    }
    const StartPlan plan = PlanStart(start);
    if (plan.program.empty()) {
        // Not the first word: unquoted, the name may be any part up to a blank.
        return Add(text,
                   {L"no program it names is there. A link shows \"", mdlLauncher::messages::kGameGone, L"\"\r\n"});
    }
    if (!plan.runnable) return Add(text, {messages::NotAProgram(plan.program).description, L"\r\n"});
    wouldStart = true;
    text.resize(text.size() - std::wstring_view(L"Would not start: ").size());
    // The line ends in the game's arguments: only there do the placeholders
    // stand for the link's values.
    const std::wstring line = CreateProcessLine(start);
    const std::wstring rest = JoinArguments(start.arguments);
    const std::wstring shown =
        ReplaceAll(ReplaceAll(rest, L"HOST:PORT", L"<host>:<port>"), L"-password=PASSWORD", L"-password=<password>");
    Add(text, {L"Program: ", plan.program, L"\r\n    Line: ",
               std::wstring_view(line).substr(0, line.size() - rest.size()), shown, L"\r\n    ",
               plan.passesLinkWordsOn ? L"Passwords: any (the line reaches the game unchanged)\r\n"
                                      : L"Passwords: simple ones only (ASCII letters, digits and . _ - +): "});
    if (!plan.passesLinkWordsOn) Add(text, {plan.whyOnlySimpleTexts, L"\r\n"});
}

bool KeyExists(const std::wstring& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

// Takes vo4 over by the installer's own steps (OurInstall.cmake, which
// its TakeOverVo4 takes too): what holds it now is what the uninstaller
// gives back, so another program's key is kept whole in place of whatever
// was kept before, and no key keeps nothing. False when it could not be
// kept.
bool KeepWhatHoldsVo4() {
    for (const install::TakeOverStep& step : install::kTakeOver) {
        switch (step.kind) {
            case install::TakeOver::Mark:
                if (!SetNumber(kUninstallKey, install::kKeptMark, step.number)) return false;
                break;
            case install::TakeOver::Cut: break;
            case install::TakeOver::DropValue: RegDeleteKeyValueW(HKEY_CURRENT_USER, kUninstallKey, step.name); break;
            case install::TakeOver::DropKey: RegDeleteTreeW(HKEY_CURRENT_USER, step.name); break;
            case install::TakeOver::Keep: {
                HKEY from = nullptr, to = nullptr;
                if (RegOpenKeyExW(HKEY_CURRENT_USER, step.name, 0, KEY_READ, &from) != ERROR_SUCCESS) {
                    return RegDeleteKeyValueW(HKEY_CURRENT_USER, kUninstallKey, install::kKeptMark) == ERROR_SUCCESS;
                }
                const bool copied = RegCreateKeyExW(HKEY_CURRENT_USER, step.keptAs, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                    nullptr, &to, nullptr) == ERROR_SUCCESS &&
                                    RegCopyTreeW(from, nullptr, to) == ERROR_SUCCESS;
                if (to != nullptr) RegCloseKey(to);
                RegCloseKey(from);
                if (!copied) return false;
                break;
            }
        }
    }
    return true;
}

// vo4 as it was before the repair took it over: the copy just kept, whole,
// or no key when there was none.
bool PutVo4Back(bool othersKey) {
    const LSTATUS gone = RegDeleteTreeW(HKEY_CURRENT_USER, kSchemeKey);
    if (gone != ERROR_SUCCESS && gone != ERROR_FILE_NOT_FOUND) return false;
    if (!othersKey) return true;
    HKEY from = nullptr, to = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, install::kKeptVo4Key, 0, KEY_READ, &from) != ERROR_SUCCESS) return false;
    const bool copied = RegCreateKeyExW(HKEY_CURRENT_USER, kSchemeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to,
                                        nullptr) == ERROR_SUCCESS &&
                        RegCopyTreeW(from, nullptr, to) == ERROR_SUCCESS;
    if (to != nullptr) RegCloseKey(to);
    RegCloseKey(from);
    return copied;
}

// The key that refuses a write to `key`: itself, or the nearest one there
// above it, in which it would be made; empty: none.
std::wstring RefusedKey(std::wstring key) {
    for (;;) {
        HKEY handle = nullptr;
        const LSTATUS status =
            RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &handle);
        if (status == ERROR_SUCCESS) RegCloseKey(handle);
        if (status != ERROR_FILE_NOT_FOUND) return status == ERROR_SUCCESS ? std::wstring() : key;
        const size_t parent = key.find_last_of(L'\\');
        if (parent == std::wstring::npos) return std::wstring();
        key.resize(parent);
    }
}

// Registers the installed program for vo4:// links as the installer does;
// says what it changed, and whether links reach it now. Only with an install
// there: its entry is where another program's key is kept.
std::wstring Repair(const Links& before, bool& reachUs) {
    std::wstring said;
    const std::wstring& target = before.selfInstalled ? before.self : before.installed;
    const wchar_t* const it = before.selfInstalled ? L"this program" : L"VO4 Launcher";
    // Another copy of ours (the installed one) is no other program.
    const bool ours = before.user.ours || (before.user.there && SameFile(before.user.program, before.installed));
    // What the setup writes for the program, less the install's own entry.
    const auto forTarget = [&target](const wchar_t* text) {
        return ReplaceAll(text, install::kProgramPlaceholder, target);
    };
    const std::wstring command = forTarget(install::kCommand);
    // Asked before anything is kept, so a refusal leaves nothing half-written.
    std::wstring refused = RefusedKey(kUninstallKey);
    for (const install::Value& value : install::kValues) {
        if (refused.empty() && value.repaired) refused = RefusedKey(value.key);
    }
    if (!refused.empty()) {
        Add(said, {L"Nothing was changed: the registry refuses writes to HKEY_CURRENT_USER\\", refused,
                   L", so vo4:// links still do not reach ", it, L"."});
        return said;
    }
    const bool othersKey = !ours && KeyExists(kSchemeKey);
    if (!ours && !KeepWhatHoldsVo4()) {
        Add(said, {L"The vo4 key of ", before.user.program,
                   L" could not be kept, so nothing was changed: the registry could not be written."});
        return said;
    }
    bool written = true;
    for (const install::Value& value : install::kValues) {
        if (!value.repaired) continue;
        written = written && (value.isNumber ? SetNumber(value.key, value.name, value.number)
                                             : SetText(value.key, value.name, forTarget(value.text)));
    }
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    if (!written) {
        // A write can fail after the check above: another program's key
        // half overwritten would be given back by no one, so it goes back
        // as it was, and only what holds is said.
        if (!ours && PutVo4Back(othersKey)) {
            Add(said, {L"The registry could not be written, so vo4 was put back as it was: vo4:// links still do "
                       L"not reach ",
                       it, L"."});
        } else if (!ours) {
            Add(said, {L"The registry could not be written, and vo4 could not be put back as it was: vo4:// links "
                       L"may still not reach ",
                       it, L"."});
        } else {
            Add(said, {L"The registry could not be written: vo4:// links may still not reach ", it, L"."});
        }
        return said;
    }
    // Said once it holds: what is kept is given back only while vo4 is ours.
    if (othersKey) {
        Add(said,
            {L"Kept the vo4 key of ", before.user.program, L", to give back when VO4 Launcher is uninstalled.\r\n"});
    }
    Add(said, {L"Your vo4 command is now ", command, L".\r\n"});
    const Links after = CheckLinks();
    reachUs = after.reached;
    if (reachUs) {
        Add(said, {L"vo4:// links now reach ", it, L"."});
    } else {
        Add(said, {L"vo4:// links still do not reach ", it, L": Windows' own choice names ", after.choice,
                   kChooseInSettings});
    }
    return said;
}

}  // namespace

std::wstring VersionsText(mdlLauncher::VersionTable versions, bool& anyStarts) {
    mdlLauncher::ReadVersionAvailability(versions);
    std::wstring text;
    for (const mdlLauncher::GameVersion& version : versions) {
        AddVersion(text, std::wstring(version.key), *version.have, anyStarts);
    }
    return text;
}

bool IsCheckArgument(const std::wstring& argumentText) {
    return AsciiLower(Trim(argumentText)) == L"/check";
}

int RunCheck() {
    const Links links = CheckLinks();
    bool anyStarts = false;
    std::wstring text = LinksText(links);
    text += VersionsText(mdlLauncher::kVersions, anyStarts);
    Add(text, {L"\r\nNo password is shown: <host>, <port> and <password> stand for a link's values."});
    if (links.reached) {
        MessageBoxW(nullptr, text.c_str(), kTitle, MB_OK | MB_ICONINFORMATION);
        return anyStarts ? 0 : 1;
    }
    // Never a registration of a file that may be a download: the setup
    // installs one, with the entry that keeps another program's key.
    if (links.installed.empty() || links.machineWins) {
        if (links.installed.empty()) {
            Add(text, {L"\r\n\r\nVO4 Launcher is not installed: run its setup (VO4Launcher-<version>-setup.exe), "
                       L"which makes vo4:// links open it."});
        }
        MessageBoxW(nullptr, text.c_str(), kTitle, MB_OK | MB_ICONINFORMATION);
        return 1;
    }
    if (links.selfInstalled) {
        Add(text, {L"\r\n\r\nMake this program open vo4:// links, as its setup does?"});
    } else {
        Add(text,
            {L"\r\n\r\nMake VO4 Launcher, installed as ", links.installed, L", open vo4:// links, as its setup does?"});
    }
    if (MessageBoxW(nullptr, text.c_str(), kTitle, MB_YESNO | MB_ICONINFORMATION) != IDYES) return 1;
    bool reachUs = false;
    const std::wstring said = Repair(links, reachUs);
    MessageBoxW(nullptr, said.c_str(), kTitle, MB_OK | MB_ICONINFORMATION);
    return reachUs && anyStarts ? 0 : 1;
}

}  // namespace platform
