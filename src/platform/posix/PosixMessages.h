// POSIX only: every text of the POSIX services, formed here: the reasons a
// start fails for, each with its code beside its run-time error number
// (`vo4launcher --check --json` gives both), and the phrases of the check.
// Each phrase has one spelling; PosixMessagesTests pins the texts and
// codes. Subjects are UTF-8, as the POSIX services hold them; a failure's
// description is made wide once, here.
#pragma once

#include <string>

#include "platform/PlatformMessages.h"
#include "platform/RuntimeError.h"

namespace platform::messages {

// Why a start fails, each with its code and number.

// A program named without a "/" is on no PATH folder.
inline constexpr FailureReason kCommandNotFound{"command-not-found", kInvalidArgument};
// A program named by its path, in front of the game, is gone.
inline constexpr FailureReason kProgramMissing{"program-missing", kInvalidArgument};
// A script is there, but the interpreter its "#!" line names is not.
inline constexpr FailureReason kInterpreterMissing{"interpreter-missing", kInvalidArgument};
// What is named is no program: a folder, not a regular file, no format the
// system runs.
inline constexpr FailureReason kNotAProgram{"not-a-program", kInvalidArgument};
// A program in front of the game that this user may not run.
inline constexpr FailureReason kNotRunnable{"not-runnable", kPermissionDenied};
// posix_spawn failed for another reason; its own words follow.
inline constexpr FailureReason kSpawnFailed{"spawn-failed", kInvalidArgument};
// The Wine, Proton or umu-run a prefix's manager records is gone.
inline constexpr FailureReason kRunnerMissing{"runner-missing", kInvalidArgument};
// The prefix is 32-bit and its manager says 64-bit, or the other way.
inline constexpr FailureReason kArchMismatch{"arch-mismatch", kInvalidArgument};
// Flathub's Lutris runs the game with the Wine inside its sandbox.
inline constexpr FailureReason kWineInSandbox{"wine-in-sandbox", kInvalidArgument};
// A library needed to read a manager's files cannot be loaded.
inline constexpr FailureReason kLibraryMissing{"library-missing", kInvalidArgument};
// settings.ini names a prefix that cannot be used.
inline constexpr FailureReason kPrefixNotAbsolute{"prefix-not-absolute", kInvalidArgument};
inline constexpr FailureReason kPrefixMissing{"prefix-missing", kInvalidArgument};
inline constexpr FailureReason kRegistryMissing{"registry-missing", kInvalidArgument};
inline constexpr FailureReason kRegistryTooLarge{"registry-too-large", kInvalidArgument};
inline constexpr FailureReason kRegistryUnreadable{"registry-unreadable", kInvalidArgument};

// What a player can do, after a message.
inline constexpr char kRunnerGoneRemedy[] =
    ": install it again in that manager or choose another one there for the game, or name a Wine with wine= "
    "under [Wine] in settings.ini";
inline constexpr char kFetchUmuRemedy[] = ": start the game once from the manager, which fetches it";
inline constexpr char kInstallUmuRemedy[] = ": install umu-launcher on this system, or start the game from Lutris";

// "wine: command not found".
RuntimeError CommandNotFound(const std::string& name);

// "umu-run: command not found, needed for the Wine prefix P (Manager, file)",
// then what to do, if anything.
RuntimeError CommandNeededFor(const std::string& name, const std::string& prefix, const std::string& manager,
                              const char* remedy = "");

// The system's words for an errno value, after what they are about
// ("/opt/wine/bin: Is a directory"), or alone when `subject` is empty.
RuntimeError SystemSays(const FailureReason& reason, const std::string& subject, int error);

// "Wine prefix P: its runner R is gone (Manager, file)" and what to do;
// `what` is "runner", "Proton" or "umu-run".
RuntimeError RunnerGone(const std::string& prefix, const char* what, const std::string& runner,
                        const std::string& manager, const char* remedy);

// "Wine prefix P is win32, but Manager, file says win64".
RuntimeError ArchMismatch(const std::string& prefix, const std::string& prefixArch, const std::string& manager,
                          const std::string& arch);

// The text of a Lutris from Flathub whose game runs on the Wine in its
// sandbox (kept with the prefix until a start asks), and its failure.
std::string WineInSandboxText(const std::string& prefix, const std::string& manager, const std::string& version);
RuntimeError WineInSandbox(const std::string& text);

// "libyaml-0.so.2: cannot be loaded, needed to read …".
RuntimeError LibraryMissing(const char* library);

// A prefix settings.ini names, or whose registry is too big: why it cannot
// be used. The first as settings.ini writes it, the rest as found.
RuntimeError PrefixNotAbsolute(const std::string& written);
RuntimeError PrefixMissing(const std::string& prefix);
RuntimeError RegistryMissing(const std::string& prefix);
RuntimeError RegistryTooLarge(const std::string& prefix);
RuntimeError RegistryUnreadable(const std::string& prefix);

// Why a manager's route takes simple texts only, beside the shared rule's
// reasons (PlatformMessages.h).
std::wstring NotOwnWine(const std::wstring& file);  // "'x' is not the system's own Wine nor a Wine build's"
std::wstring HoldsNoWineBuild(const std::wstring& runner);
inline constexpr wchar_t kBottlesCliShell[] =
    L"bottles-cli may run a link's text through a shell (Bottles up to 64.1 does)";
inline constexpr wchar_t kUmuBehindWrappers[] = L"the manager runs umu-run through programs not known to pass words on";

// The check's phrases.
inline constexpr NarrowText kWhichIsNotThereText(kWhichIsNotThere);
inline constexpr const char* kNotThere = kWhichIsNotThereText.text;
inline constexpr char kNotThisProgram[] = ", which is not this program";
inline constexpr char kReinstallOrRemoveCopy[] = "; reinstall the package, or remove that file if it is a copy";
// "not installed: its setting is "not-available" or missing".
std::string NotInstalled(const std::wstring& marker);
// "/usr/bin/vo4: may not be run (not executable)".
std::string MayNotBeRun(const std::string& program);
// "the stored program is not there (File not found)".
std::string StoredProgramNotThere(const std::wstring& description);

}  // namespace platform::messages
