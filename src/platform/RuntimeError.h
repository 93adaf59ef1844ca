// Failures as the logic sees them: a numbered run-time error with a
// description, thrown, and caught by one handler per procedure at most.
#pragma once

#include <string>

namespace platform {

struct RuntimeError {
    int number = 0;
    std::wstring description;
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

// For use inside a catch block: the exception in flight as a RuntimeError.
// std::bad_alloc becomes 7, any other exception 51; it never rethrows.
RuntimeError CurrentError();

}  // namespace platform
