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
};

class CommandLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLines, NameTheDisksOfDrivesOneAndTwo) {
    const LineCase& c = GetParam();
    std::vector<char*> argv{const_cast<char*>("orvane")};
    for (const std::string& w : c.words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    CommandLine line;
    std::string why;
    EXPECT_EQ(parse_command_line(static_cast<int>(argv.size()) - 1, argv.data(), line, why), c.ok);
    if (c.ok) {
        EXPECT_EQ(line.disks, c.disks);
    } else {
        EXPECT_NE(why.find("usage: orvane [DISK1 [DISK2]]"), std::string::npos) << why;
    }
}

INSTANTIATE_TEST_SUITE_P(Words, CommandLines,
                         ::testing::Values(LineCase{{}, true, {}}, LineCase{{"a.mgt"}, true, {"a.mgt"}},
                                           LineCase{{"a.mgt", "b.sad.gz"}, true, {"a.mgt", "b.sad.gz"}},
                                           LineCase{{"a", "b", "c"}, false, {}}));

}  // namespace
}  // namespace orvane
