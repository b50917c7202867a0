// Tests of the built emulator on ROM code of their own, on an X server of
// the test's own that it may stop whenever it likes. The program goes
// first when the test ends, then its directory, then the server.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "test_support.h"
#include "window_session.h"
#include "x_server.h"

namespace orvane::test {

class EmulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_command("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(x.start()) << x.why_not();
    }
    // The emulator on ROM 0 starting with `rom0_code`, with extra
    // environment settings.
    ::testing::AssertionResult start(const std::string& rom0_code, const std::vector<std::string>& environment = {}) {
        if (start_emulator(program, dir, rom0_code, x.display(), environment)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << program.why_not();
    }

    XServer x;
    TempDir dir;
    Child program;
};

}  // namespace orvane::test
