// Start-up and exit of the real program, run as a separate process: the exit
// status, the banner and the error line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "test_support.h"

namespace {

struct Outcome {
    int status;
    std::string out;
};

Outcome run(const std::string& command) {
    Outcome r{-1, {}};
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

const std::string program = std::string(ORVANE_BINARY_DIR) + "/orvane";
const std::string banner = " Orvane v0.00\n";

bool have_xvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

// Runs the program under its own virtual X server in a directory.
Outcome run_in_window(const std::string& dir, const std::string& args = "") {
    return run("cd '" + dir + "' && ORVANE_SOUND=off timeout 60 xvfb-run -a '" + program + "' " + args +
               " 2>/dev/null");
}

void write_rom(const std::string& path, size_t size, std::string code = "") {
    code.resize(size, '\0');
    std::ofstream(path, std::ios::binary).write(code.data(), static_cast<std::streamsize>(code.size()));
}

TEST(Exit, WithoutDisplayTheVideoAdapterErrorEndsStartup) {
    orvane::test::TempDir dir;
    Outcome r = run("cd '" + dir.path + "' && env -u DISPLAY '" + program + "'");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out.find(banner), 0u) << r.out;
    EXPECT_NE(r.out.find(banner + " "), std::string::npos) << "contact line follows the title";
    EXPECT_NE(r.out.find("\n\nError no.3: Error initializing video adapter\n\n"), std::string::npos) << r.out;
}

struct RomCase {
    const char* name;
    long rom0;
    long rom1;
};

class MissingRoms : public ::testing::TestWithParam<RomCase> {};

TEST_P(MissingRoms, EndWithDiskReadError) {
    if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    orvane::test::TempDir dir;
    if (GetParam().rom0 >= 0) write_rom(dir.file("sam_rom0.rom"), static_cast<size_t>(GetParam().rom0));
    if (GetParam().rom1 >= 0) write_rom(dir.file("sam_rom1.rom"), static_cast<size_t>(GetParam().rom1));
    Outcome r = run_in_window(dir.path);
    EXPECT_EQ(r.status, 7) << r.out;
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
TEST(Exit, LongRomRunsUntilHaltWithInterruptsOff) {
    if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    orvane::test::TempDir dir;
    write_rom(dir.file("sam_rom0.rom"), 20000, std::string("\xF3\x00\x76", 3));
    write_rom(dir.file("sam_rom1.rom"), 16384);
    for (const char* args : {"", "with-an-argument"}) {
        Outcome r = run_in_window(dir.path, args);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.rfind("CPU HALTed and stuck at PC=0002h\n" + banner, 0), 0u) << r.out;
        EXPECT_EQ(r.out.find("Error no."), std::string::npos) << r.out;
    }
}

}  // namespace
