// Tests of the program's own window: the host display set up on the test
// program's private X server.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/display.h"
#include "host/window_face.h"
#include "x_server.h"

namespace orvane::test {

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!session_x_server(&why)) GTEST_SKIP() << why;
        use_window_face();
        ASSERT_EQ(display_init(), 0);
    }
};

}  // namespace orvane::test
