// Notices: one line on stderr each, "orvane: " and the text, the prefix
// coloured only on a terminal without NO_COLOR; the window shows the latest
// for about two seconds.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "files/notice.h"

namespace orvane {
namespace {

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

TEST(Notice, IsOneLineOnStandardError) {
    ::testing::internal::CaptureStderr();
    notice("disk 1: a.mgt inserted");
    problem("printer: cannot open x: No such file or directory");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "orvane: disk 1: a.mgt inserted\norvane: printer: cannot open x: No such file or directory\n");
}

TEST(Notice, ColouredPrefixOnlyWhenAsked) {
    EXPECT_EQ(notice_line("sound on", false, false), "orvane: sound on\n");
    EXPECT_EQ(notice_line("sound on", false, true), "\033[1;36morvane:\033[0m sound on\n");
    EXPECT_EQ(notice_line("no ROM", true, true), "\033[1;31morvane:\033[0m no ROM\n");
}

// A terminal of the test's own: colour there unless NO_COLOR is set to
// anything; never in a pipe.
TEST(Notice, ColourOnATerminalUnlessNoColor) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal here";
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    struct Case {
        const char* no_color;
        int fd;
        bool colour;
    } cases[] = {{nullptr, terminal, true}, {"", terminal, true}, {"1", terminal, false},
                 {"yes", terminal, false},  {nullptr, pipe_ends[1], false}};
    for (const Case& c : cases) {
        c.no_color ? setenv("NO_COLOR", c.no_color, 1) : unsetenv("NO_COLOR");
        EXPECT_EQ(colour_wanted(c.fd), c.colour) << (c.no_color ? c.no_color : "(unset)") << " fd " << c.fd;
    }
    unsetenv("NO_COLOR");
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    close(terminal);
    close(master);
}

TEST(Notice, TheWindowShowsTheLatestForAboutTwoSeconds) {
    ::testing::internal::CaptureStderr();
    notice("first");
    notice("paused (Pause resumes)");
    ::testing::internal::GetCapturedStderr();
    const double t = now();
    bool changed = false;
    EXPECT_EQ(notice_showing(t, changed), "paused (Pause resumes)");
    EXPECT_TRUE(changed);
    EXPECT_EQ(notice_showing(t + 1.0, changed), "paused (Pause resumes)");
    EXPECT_FALSE(changed);
    EXPECT_EQ(notice_showing(t + NOTICE_SECONDS + 0.1, changed), "");
    EXPECT_TRUE(changed);
    EXPECT_EQ(notice_showing(t + NOTICE_SECONDS + 0.2, changed), "");
    EXPECT_FALSE(changed);
    // The same text again is shown afresh.
    ::testing::internal::CaptureStderr();
    notice("paused (Pause resumes)");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(notice_showing(now(), changed), "paused (Pause resumes)");
    EXPECT_TRUE(changed);
}

}  // namespace
}  // namespace orvane
