#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sam/command_line.h"

namespace orvane {
namespace {

struct LineCase {
    std::vector<std::string> words;  // after the program's name
    bool ok;
    std::vector<std::string> disks;
    bool headless = false;
    std::string script;
    const char* why = "";  // part of the message when not ok
};

class CommandLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLines, NameTheDisksAndTheFace) {
    const LineCase& c = GetParam();
    std::vector<char*> argv{const_cast<char*>("orvane")};
    for (const std::string& w : c.words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    CommandLine line;
    std::string why;
    EXPECT_EQ(parse_command_line(static_cast<int>(argv.size()) - 1, argv.data(), line, why), c.ok) << why;
    if (c.ok) {
        EXPECT_EQ(line.disks, c.disks);
        EXPECT_EQ(line.headless, c.headless);
        EXPECT_EQ(line.script, c.script);
        EXPECT_EQ(line.any_argument, !c.words.empty());
    } else {
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_NE(why.find("usage: orvane [--headless [--script FILE|-]] [DISK1 [DISK2]]"), std::string::npos) << why;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Words, CommandLines,
    ::testing::Values(LineCase{{}, true, {}}, LineCase{{"a.mgt"}, true, {"a.mgt"}},
                      LineCase{{"a.mgt", "b.sad.gz"}, true, {"a.mgt", "b.sad.gz"}},
                      LineCase{{"a", "b", "c"}, false, {}, false, "", "more disk images than drives"},
                      LineCase{{"--headless"}, true, {}, true},
                      LineCase{{"--headless", "--script", "s.txt", "a.mgt"}, true, {"a.mgt"}, true, "s.txt"},
                      LineCase{{"a.mgt", "--script=-", "--headless"}, true, {"a.mgt"}, true, "-"},
                      LineCase{{"--headless", "--", "--odd.mgt"}, true, {"--odd.mgt"}, true},
                      LineCase{{"--headless", "--script"}, false, {}, false, "", "--script needs a file"},
                      LineCase{{"--headless", "--script="}, false, {}, false, "", "--script needs a file"},
                      LineCase{{"--script", "s.txt"}, false, {}, false, "", "only with --headless"},
                      LineCase{{"--window"}, false, {}, false, "", "unknown option --window"},
                      LineCase{{"--headless", "a", "b", "c"}, false, {}, false, "", "more disk images"}));

}  // namespace
}  // namespace orvane
