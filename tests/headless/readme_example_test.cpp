// The README's worked example, as it stands there: the script read out of
// the README, run on the machine's ROM with the project's boot disk. Its
// picture made once with `shot`, the script passes; with the picture
// changed it fails with the message the README shows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "headless_session.h"
#include "machine_screen.h"
#include "window_session.h"

namespace orvane::test {
namespace {

constexpr const char* MARKER = "<!-- worked example:";

// The indented block after the marker, unindented; empty when there is none.
std::string example_script() {
    std::istringstream readme(read_file(std::string(ORVANE_SOURCE_DIR) + "/README.md"));
    std::string line, script;
    bool found = false;
    while (std::getline(readme, line)) {
        if (!found) {
            found = line.rfind(MARKER, 0) == 0;
            continue;
        }
        if (line.rfind("    ", 0) == 0) script += line.substr(4) + "\n";
        else if (!script.empty()) break;
    }
    return script;
}

// The failure message the README quotes after the example, its line breaks
// read as blanks.
std::string example_message() {
    std::string readme = read_file(std::string(ORVANE_SOURCE_DIR) + "/README.md");
    const size_t at = readme.find("`orvane: boot.txt:");
    if (at == std::string::npos) return "";
    const size_t end = readme.find('`', at + 1);
    std::string message = readme.substr(at + 1, end - at - 1);
    for (char& c : message)
        if (c == '\n') c = ' ';
    return message;
}

TEST(ReadmeExample, BootsTheDiskAndComparesItsPicture) {
    if (!machine_rom_at_hand()) GTEST_SKIP() << "the machine's ROM is not at " << machine_rom_dir();
    const std::string script = example_script();
    const std::string last = "expect-shot booted.png\n";
    ASSERT_GE(script.size(), last.size()) << "no example in the README";
    ASSERT_EQ(script.substr(script.size() - last.size()), last) << script;
    HeadlessSession m{machine_rom_dir()};
    ASSERT_EQ(m.why_not, "");
    ASSERT_TRUE(write_file(m.dir.file("mydisk.mgt"), read_file(ORVANE_BOOT_DISK)));
    const std::vector<std::string> line = {"--headless", "--script", "boot.txt", "mydisk.mgt"};

    ASSERT_TRUE(write_file(m.dir.file("boot.txt"), script.substr(0, script.size() - last.size()) + "shot booted.png\n"));
    Exit e = m.run_with(line);
    ASSERT_TRUE(e.with_status(0)) << m.report(e);
    // The boot disk's code has run and gone back to BASIC.
    Picture booted = m.shot("booted.png");
    EXPECT_TRUE(has_line(booted, "0 OK, 0:1")) << describe(read_text(booted));

    ASSERT_TRUE(write_file(m.dir.file("boot.txt"), script));
    e = m.run_with(line);
    EXPECT_TRUE(e.with_status(0)) << m.report(e);

    for (int i = 0; i < 1234; ++i) booted.pixels[static_cast<size_t>(i)].g ^= 0x80;
    ASSERT_TRUE(booted.save_png(m.dir.file("booted.png")));
    e = m.run_with(line);
    EXPECT_TRUE(e.with_status(1)) << m.report(e);
    EXPECT_EQ(m.err, example_message() + "\n");
}

}  // namespace
}  // namespace orvane::test
