// The POSIX port's starts, run inside the tests' process as the logic hands
// them over: a folder of the test's own, where the stand-in game records
// what it was given.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "posix/TestSupport.h"

namespace starttest {

using posixtest::ScopedEnv;
using posixtest::TempDir;

class PosixProcessStart : public testing::Test {
protected:
    TempDir dir_;
    std::string record_ = dir_ / "record";
    ScopedEnv recordVar_{"VO4_STANDIN_RECORD", record_};
};

}  // namespace starttest
