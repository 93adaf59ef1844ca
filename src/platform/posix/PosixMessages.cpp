// POSIX only: see PosixMessages.h.
#include "platform/posix/PosixMessages.h"

#include <cstring>

#include "platform/Utf8.h"

namespace platform::messages {

namespace {

constexpr char kCommandNotFoundWhy[] = "command not found";
constexpr char kPrefixSubject[] = "Wine prefix ";
constexpr char kRegistryFile[] = "/user.reg";

RuntimeError Said(const FailureReason& reason, const std::string& subject, const std::string& why) {
    return Failure(reason, SubjectWhy(FromUtf8(subject), FromUtf8(why)));
}

}  // namespace

RuntimeError CommandNotFound(const std::string& name) {
    return Said(kCommandNotFound, name, kCommandNotFoundWhy);
}

RuntimeError CommandNeededFor(const std::string& name, const std::string& prefix, const std::string& manager,
                              const char* remedy) {
    return Said(kCommandNotFound, name,
                std::string(kCommandNotFoundWhy) + ", needed for the " + kPrefixSubject + prefix + " (" + manager +
                    ")" + remedy);
}

RuntimeError SystemSays(const FailureReason& reason, const std::string& subject, int error) {
    const std::wstring why = FromUtf8(std::strerror(error));
    return Failure(reason, subject.empty() ? why : SubjectWhy(FromUtf8(subject), why));
}

RuntimeError RunnerGone(const std::string& prefix, const char* what, const std::string& runner,
                        const std::string& manager, const char* remedy) {
    return Said(kRunnerMissing, kPrefixSubject + prefix,
                std::string("its ") + what + " " + runner + " is gone (" + manager + ")" + remedy);
}

RuntimeError ArchMismatch(const std::string& prefix, const std::string& prefixArch, const std::string& manager,
                          const std::string& arch) {
    return Failure(kArchMismatch,
                   FromUtf8(kPrefixSubject + prefix + " is " + prefixArch + ", but " + manager + " says " + arch));
}

std::string WineInSandboxText(const std::string& prefix, const std::string& manager, const std::string& version) {
    return kPrefixSubject + prefix + ": " + manager + " runs it with the Wine inside its sandbox (" + version +
           "); choose one of Lutris' own Wine versions for the game";
}

RuntimeError WineInSandbox(const std::string& text) {
    return Failure(kWineInSandbox, FromUtf8(text));
}

RuntimeError LibraryMissing(const char* library) {
    return Said(kLibraryMissing, library,
                "cannot be loaded, needed to read the prefix managers' YAML files (install libyaml)");
}

RuntimeError PrefixNotAbsolute(const std::string& written) {
    return Said(kPrefixNotAbsolute, kPrefixSubject + written, "not an absolute folder (/… or ~/…)");
}

RuntimeError PrefixMissing(const std::string& prefix) {
    return Said(kPrefixMissing, kPrefixSubject + prefix, "no such folder");
}

RuntimeError RegistryMissing(const std::string& prefix) {
    return Said(kRegistryMissing, kPrefixSubject + prefix, "no user.reg in it");
}

RuntimeError RegistryTooLarge(const std::string& prefix) {
    return Said(kRegistryTooLarge, prefix + kRegistryFile, "larger than 64 MiB, not read");
}

RuntimeError RegistryUnreadable(const std::string& prefix) {
    return Said(kRegistryUnreadable, prefix + kRegistryFile, "cannot be read");
}

std::wstring NotOwnWine(const std::wstring& file) {
    return QuotedName(file) + L" is not the system's own Wine nor a Wine build's";
}

std::wstring HoldsNoWineBuild(const std::wstring& runner) {
    return QuotedName(runner) + L" holds no Wine build of its own, as a Proton does";
}

std::string NotInstalled() {
    static constexpr NarrowText because(kNotInstalledBecause);
    return std::string("not installed: ") + because.text;
}

std::string MayNotBeRun(const std::string& program) {
    return program + ": may not be run (not executable)";
}

std::string StoredProgramNotThere(const std::wstring& description) {
    return "the stored program is not there (" + ToUtf8(description) + ")";
}

}  // namespace platform::messages
