#include "platform/RuntimeError.h"

#include <new>

namespace platform {

namespace {

// The standard description of one of our numbers.
std::wstring ErrorDescription(int number) {
    switch (number) {
        case kInvalidArgument: return L"Invalid procedure call or argument";
        case kOutOfMemory: return L"Out of memory";
        case kSubscriptOutOfRange: return L"Subscript out of range";
        case kInternalError: return L"Internal error";
        case kFileNotFound: return L"File not found";
        case kPermissionDenied: return L"Permission denied";
        default: return L"Application-defined or object-defined error";
    }
}

}  // namespace

RuntimeError StandardError(int number) {
    return RuntimeError{number, ErrorDescription(number)};
}

void RaiseError(int number) {
    throw StandardError(number);
}

RuntimeError CurrentError() {
    try {
        throw;
    } catch (const RuntimeError& error) {
        return error;
    } catch (const std::bad_alloc&) {
        return RuntimeError{kOutOfMemory, ErrorDescription(kOutOfMemory)};
    } catch (...) {
        // Not ours, and nothing a user could act on: still a report, never
        // an abort.
        return RuntimeError{kInternalError, ErrorDescription(kInternalError)};
    }
}

}  // namespace platform
