// Start-up and exit of the real program, run as a separate process: the exit
// status, the banner and the error line.
#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "test_support.h"
#include "window_session.h"
#include "x_server.h"

namespace orvane {
namespace {

using namespace test;

const std::string banner = " Orvane v0.00\n";

struct Outcome {
    test::Exit exit;
    std::string out;
};

// Runs the program in a directory, on the test program's X server unless
// the environment says otherwise.
Outcome run(const TempDir& dir, const std::vector<std::string>& args = {},
            const std::vector<std::string>& environment = {}) {
    Child program;
    ChildSetup setup;
    setup.directory = dir.path;
    // Silent unless a test says otherwise.
    setup.environment = {"ORVANE_SOUND=off"};
    setup.environment.insert(setup.environment.end(), environment.begin(), environment.end());
    if (!program.start(emulator_program(), args, setup)) return {test::Exit{}, program.why_not()};
    const test::Exit exit = program.wait_exit(DEADLINE);
    return {exit, program.out()};
}

// The runs that get as far as the graphics mode need an X server.
class OnXServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!session_x_server(&why)) GTEST_SKIP() << why;
    }
    std::string why;
};

class Exit : public ::testing::Test {
protected:
    std::string why;
};

TEST_F(Exit, WithoutDisplayTheVideoAdapterErrorEndsStartup) {
    TempDir dir;
    const Outcome r = run(dir, {}, {"DISPLAY"});
    EXPECT_TRUE(r.exit.with_status(3)) << describe(r.exit);
    EXPECT_EQ(r.out.find(banner), 0u) << r.out;
    EXPECT_NE(r.out.find(banner + " "), std::string::npos) << "contact line follows the title";
    EXPECT_NE(r.out.find("\n\nError no.3: Error initializing video adapter\n\n"), std::string::npos) << r.out;
}

struct RomCase {
    const char* name;
    long rom0;
    long rom1;
};

void PrintTo(const RomCase& c, std::ostream* os) { *os << c.name; }

class MissingRoms : public OnXServer, public ::testing::WithParamInterface<RomCase> {};

TEST_P(MissingRoms, EndWithDiskReadError) {
    TempDir dir;
    if (GetParam().rom0 >= 0) write_rom(dir.file("sam_rom0.rom"), "", static_cast<size_t>(GetParam().rom0));
    if (GetParam().rom1 >= 0) write_rom(dir.file("sam_rom1.rom"), "", static_cast<size_t>(GetParam().rom1));
    const Outcome r = run(dir);
    EXPECT_TRUE(r.exit.with_status(7)) << describe(r.exit) << "\n" << r.out;
    EXPECT_EQ(r.out.find(banner), 0u) << r.out;
    EXPECT_NE(r.out.find("Error no.7: disk read error\n\n"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Files, MissingRoms,
                         ::testing::Values(RomCase{"none", -1, -1}, RomCase{"rom1_missing", 16384, -1},
                                           RomCase{"rom0_short", 16383, 16384}),
                         [](const auto& info) { return std::string(info.param.name); });

// A ROM longer than 16 KB is accepted; its code (DI; HALT) stops the machine
// with the HALT message, and the run ends normally. With an argument the
// output is the same.
TEST_F(Exit, LongRomRunsUntilHaltWithInterruptsOff) {
    if (!session_x_server(&why)) GTEST_SKIP() << why;
    TempDir dir;
    write_rom(dir.file("sam_rom0.rom"), std::string("\xF3\x00\x76", 3), 20000);
    write_rom(dir.file("sam_rom1.rom"), "");
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"with-an-argument"}}) {
        const Outcome r = run(dir, args);
        EXPECT_TRUE(r.exit.with_status(0)) << describe(r.exit) << "\n" << r.out;
        EXPECT_EQ(r.out.rfind("CPU HALTed and stuck at PC=0002h\n" + banner, 0), 0u) << r.out;
        EXPECT_EQ(r.out.find("Error no."), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace orvane
