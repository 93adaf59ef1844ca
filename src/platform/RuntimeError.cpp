/*
 * Builds RuntimeError values from a number or a FailureReason, and turns a caught exception back
 * into one. Two switches supply the standard text and the fallback code, so a new ErrorNumber
 * needs a case in both or it reads as application-defined. Errors made from a number alone keep a
 * null code, which CodeOf fills in when asked.
 */
#include "platform/RuntimeError.h"

#include <new>
#include <utility>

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

// The code of a failure that has none of its own, by its number.
const char* NumberCode(int number) {
    switch (number) {
        case kInvalidArgument: return "invalid-argument";
        case kOutOfMemory: return "out-of-memory";
        case kSubscriptOutOfRange: return "subscript-out-of-range";
        case kInternalError: return "internal-error";
        case kFileNotFound: return "file-not-found";
        case kPermissionDenied: return "permission-denied";
        default: return "application-defined";
    }
}

}  // namespace

RuntimeError StandardError(int number) {
    return RuntimeError{number, ErrorDescription(number)};
}

void RaiseError(int number) {
    throw StandardError(number);
}

void RaiseError(const FailureReason& reason) {
    // The array decays to a pointer into the reason itself, so a reason that dies before the error
    // is read would leave the code dangling.
    throw RuntimeError{reason.number, ErrorDescription(reason.number), reason.code};
}

RuntimeError Failure(const FailureReason& reason, std::wstring description) {
    return RuntimeError{reason.number, std::move(description), reason.code};
}

std::wstring SubjectWhy(std::wstring_view subject, std::wstring_view why) {
    std::wstring text;
    // The 2 is for ": "; "wine" and "command not found" reserve 4 + 2 + 17 = 23.
    text.reserve(subject.size() + 2 + why.size());
    text.append(subject).append(L": ").append(why);
    return text;
}

const char* CodeOf(const RuntimeError& error) {
    return error.code != nullptr ? error.code : NumberCode(error.number);
}

RuntimeError CurrentError() {
    try {
        // Throws the current exception again so the handlers below can sort it by type; with none
        // in flight this would call std::terminate.
        throw;
    } catch (const RuntimeError& error) {
        // Returned whole, so a reason's own code survives.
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
