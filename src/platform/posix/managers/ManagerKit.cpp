// POSIX only: see ManagerKit.h.
#include "platform/posix/managers/ManagerKit.h"

#include <map>

#include "platform/RuntimeError.h"
#include "platform/StoredCommand.h"
#include "platform/Utf8.h"
#include "platform/posix/Environment.h"
#include "platform/posix/FileRead.h"
#include "platform/posix/ProgramFacts.h"
#include "platform/posix/Spawn.h"

namespace platform {

namespace {

// A manager's files are small; anything larger is not one of them.
constexpr std::size_t kMaxManagerFileBytes = 4 << 20;

// What the readers gave for each file, read once while it stays the same
// file, and why they passed over a file they did.
struct ReadFile {
    // What FileIdentity gave just before the read; the entry is reused only while a fresh call
    // gives the same non-empty text.
    std::string identity;
    FlatValues values;
    std::string skipped;
};
// Built on the first call and kept for the life of the program. Adding a path to a std::map moves
// no other entry, so references handed out by ReadManagerFile stay valid; reading the same path
// again changes what they show.
std::map<std::string, ReadFile>& ReadFiles() {
    static std::map<std::string, ReadFile> read;
    return read;
}

}  // namespace

std::string FileText(const std::string& path) {
    std::string bytes;
    // Nothing is cached or noted as skipped here, and a caller cannot tell a failed read from an
    // empty file.
    return ReadRegularFile(path, bytes, kMaxManagerFileBytes) == FileRead::kRead ? bytes : std::string();
}

const FlatValues& ReadManagerFile(Reader reader, const std::string& path) {
    // Taken before the bytes are read: a file replaced in between is stored under its old
    // identity, so the next call reads it again.
    const std::string identity = FileIdentity(path);
    ReadFile& file = ReadFiles()[path];
    if (!identity.empty() && file.identity == identity) return file.values;
    // Clears the old values and reason first, so a read that fails leaves an empty map rather than
    // stale settings.
    file = ReadFile{identity, {}, {}};
    std::string bytes;
    const FileRead read = ReadRegularFile(path, bytes, kMaxManagerFileBytes);
    if (read == FileRead::kTooLarge) file.skipped = "larger than 4 MiB, not read";
    // The reader gets the entry's own reason text to fill in. Other read failures, such as a
    // missing file, leave it empty and so go unreported.
    if (read == FileRead::kRead) file.values = reader(bytes, &file.skipped);
    return file.values;
}

std::vector<std::pair<std::string, std::string>> SkippedManagerFiles() {
    std::vector<std::pair<std::string, std::string>> skipped;
    for (const auto& [path, file] : ReadFiles()) {
        // A file changed since it was passed over is left out, as the stored reason describes its
        // earlier content.
        if (!file.skipped.empty() && FileIdentity(path) == file.identity) skipped.emplace_back(path, file.skipped);
    }
    return skipped;
}

std::string Get(const FlatValues& values, const std::string& key) {
    const auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
}

// Not the opposite of IsTrue: an empty or unlisted text such as "FALSE" is neither, which lets a
// caller keep its own default.
bool IsFalse(const std::string& value) {
    return value == "false" || value == "False" || value == "no" || value == "0";
}

bool IsTrue(const std::string& value) {
    return value == "true" || value == "True" || value == "yes" || value == "1";
}

std::string FlatpakFolder(const std::string& app, const std::string& path) {
    return HomeFolder().empty() ? std::string() : HomeFolder() + "/.var/app/" + app + "/" + path;
}

std::string Parent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // "/a/b" gives "/a"; "/a" and a bare "a" both give "/", so the result is never empty.
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::vector<Installation> NativeAndFlatpak(const std::string& native, const std::string& app,
                                           const std::string& inApp) {
    return {{native, false}, {FlatpakFolder(app, inApp), true}};
}

void AddBelow(std::vector<std::string>& folders, const std::vector<Installation>& installations, const char* below) {
    for (const Installation& installation : installations) {
        // An empty folder marks an installation that cannot exist, such as a Flatpak without a
        // home folder; appending to it would yield a path at the file system's root.
        if (!installation.folder.empty()) folders.push_back(installation.folder + below);
    }
}

std::string DllOverrides(const EnvironmentPairs& overrides) {
    std::string text;
    // The pair d3d11 and n gives "d3d11=n;winemenubuilder.exe=d"; no pairs leave just the last
    // part.
    for (const auto& [dll, mode] : overrides) text += dll + "=" + mode + ";";
    return text + "winemenubuilder.exe=d";
}

bool IsProtonFolder(const std::string& folder) {
    return IsRegularFile(folder + "/proton");
}

std::string RecordedBy(const PrefixCandidate& candidate) {
    return candidate.launch ? candidate.launch->recorded : std::string();
}

std::string ManagerName(const PrefixCandidate& candidate) {
    return candidate.launch && candidate.launch->manager ? candidate.launch->manager->name : "";
}

void RequireRunner(const PrefixCandidate& candidate, const std::string& runner) {
    // An empty runner means the manager named none, which is no error here.
    if (runner.empty() || FindProgramFile(runner)) return;
    throw messages::RunnerGone(candidate.prefix, "runner", runner, RecordedBy(candidate), messages::kRunnerGoneRemedy);
}

std::string RequireOnPath(const std::string& name, const PrefixCandidate& candidate) {
    const std::optional<std::string> file = FindProgramFile(name);
    if (!file) {
        throw messages::CommandNeededFor(name, candidate.prefix, RecordedBy(candidate));
    }
    return *file;
}

bool GamePassesOn(const LaunchRequest& request, std::wstring* why) {
    return GamePassesLinkWordsOn(request.game.text, request.game.program, request.candidate.prefix, why);
}

void SetPassesOn(LaunchRecipe& recipe, bool passes, const std::wstring& why) {
    recipe.passesLinkWordsOn = passes;
    if (!passes) recipe.whyOnlySimpleTexts = ToUtf8(why);
}

}  // namespace platform
