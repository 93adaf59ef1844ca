// POSIX only: see PosixMessages.h.
#include "platform/posix/PosixMessages.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "platform/Utf8.h"

namespace platform::messages {

namespace {

// Turns what a caller holds, such as UTF-8 names and paths or an errno value, into finished
// message texts and failures. Many of the failures go through Said, which joins the subject and
// the reason apart, widens both and leaves their joining to SubjectWhy; those whose text is one
// running sentence go straight to Failure. The phrases for the check are returned as strings
// instead, narrow or wide as their caller needs them.
constexpr char kCommandNotFoundWhy[] = "command not found";
constexpr char kPrefixSubject[] = "Wine prefix ";
constexpr char kRegistryFile[] = "/user.reg";

using Parts = std::initializer_list<std::string_view>;

// Texts are put together part by part: each `a + b` would be code of its own.
std::string Joined(Parts parts) {
    // The result owns its bytes, because the views may point into temporaries that end with the
    // caller's full expression; a Parts must not be kept beyond the call. An empty part adds
    // nothing.
    std::string text;
    for (const std::string_view part : parts) text.append(part);
    return text;
}

// The subject, then why, as SubjectWhy forms every failure's text.
RuntimeError Said(const FailureReason& reason, Parts subject, Parts why) {
    return Failure(reason, SubjectWhy(FromUtf8(Joined(subject)), FromUtf8(Joined(why))));
}

}  // namespace

RuntimeError CommandNotFound(const std::string& name) {
    return Said(kCommandNotFound, {name}, {kCommandNotFoundWhy});
}

RuntimeError CommandNeededFor(const std::string& name, const std::string& prefix, const std::string& manager,
                              const char* remedy) {
    // The remedy brings its own lead-in (": install …"), so an empty one leaves the text ending at
    // ")". It becomes a string_view, so it must not be null.
    return Said(kCommandNotFound, {name},
                {kCommandNotFoundWhy, ", needed for the ", kPrefixSubject, prefix, " (", manager, ")", remedy});
}

RuntimeError SystemSays(const FailureReason& reason, const std::string& subject, int error) {
    // Copied into a wide string at once, as a later strerror call may overwrite the buffer. The
    // number comes in as an argument, so calls made in between cannot change which error is
    // described.
    const std::wstring why = FromUtf8(std::strerror(error));
    return Failure(reason, subject.empty() ? why : SubjectWhy(FromUtf8(subject), why));
}

RuntimeError RunnerGone(const std::string& prefix, const char* what, const std::string& runner,
                        const std::string& manager, const char* remedy) {
    return Said(kRunnerMissing, {kPrefixSubject, prefix},
                {"its ", what, " ", runner, " is gone (", manager, ")", remedy});
}

RuntimeError ArchMismatch(const std::string& prefix, const std::string& prefixArch, const std::string& manager,
                          const std::string& arch) {
    // Said is not used, since the sentence runs on from its subject: "Wine prefix P is win32, but
    // …".
    return Failure(kArchMismatch,
                   FromUtf8(Joined({kPrefixSubject, prefix, " is ", prefixArch, ", but ", manager, " says ", arch})));
}

std::string WineInSandboxText(const std::string& prefix, const std::string& manager, const std::string& version) {
    return Joined({kPrefixSubject, prefix, ": ", manager, " runs it with the Wine inside its sandbox (", version,
                   "); choose one of Lutris' own Wine versions for the game"});
}

RuntimeError WineInSandbox(const std::string& text) {
    // The text already begins with its prefix, so it is only widened; Said would need a subject of
    // its own.
    return Failure(kWineInSandbox, FromUtf8(text));
}

RuntimeError LibraryMissing(const char* library) {
    return Said(kLibraryMissing, {library},
                {"cannot be loaded, needed to read the prefix managers' YAML files (install libyaml)"});
}

RuntimeError PrefixNotAbsolute(const std::string& written) {
    return Said(kPrefixNotAbsolute, {kPrefixSubject, written}, {"not an absolute folder (/… or ~/…)"});
}

RuntimeError PrefixMissing(const std::string& prefix) {
    return Said(kPrefixMissing, {kPrefixSubject, prefix}, {"no such folder"});
}

RuntimeError RegistryMissing(const std::string& prefix) {
    return Said(kRegistryMissing, {kPrefixSubject, prefix}, {"no user.reg in it"});
}

RuntimeError RegistryTooLarge(const std::string& prefix) {
    // The subject is the file, not the prefix: "/home/u/.wine" gives "/home/u/.wine/user.reg". The
    // limit is only worded here, so it must be kept in step with the check that enforces it.
    return Said(kRegistryTooLarge, {prefix, kRegistryFile}, {"larger than 64 MiB, not read"});
}

RuntimeError RegistryUnreadable(const std::string& prefix) {
    return Said(kRegistryUnreadable, {prefix, kRegistryFile}, {"cannot be read"});
}

std::wstring NotOwnWine(const std::wstring& file) {
    return QuotedName(file) + L" is not the system's own Wine nor a Wine build's";
}

std::wstring HoldsNoWineBuild(const std::wstring& runner) {
    return QuotedName(runner) + L" holds no Wine build of its own, as a Proton does";
}

std::string NotInstalled(const std::wstring& marker) {
    // Both halves are built at compile time from constants, so only the marker is converted at run
    // time.
    static constexpr NarrowText before(kNotInstalledBefore);
    static constexpr NarrowText after(kNotInstalledAfter);
    return Joined({"not installed: ", before.text, ToUtf8(marker), after.text});
}

std::string MayNotBeRun(const std::string& program) {
    return Joined({program, ": may not be run (not executable)"});
}

std::string StoredProgramNotThere(const std::wstring& description) {
    return Joined({"the stored program is not there (", ToUtf8(description), ")"});
}

}  // namespace platform::messages
