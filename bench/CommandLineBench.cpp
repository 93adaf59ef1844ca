// Taking a link apart and building the game's command line, for a typical
// link and for one as long as a Windows command line may be.
#include <benchmark/benchmark.h>

#include <string>

#include "mdlLauncher.h"

namespace {

void Launch(benchmark::State& state, const std::wstring& link) {
    const std::wstring path = L"C:\\Program Files\\VO4\\vo4.exe";
    for (auto _ : state) {
        const mdlLauncher::ConnectRequest request = mdlLauncher::ParseLink(link);
        std::wstring line = mdlLauncher::BuildGameCommandLine(path, request.Host, request.Port, request.Password);
        benchmark::DoNotOptimize(line);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * link.size() * sizeof(wchar_t)));
}

void TypicalLink(benchmark::State& state) {
    Launch(state, L"vo4://secret@play.example.net:2302/1.24");
}

void LongLink(benchmark::State& state) {
    // 32,000 characters, with blanks and backslashes that need quoting.
    std::wstring password;
    while (password.size() < 16000) password += L"pass word\\\\ ";
    std::wstring host;
    while (host.size() < 15950) host += L"host name.";
    Launch(state, L"vo4://" + password + L"@" + host + L":2302/1.24");
}

}  // namespace

BENCHMARK(TypicalLink);
BENCHMARK(LongLink);
