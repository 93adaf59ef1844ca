// Failures as the logic sees them: a numbered run-time error with a
// description, thrown, and caught by one handler per procedure at most.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct RuntimeError {
    int number = 0;
    std::wstring description;
    // Which failure of that number it is, for a script to tell apart (the
    // number is what the player sees, and many share 5): a stable short code
    // such as "runner-missing" (a FailureReason's, which outlives it); null
    // for the number's own (CodeOf).
    const char* code = nullptr;
};

// One reason a start or a check fails for: its code and the number it is
// raised with. Constants only (each side's messages module holds them), so
// that nothing is built before main; the code is held in place rather than
// pointed to, so that no constant needs a relocation at start-up.
struct FailureReason {
    char code[24];
    int number;
};

// The numbers the launcher itself relies on.
enum ErrorNumber : int {
    kInvalidArgument = 5,
    kOutOfMemory = 7,
    kSubscriptOutOfRange = 9,
    kInternalError = 51,
    kFileNotFound = 53,
    kPermissionDenied = 70,
};

// The error of that number with its standard description.
RuntimeError StandardError(int number);

// Throws StandardError(number).
[[noreturn]] void RaiseError(int number);

// Throws the reason's number with its standard description, and its code.
[[noreturn]] void RaiseError(const FailureReason& reason);

// The reason's number and code with a description of its own.
RuntimeError Failure(const FailureReason& reason, std::wstring description);

// The one shape of a failure's description, as LLVM's MakeErrMsg forms
// one: what it is about, ": ", why ("wine: command not found").
std::wstring SubjectWhy(std::wstring_view subject, std::wstring_view why);

// The code a failure is known by: its own, else its number's
// ("file-not-found" for 53).
const char* CodeOf(const RuntimeError& error);

// For use inside a catch block: the exception in flight as a RuntimeError.
// std::bad_alloc becomes 7, any other exception 51; it never rethrows.
RuntimeError CurrentError();

}  // namespace platform
