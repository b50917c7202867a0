// Start-up and exit of the real program, run as a separate process: the exit
// status, the banner and the error line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "child_process.h"
#include "test_support.h"
#include "window_session.h"
#include "x_server.h"

namespace orvane {
namespace {

using namespace test;

const std::string banner = " Orvane v0.00\n";
const std::string title =
    banner + " Problems and questions: the Orvane developers, through the project's issue tracker\n\n";

struct Outcome {
    test::Exit exit;
    std::string out;
    std::string err;
};

// Runs `program` (the emulator unless a test copies it) in a directory, on
// the test program's X server unless the environment says otherwise. The
// user's data directory is one of the test's own, so no ROM of the person
// running the tests is found.
Outcome run(const TempDir& dir, const std::vector<std::string>& args = {},
            const std::vector<std::string>& environment = {}, const std::string& program = emulator_program()) {
    Child child;
    ChildSetup setup;
    setup.directory = dir.path;
    // Silent unless a test says otherwise.
    setup.environment = {"ORVANE_SOUND=off", "ORVANE_ROM_DIR", "HOME=" + dir.file("home"),
                         "XDG_DATA_HOME=" + dir.file("data"), "NO_COLOR"};
    setup.environment.insert(setup.environment.end(), environment.begin(), environment.end());
    if (!child.start(program, args, setup)) return {test::Exit{}, child.why_not(), ""};
    const test::Exit exit = child.wait_exit(DEADLINE);
    return {exit, child.out(), child.err()};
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

struct DisplayCase {
    const char* name;
    std::string display;  // "" unsets DISPLAY
    std::string says;
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class NoDisplay : public ::testing::TestWithParam<DisplayCase> {};

// Standard output is the machine's own, to the letter; standard error says
// what is wrong and names DISPLAY.
TEST_P(NoDisplay, EndsWithTheVideoAdapterErrorAndALineAboutDisplay) {
    TempDir dir;
    const DisplayCase& c = GetParam();
    const Outcome r = run(dir, {}, {c.display.empty() ? "DISPLAY" : "DISPLAY=" + c.display});
    EXPECT_TRUE(r.exit.with_status(3)) << describe(r.exit);
    EXPECT_EQ(r.out, title + "Error no.3: Error initializing video adapter\n\n");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the variable DISPLAY"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
}

INSTANTIATE_TEST_SUITE_P(Variable, NoDisplay,
                         ::testing::Values(DisplayCase{"unset", "", "orvane: no X display: the variable DISPLAY is not set"},
                                           DisplayCase{"no_server_there", ":979",
                                                       "orvane: cannot open the X display \":979\""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RomCase {
    const char* name;
    long rom0;
    long rom1;
    std::vector<std::string> says;  // on stderr, with DIR for the directory
};

void PrintTo(const RomCase& c, std::ostream* os) { *os << c.name; }

class MissingRoms : public OnXServer, public ::testing::WithParamInterface<RomCase> {};

TEST_P(MissingRoms, EndWithDiskReadErrorAndNameTheFiles) {
    TempDir dir;
    if (GetParam().rom0 >= 0) write_rom(dir.file("sam_rom0.rom"), "", static_cast<size_t>(GetParam().rom0));
    if (GetParam().rom1 >= 0) write_rom(dir.file("sam_rom1.rom"), "", static_cast<size_t>(GetParam().rom1));
    const Outcome r = run(dir);
    EXPECT_TRUE(r.exit.with_status(7)) << describe(r.exit) << "\n" << r.out;
    EXPECT_EQ(r.out, title + "Error no.7: disk read error\n\n");
    for (std::string part : GetParam().says) {
        for (size_t at; (at = part.find("DIR")) != std::string::npos;) part.replace(at, 3, dir.path);
        EXPECT_NE(r.err.find(part), std::string::npos) << part << "\nnot in\n" << r.err;
    }
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Files, MissingRoms,
    ::testing::Values(RomCase{"none",
                              -1,
                              -1,
                              {"orvane: no ROM found; missing: DIR/sam_rom0.rom, DIR/sam_rom1.rom, "
                               "DIR/data/orvane/sam_rom0.rom, DIR/data/orvane/sam_rom1.rom, ",
                               "/share/orvane/sam_rom0.rom", "into DIR/data/orvane, or name their directory with --rom-dir"}},
                      RomCase{"rom1_missing", 16384, -1, {"missing: DIR/sam_rom1.rom, DIR/data/orvane/sam_rom0.rom"}},
                      RomCase{"rom0_short",
                              16383,
                              16384,
                              {"orvane: the ROM file DIR/sam_rom0.rom holds 16383 bytes; each half of the ROM needs "
                               "16384\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file the run needs that fails (a disk image, the printer file, the
// recording) costs the machine nothing: standard output is the machine's
// own to the letter, and standard error one line that names the file and
// the reason. The ROM prints a byte, then stops with DI; HALT.
const std::string printing_rom = {
    '\xF3',                  // 0000 di
    '\x3E', 'A',             // 0001 ld a,'A'
    '\xD3', '\xE8',          // 0003 out (232),a
    '\x3E', '\x01',          // 0005 ld a,1
    '\xD3', '\xE9',          // 0007 out (233),a
    '\xAF',                  // 0009 xor a
    '\xD3', '\xE9',          // 000A out (233),a: the strobe falls
    '\x76',                  // 000C halt
};

struct FileFaultCase {
    const char* name;
    std::vector<std::string> args;  // DIR for the run's directory
    std::string err;                // the whole of standard error
};

void PrintTo(const FileFaultCase& c, std::ostream* os) { *os << c.name; }

class FileFaults : public OnXServer, public ::testing::WithParamInterface<FileFaultCase> {};

TEST_P(FileFaults, NameTheFileOnStandardErrorAndLeaveStandardOutputAlone) {
    TempDir dir;
    ASSERT_TRUE(write_rom(dir.file("sam_rom0.rom"), printing_rom));
    ASSERT_TRUE(write_rom(dir.file("sam_rom1.rom"), ""));
    ASSERT_TRUE(write_file(dir.file("short.mgt"), std::string(1000, 'x')));
    auto in_dir = [&](std::string text) {
        for (size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir.path);
        return text;
    };
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args) args.push_back(in_dir(a));
    const Outcome r = run(dir, args);
    EXPECT_TRUE(r.exit.with_status(0)) << describe(r.exit) << "\n" << r.out << r.err;
    EXPECT_EQ(r.out, "CPU HALTed and stuck at PC=000Ch\n" + title);
    EXPECT_EQ(r.err, in_dir(GetParam().err));
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileFaults,
    ::testing::Values(
        FileFaultCase{"missing_disk", {"nosuch.mgt"}, "orvane: disk 1: nosuch.mgt: No such file or directory\n"},
        FileFaultCase{"disk_of_no_known_size",
                      {"--", "DIR/nosuch.sad", "short.mgt"},
                      "orvane: disk 1: DIR/nosuch.sad: No such file or directory\n"
                      "orvane: disk 2: short.mgt: is 1000 bytes: not an MGT image (819200 bytes) nor a SAD image\n"},
        FileFaultCase{"printer_in_a_missing_directory",
                      {"--printer", "DIR/none/printer.out"},
                      "orvane: printer: cannot open DIR/none/printer.out: No such file or directory; the printer "
                      "stays busy until it can (--printer names another file)\n"},
        FileFaultCase{"printer_that_is_a_directory",
                      {"--printer=DIR"},
                      "orvane: printer: cannot open DIR: Is a directory; the printer stays busy until it can "
                      "(--printer names another file)\n"},
        FileFaultCase{"recording_in_a_missing_directory",
                      {"--wav", "DIR/none/sound.wav"},
                      "orvane: cannot record sound to DIR/none/sound.wav: No such file or directory; the machine "
                      "runs on without recording\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The places the ROM is looked for, in the order they are tried. Each holds
// a ROM of its own: NOPs, then DI; HALT at an address of its own, so the
// HALT message tells which ROM ran.
enum Place { OPTION, VARIABLE, CURRENT, XDG_DATA, HOME_DATA, INSTALLED, PLACES };

struct SearchCase {
    const char* name;
    std::vector<Place> holding;
    Place used;
    bool xdg_set = true;       // false: XDG_DATA_HOME unset, HOME's default then
    bool name_option = false;  // --rom-dir and ORVANE_ROM_DIR named even when empty
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class RomSearchOrder : public OnXServer, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(RomSearchOrder, TakesTheFirstPlaceThatHoldsBothHalves) {
    const SearchCase& c = GetParam();
    TempDir dir;
    const std::string where[PLACES] = {dir.file("option"),     dir.file("variable"),
                                       dir.file("run"),        dir.file("data/orvane"),
                                       dir.file("home/.local/share/orvane"), dir.file("prefix/share/orvane")};
    for (const std::string& d : where) std::filesystem::create_directories(d);
    // The installed data directory is found beside the program's bin/.
    std::filesystem::create_directories(dir.file("prefix/bin"));
    const std::string program = dir.file("prefix/bin/orvane");
    std::error_code linked;
    std::filesystem::create_hard_link(emulator_program(), program, linked);
    if (linked) std::filesystem::copy_file(emulator_program(), program);
    for (Place p : c.holding) {
        ASSERT_TRUE(write_rom(where[p] + "/sam_rom0.rom", std::string(p, '\0') + "\xF3\x76"));
        ASSERT_TRUE(write_rom(where[p] + "/sam_rom1.rom", ""));
    }
    // Half a ROM is no ROM: the search goes past it.
    for (int p = 0; p < PLACES; ++p)
        if (std::find(c.holding.begin(), c.holding.end(), p) == c.holding.end() && p != c.used)
            write_rom(where[p] + "/sam_rom1.rom", "");
    std::vector<std::string> args, environment;
    if (c.name_option || std::find(c.holding.begin(), c.holding.end(), OPTION) != c.holding.end())
        args = {"--rom-dir", where[OPTION]};
    if (c.name_option || std::find(c.holding.begin(), c.holding.end(), VARIABLE) != c.holding.end())
        environment.push_back("ORVANE_ROM_DIR=" + where[VARIABLE]);
    environment.push_back("HOME=" + dir.file("home"));
    environment.push_back(c.xdg_set ? "XDG_DATA_HOME=" + dir.file("data") : "XDG_DATA_HOME");
    TempDir run_dir;
    std::filesystem::remove(run_dir.path);
    std::filesystem::create_directory_symlink(where[CURRENT], run_dir.path);
    const Outcome r = run(run_dir, args, environment, program);
    char expected[64];
    std::snprintf(expected, sizeof expected, "CPU HALTed and stuck at PC=%04Xh\n", static_cast<unsigned>(c.used + 1));
    EXPECT_TRUE(r.exit.with_status(0)) << describe(r.exit) << "\n" << r.out << r.err;
    EXPECT_EQ(r.out, expected + title) << r.err;
    if (c.name_option && c.used != OPTION) {
        EXPECT_NE(r.err.find("no ROM in " + where[OPTION] + "; using the one in "), std::string::npos) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, RomSearchOrder,
    ::testing::Values(
        SearchCase{"option_first", {OPTION, VARIABLE, CURRENT, XDG_DATA, INSTALLED}, OPTION},
        SearchCase{"variable_before_the_current_directory", {VARIABLE, CURRENT, XDG_DATA, INSTALLED}, VARIABLE},
        SearchCase{"current_directory_before_the_users_data", {CURRENT, XDG_DATA, HOME_DATA, INSTALLED}, CURRENT},
        SearchCase{"xdg_data_home_before_the_installed_data", {XDG_DATA, HOME_DATA, INSTALLED}, XDG_DATA},
        SearchCase{"home_share_without_xdg_data_home", {XDG_DATA, HOME_DATA, INSTALLED}, HOME_DATA, false},
        SearchCase{"installed_data_last", {INSTALLED}, INSTALLED},
        SearchCase{"an_empty_rom_dir_is_passed_with_a_notice", {CURRENT}, CURRENT, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Help and version go to standard output with status 0, and no banner: the
// machine never started. A bad command line is a message and the usage on
// standard error, status 2.
struct WordsCase {
    const char* name;
    std::vector<std::string> words;
    int status;
    std::string out_starts;
    std::string err_starts;
};

void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

class Words : public ::testing::TestWithParam<WordsCase> {};

TEST_P(Words, AnswerWithoutStartingTheMachine) {
    const WordsCase& c = GetParam();
    TempDir dir;
    const Outcome r = run(dir, c.words, {"DISPLAY"});
    EXPECT_TRUE(r.exit.with_status(c.status)) << describe(r.exit) << r.out << r.err;
    EXPECT_EQ(r.out.rfind(c.out_starts, 0), 0u) << r.out;
    EXPECT_EQ(r.err.rfind(c.err_starts, 0), 0u) << r.err;
    if (c.out_starts.empty()) {
        EXPECT_EQ(r.out, "");
    }
    if (c.err_starts.empty()) {
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(r.out.find("Orvane v0.00\n Problems"), std::string::npos) << "no banner: " << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Words,
    ::testing::Values(WordsCase{"help", {"--help"}, 0, "usage: orvane [OPTIONS] [DISK1 [DISK2]]\n", ""},
                      WordsCase{"short_help", {"-h"}, 0, "usage: orvane [OPTIONS] [DISK1 [DISK2]]\n", ""},
                      WordsCase{"version", {"--version"}, 0, "Orvane v0.00\n", ""},
                      WordsCase{"short_version", {"-V"}, 0, "Orvane v0.00\n", ""},
                      WordsCase{"unknown_option", {"--bogus"}, 2, "",
                                "orvane: unknown option --bogus\nusage: orvane [OPTIONS] [DISK1 [DISK2]]\n"},
                      WordsCase{"bad_scale", {"--scale", "9"}, 2, "",
                                "orvane: --scale takes a whole number from 1 to 6, not \"9\"\nusage: "},
                      WordsCase{"three_disks", {"a", "b", "c"}, 2, "",
                                "orvane: more disk images than drives\nusage: orvane [OPTIONS] [DISK1 [DISK2]]\n"}),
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
        EXPECT_EQ(r.out, "CPU HALTed and stuck at PC=0002h\n" + title) << r.out;
    }
}

}  // namespace
}  // namespace orvane
