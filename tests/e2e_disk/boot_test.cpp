// The disk drives' window side on the machine's own ROM: F2 puts a disk in
// through the file chooser and it boots, Shift+F2 takes it out, saving it
// first, and a quit while the chooser is open ends the program. BOOT from
// the command line's disk, and a disk that cannot be read, are run
// headless (tests/headless/rom_script_test).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot_disk.h"
#include "machine_screen.h"
#include "polling.h"
#include "test_support.h"
#include "window_session.h"

namespace orvane::test {
namespace {

// The chooser's grey face covers much of the window.
bool chooser_open(const Picture& p) {
    int grey = 0, all = 0;
    for (int y = 0; y < p.height; y += 8)
        for (int x = 0; x < p.width; x += 8, ++all) grey += looks_like(p.at(x, y), 56, 56, 56);
    return grey * 3 > all;
}

// Types into the chooser a key at a time, each once the chooser has shown
// the last one and gone still: on a loaded host (the end-to-end tests side
// by side with the sanitizer build's) keys typed while it was still redrawing
// were lost.
void type_into_chooser(WindowSession& m, const std::string& text) {
    for (char c : text) {
        const Picture before = m.grab();
        m.type(std::string(1, c));
        Picture seen;
        EXPECT_TRUE(m.wait_for([&](const Picture& p) {
            const bool still = p != before && p == seen;
            seen = p;
            return still;
        })) << "the chooser did not show '" << c << "'";
    }
}

class DiskBoot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!machine_rom_at_hand()) GTEST_SKIP() << "the machine's ROM is not at " << machine_rom_dir();
        if (!m.available) GTEST_SKIP() << m.why_not;
    }

    static std::string name(const std::string& step) {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + step;
    }

    // Starts the machine and goes on to BASIC.
    void start(const std::vector<std::string>& arguments) {
        ASSERT_TRUE(m.start({}, arguments)) << "the emulator's window appears\n" << m.why_not << report(m, name("start"));
        ASSERT_TRUE(m.wait_for(copyright_screen)) << report(m, name("copyright"));
        m.press("space");
        ASSERT_TRUE(m.wait_for([](const Picture& p) { return !copyright_lines(p); })) << report(m, name("basic"));
    }

    // Types BOOT at BASIC's prompt.
    void boot() {
        m.type("BOOT");
        ASSERT_TRUE(wait_for_text(m, "BOOT")) << report(m, name("typing"));
        m.press("Return");
    }

    WindowSession m{machine_rom_dir()};
};

TEST_F(DiskBoot, DiskChosenWithF2BootsAndShiftF2SavesAndEjectsIt) {
    const std::string image = m.dir.file("boot.mgt");
    std::string disk;
    const std::string pattern = make_disk(ORVANE_BOOT_DISK, image, disk);
    ASSERT_NO_FATAL_FAILURE(start({}));
    m.press("F2");
    ASSERT_TRUE(m.wait_for(chooser_open)) << report(m, name("chooser"));
    // The chooser opens in the directory the emulator was started from:
    // the file's name completes the path.
    type_into_chooser(m, "boot.mgt");
    m.type("\n");
    ASSERT_TRUE(m.wait_for([](const Picture& p) { return !chooser_open(p); })) << report(m, name("chosen"));
    ASSERT_NO_FATAL_FAILURE(boot());
    std::string printed;
    EXPECT_TRUE(wait_for_file(m.printer_file(), printed,
                              [](const std::string& bytes) { return bytes.size() >= SECTOR + 2; }))
        << report(m, name("printed"));
    EXPECT_EQ(printed, pattern + std::string(2, '\0'));
    ASSERT_TRUE(wait_for_text(m, "0 OK, 0:1")) << report(m, name("ok"));
    // Shift+F2: the disk is saved (by the eject, or by the second's pause
    // if that came first) and the drive is empty.
    m.press_with("Shift_L", "F2");
    std::string saved;
    EXPECT_TRUE(wait_for_file(image, saved, [&](const std::string& bytes) {
        return bytes.size() == disk.size() && bytes.substr(mgt_offset(6, 0, 2), SECTOR) == xored(pattern);
    })) << "the ejected disk is saved";
    m.type("BOOT 1\n");
    EXPECT_TRUE(wait_for_text(m, "55 Missing disk")) << report(m, name("ejected"));
}

TEST_F(DiskBoot, QuitWhileTheChooserIsOpenEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(start({}));
    m.press("F2");
    ASSERT_TRUE(m.wait_for(chooser_open)) << report(m, name("chooser"));
    m.terminate();
    EXPECT_EQ(m.wait_exit(), 0) << m.out() << m.err();
}

}  // namespace
}  // namespace orvane::test
