// The command line: every option and its environment variable (the option
// wins), bad values and unknown options with the usage, help and version,
// and the disk arguments.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "sam/command_line.h"
#include "test_support.h"

namespace orvane {
namespace {

// Turns plain word lists into the argv and envp arrays a main function would receive, hands them
// to parse_command_line and checks the CommandLine that comes back. Two tables drive most of the
// checks: a RunCase row must end as Parsed::run with settings that satisfy its predicate, and a
// BadCase row must end as Parsed::bad with an exact first line. The single tests at the end cover
// the help and version texts, hold the help against the documentation, and parse twice in a row to
// show that the first call leaves nothing behind.
CommandLine parse(const std::vector<std::string>& words, const std::vector<std::string>& environment = {}) {
    // Word 0 is the program's name, as in a real argv, so the words of a case start at index 1.
    std::vector<std::string> kept{"orvane"};
    kept.insert(kept.end(), words.begin(), words.end());
    std::vector<char*> argv;
    // The pointers are taken only once kept has its final size. Adding a string later could move
    // the others, and a short string holds its characters inside the object itself, so argv would
    // be left pointing at freed memory.
    for (std::string& w : kept) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The copy is needed because data() on a const string gives a const char*, while envp wants
    // char*.
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The closing null is in the vector but not in the count: for the words --scale 3, argv holds
    // four pointers and argc is 3. The arrays and their strings die when this returns, so the
    // result must not point into them.
    return parse_command_line(static_cast<int>(argv.size()) - 1, argv.data(), envp.data());
}

// One command line that must be accepted. A row gives the words, the variables as NAME=value
// strings, and a predicate over the resulting settings, so it checks just the fields it is about.
struct RunCase {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> environment;
    std::function<bool(const Settings&)> holds;
    const char* warning;  // a part of the one warning expected, or null for none
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a row
// would be shown as raw bytes, since neither the struct nor its std::function can be streamed.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class Runs : public ::testing::TestWithParam<RunCase> {};

TEST_P(Runs, SetWhatTheWordsAndVariablesSay) {
    const RunCase& c = GetParam();
    const CommandLine line = parse(c.words, c.environment);
    // Stops here on any other outcome, showing the parser's text, because the settings are worth
    // checking only for a line that is to run.
    ASSERT_EQ(line.outcome, Parsed::run) << line.text;
    EXPECT_TRUE(c.holds(line.settings));
    // Words alone count, whether disks or options. A row that sets a value through a variable and
    // has no words expects false.
    EXPECT_EQ(line.any_argument, !c.words.empty());
    // The count is asserted before warnings[0] is read, since indexing an empty vector is
    // undefined. Exactly one warning is allowed, so a second, unrelated one fails the row too.
    if (c.warning) {
        ASSERT_EQ(line.warnings.size(), 1u);
        EXPECT_NE(line.warnings[0].find(c.warning), std::string::npos) << line.warnings[0];
    } else {
        // Reading warnings[0] is all right here: the streamed part is evaluated only when the
        // expectation fails, and then there is at least one warning.
        EXPECT_TRUE(line.warnings.empty()) << line.warnings[0];
    }
}

const Settings defaults;

// Many settings get a row for the variable alone and one where the option overrides it. A bad
// variable is not fatal: ORVANE_SCALE=7 leaves 2 and warns, while ORVANE_SCALE=x under --scale 3
// does not even warn. An empty variable counts as unset. The last argument names each test after
// its row, so row names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Runs,
    ::testing::Values(
        RunCase{"nothing_keeps_the_defaults", {}, {},
                [](const Settings& s) {
                    // Every default is spelled out, so changing one in Settings fails this row
                    // until it is changed here as well.
                    return s.rom_dir.empty() && s.scale == 2 && !s.fullscreen && !s.max_speed &&
                           s.printer == "printer.out" && s.wav.empty() && s.sound && s.disks.empty() &&
                           !s.headless && s.script.empty();
                },
                nullptr},
        RunCase{"one_disk", {"a.mgt"}, {}, [](const Settings& s) { return s.disks == std::vector<std::string>{"a.mgt"}; },
                nullptr},
        RunCase{"two_disks_around_options",
                {"a.mgt", "--scale", "3", "b.sad.gz"},
                {},
                [](const Settings& s) {
                    // The disks keep their order although an option and its value stand between
                    // them: a.mgt stays first, and the 3 is taken as the scale, not as a disk.
                    return s.disks == std::vector<std::string>{"a.mgt", "b.sad.gz"} && s.scale == 3;
                },
                nullptr},
        RunCase{"a_disk_named_like_an_option_after_the_end_of_options",
                {"--", "--scale"},
                {},
                [](const Settings& s) { return s.disks == std::vector<std::string>{"--scale"} && s.scale == 2; },
                nullptr},
        RunCase{"rom_dir", {"--rom-dir", "/roms"}, {}, [](const Settings& s) { return s.rom_dir == "/roms"; }, nullptr},
        RunCase{"rom_dir_with_equals", {"--rom-dir=/r"}, {}, [](const Settings& s) { return s.rom_dir == "/r"; },
                nullptr},
        RunCase{"rom_dir_variable", {}, {"ORVANE_ROM_DIR=/env"}, [](const Settings& s) { return s.rom_dir == "/env"; },
                nullptr},
        RunCase{"rom_dir_option_wins",
                {"--rom-dir", "/opt"},
                {"ORVANE_ROM_DIR=/env"},
                [](const Settings& s) { return s.rom_dir == "/opt"; },
                nullptr},
        RunCase{"scale_one", {"--scale=1"}, {}, [](const Settings& s) { return s.scale == 1; }, nullptr},
        RunCase{"scale_six", {"--scale", "6"}, {}, [](const Settings& s) { return s.scale == 6; }, nullptr},
        RunCase{"scale_variable", {}, {"ORVANE_SCALE=4"}, [](const Settings& s) { return s.scale == 4; }, nullptr},
        RunCase{"scale_option_wins", {"--scale", "5"}, {"ORVANE_SCALE=1"}, [](const Settings& s) { return s.scale == 5; },
                nullptr},
        RunCase{"bad_scale_variable_warns_and_keeps_the_default",
                {},
                {"ORVANE_SCALE=7"},
                [](const Settings& s) { return s.scale == 2; },
                "ORVANE_SCALE=\"7\" is not a whole number from 1 to 6; using 2"},
        RunCase{"bad_scale_variable_under_a_good_option_is_not_used", {"--scale", "3"}, {"ORVANE_SCALE=x"},
                [](const Settings& s) { return s.scale == 3; }, nullptr},
        RunCase{"fullscreen", {"--fullscreen"}, {}, [](const Settings& s) { return s.fullscreen; }, nullptr},
        RunCase{"fullscreen_variable", {}, {"ORVANE_FULLSCREEN=1"}, [](const Settings& s) { return s.fullscreen; },
                nullptr},
        RunCase{"fullscreen_variable_other_than_one", {}, {"ORVANE_FULLSCREEN=yes"},
                [](const Settings& s) { return !s.fullscreen; }, nullptr},
        RunCase{"speed_max", {"--speed", "max"}, {}, [](const Settings& s) { return s.max_speed; }, nullptr},
        RunCase{"speed_real_option_wins", {"--speed=real"}, {"ORVANE_SPEED=max"},
                [](const Settings& s) { return !s.max_speed; }, nullptr},
        RunCase{"speed_variable", {}, {"ORVANE_SPEED=max"}, [](const Settings& s) { return s.max_speed; }, nullptr},
        RunCase{"bad_speed_variable_warns", {}, {"ORVANE_SPEED=fast"}, [](const Settings& s) { return !s.max_speed; },
                "ORVANE_SPEED=\"fast\""},
        RunCase{"printer", {"--printer", "out.txt"}, {}, [](const Settings& s) { return s.printer == "out.txt"; },
                nullptr},
        RunCase{"printer_option_wins", {"--printer=a"}, {"ORVANE_PRINTER=b"},
                [](const Settings& s) { return s.printer == "a"; }, nullptr},
        RunCase{"printer_variable", {}, {"ORVANE_PRINTER=b"}, [](const Settings& s) { return s.printer == "b"; },
                nullptr},
        RunCase{"empty_variables_are_unset", {}, {"ORVANE_PRINTER=", "ORVANE_SCALE=", "ORVANE_ROM_DIR="},
                [](const Settings& s) { return s.printer == "printer.out" && s.scale == 2 && s.rom_dir.empty(); },
                nullptr},
        RunCase{"wav", {"--wav", "r.wav"}, {}, [](const Settings& s) { return s.wav == "r.wav"; }, nullptr},
        RunCase{"wav_variable", {}, {"ORVANE_WAV=e.wav"}, [](const Settings& s) { return s.wav == "e.wav"; }, nullptr},
        RunCase{"wav_option_wins", {"--wav", "o.wav"}, {"ORVANE_WAV=e.wav"},
                [](const Settings& s) { return s.wav == "o.wav"; }, nullptr},
        RunCase{"no_sound", {"--no-sound"}, {}, [](const Settings& s) { return !s.sound; }, nullptr},
        RunCase{"sound_variable_off", {}, {"ORVANE_SOUND=off"}, [](const Settings& s) { return !s.sound; }, nullptr},
        RunCase{"sound_variable_other", {}, {"ORVANE_SOUND=on"}, [](const Settings& s) { return s.sound; }, nullptr},
        RunCase{"headless", {"--headless"}, {}, [](const Settings& s) { return s.headless && s.script.empty(); },
                nullptr},
        RunCase{"headless_with_a_script_and_a_disk",
                {"--headless", "--script", "s.txt", "a.mgt"},
                {},
                [](const Settings& s) {
                    // The value after --script is consumed as the script's name, so a.mgt is the
                    // only word left to become a disk.
                    return s.headless && s.script == "s.txt" && s.disks == std::vector<std::string>{"a.mgt"};
                },
                nullptr},
        RunCase{"script_from_standard_input_before_headless",
                {"a.mgt", "--script=-", "--headless"},
                {},
                [](const Settings& s) { return s.headless && s.script == "-" && s.disks.size() == 1; },
                nullptr},
        RunCase{"headless_disk_named_like_an_option", {"--headless", "--", "--odd.mgt"}, {},
                [](const Settings& s) { return s.headless && s.disks == std::vector<std::string>{"--odd.mgt"}; },
                nullptr},
        RunCase{"variables_of_similar_names_are_not_taken", {}, {"ORVANE_SCALEX=5", "XORVANE_SCALE=5"},
                [](const Settings& s) { return s.scale == 2; }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// One command line that must be refused. It has no environment field, so these rows run with no
// variables set.
struct BadCase {
    const char* name;
    std::vector<std::string> words;
    const char* message;  // the first line, after "orvane: "
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadLines : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadLines, SayWhatIsWrongWithTheUsage) {
    const CommandLine line = parse(GetParam().words);
    ASSERT_EQ(line.outcome, Parsed::bad);
    // If the text had no newline, find would give npos and substr the whole text, so a one-line
    // message is still compared in full.
    const std::string first = line.text.substr(0, line.text.find('\n'));
    EXPECT_EQ(first, std::string("orvane: ") + GetParam().message);
    // The leading newline in the pattern makes the usage start a line of its own, below the
    // message.
    EXPECT_NE(line.text.find("\nusage: orvane [OPTIONS] [DISK1 [DISK2]]\n"), std::string::npos) << line.text;
}

// Values are matched whole: "2x", "MAX" and "max " are refused, and the message quotes them as
// given, without trimming. An unknown option is named without its value, so --colour=red is
// reported as --colour. An empty value is an error on the command line, unlike an empty variable,
// which is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, BadLines,
    ::testing::Values(BadCase{"three_disks", {"a", "b", "c"}, "more disk images than drives"},
                      BadCase{"unknown_long_option", {"--colour"}, "unknown option --colour"},
                      BadCase{"unknown_long_option_with_a_value", {"--colour=red"}, "unknown option --colour"},
                      BadCase{"unknown_short_option", {"-x"}, "unknown option -x"},
                      BadCase{"value_for_an_option_without_one", {"--fullscreen=1"}, "--fullscreen takes no value"},
                      BadCase{"missing_value", {"--scale"}, "--scale needs a value"},
                      BadCase{"scale_zero", {"--scale", "0"}, "--scale takes a whole number from 1 to 6, not \"0\""},
                      BadCase{"scale_seven", {"--scale=7"}, "--scale takes a whole number from 1 to 6, not \"7\""},
                      BadCase{"scale_not_a_number", {"--scale", "2x"},
                              "--scale takes a whole number from 1 to 6, not \"2x\""},
                      BadCase{"speed_unknown", {"--speed", "fast"}, "--speed takes real or max, not \"fast\""},
                      BadCase{"speed_in_capitals", {"--speed=MAX"}, "--speed takes real or max, not \"MAX\""},
                      BadCase{"speed_with_a_space", {"--speed", "max "}, "--speed takes real or max, not \"max \""},
                      BadCase{"speed_empty", {"--speed="}, "--speed takes real or max, not \"\""},
                      BadCase{"empty_rom_dir", {"--rom-dir="}, "--rom-dir needs a directory"},
                      BadCase{"empty_printer", {"--printer", ""}, "--printer needs a file name"},
                      BadCase{"empty_wav", {"--wav="}, "--wav needs a file name"},
                      BadCase{"script_without_a_file", {"--headless", "--script"},
                              "--script needs a file (or - for standard input)"},
                      BadCase{"empty_script", {"--headless", "--script="},
                              "--script needs a file (or - for standard input)"},
                      BadCase{"script_without_headless", {"--script", "s.txt"}, "--script runs only with --headless"},
                      BadCase{"three_disks_headless", {"--headless", "a", "b", "c"}, "more disk images than drives"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpListsEveryOptionItsVariableAndEveryKey) {
    for (const char* word : {"-h", "--help"}) {
        // The help word sits between a disk and an unknown option. Getting help and not an error
        // shows that --bogus, coming after it, does not turn the result into a bad line.
        const CommandLine line = parse({"a.mgt", word, "--bogus"});
        ASSERT_EQ(line.outcome, Parsed::help) << word;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(line.text.rfind("usage: orvane [OPTIONS] [DISK1 [DISK2]]\n", 0), 0u) << line.text;
        // The blank after a key such as "F1 " matters: a bare F1 would also be found in F10, F11
        // or F12, and a missing entry would go unnoticed.
        for (const char* part : {"--rom-dir DIR", "ORVANE_ROM_DIR", "--scale N", "ORVANE_SCALE", "--fullscreen",
                                 "ORVANE_FULLSCREEN=1", "--speed real|max", "ORVANE_SPEED", "--printer FILE",
                                 "ORVANE_PRINTER", "--wav FILE", "ORVANE_WAV", "--no-sound", "ORVANE_SOUND=off",
                                 "-h, --help", "-V, --version", "F1 ", "F2, F3", "F4 ", "F5 ", "F6 ", "F7, Alt+Enter", "F10 ", "F11 ", "F12 ",
                                 "Pause ", "joystick"})
            EXPECT_NE(line.text.find(part), std::string::npos) << part << " missing from\n" << line.text;
    }
    // It fits a terminal of 80 columns, the last one left free.
    const std::string help = parse({"--help"}).text;
    // Each round measures one line without its newline, then continues just past it. The loop ends
    // when no newline is left, so text after the last one is not measured.
    for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
}

// The whole text is compared, newline included, so a change of version number has to be made here
// too.
TEST(CommandLine, VersionNamesTheProgram) {
    for (const char* word : {"-V", "--version"}) {
        const CommandLine line = parse({word});
        EXPECT_EQ(line.outcome, Parsed::version) << word;
        EXPECT_EQ(line.text, "Orvane v0.00\n");
    }
}

// The manual page and the README name every option and variable that
// --help lists (the page with its dashes escaped, as roff wants them).
TEST(CommandLine, ManualPageAndReadmeNameEveryOption) {
    // The help is kept in a named string because the regex iterators below point into it; a
    // temporary would be gone before the loop used it.
    const std::string help = parse({"--help"}).text;
    const std::string page = test::read_file(std::string(ORVANE_SOURCE_DIR) + "/doc/orvane.6");
    const std::string readme = test::read_file(std::string(ORVANE_SOURCE_DIR) + "/README.md");
    // An empty page or README stops the test here, before every name is reported as missing from
    // it.
    ASSERT_FALSE(page.empty());
    ASSERT_FALSE(readme.empty());
    // A set, because the help may mention a name several times and one check of each is enough.
    std::set<std::string> names;
    // Takes long options and variable names without their values: "ORVANE_SOUND=off" gives
    // ORVANE_SOUND and "--speed real|max" gives --speed. Short options such as -h do not match.
    const std::regex name("--[a-z][a-z-]*|ORVANE_[A-Z_]+");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), name); it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    // Guards against a pattern that finds too little: with an empty set the loop below would check
    // nothing and pass.
    ASSERT_TRUE(names.count("--rom-dir") && names.count("--no-sound") && names.count("ORVANE_SOUND")) << help;
    for (const std::string& n : names) {
        std::string in_roff;
        // Each dash gets a backslash and other characters are copied, so --rom-dir is looked up in
        // the page as \-\-rom\-dir. The README is searched for the plain name.
        for (char c : n) in_roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(page.find(in_roff), std::string::npos) << n << " is not in doc/orvane.6";
        EXPECT_NE(readme.find(n), std::string::npos) << n << " is not in README.md";
    }
}

// getopt keeps its place between calls; each parse starts afresh.
TEST(CommandLine, EachParseStartsAfresh) {
    // The failed parse comes first on purpose, as it may stop partway through its words. If that
    // place were kept, the next call could skip --scale or lose the disk.
    ASSERT_EQ(parse({"--bogus"}).outcome, Parsed::bad);
    const CommandLine line = parse({"--scale", "4", "d.mgt"});
    ASSERT_EQ(line.outcome, Parsed::run) << line.text;
    EXPECT_EQ(line.settings.scale, 4);
    EXPECT_EQ(line.settings.disks, std::vector<std::string>{"d.mgt"});
}

}  // namespace
}  // namespace orvane
