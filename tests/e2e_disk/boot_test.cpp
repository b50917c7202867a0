// The disk drives as a user meets them on the machine's own ROM: BOOT with
// the project's boot disk in drive 1 starts its code, which reads a sector
// of another track and side through the ports, prints it and writes a
// sector back; the written sector is in the image file after the quit.
// With the drive empty, BOOT gives up as on the machine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "rom_screen.h"
#include "window_session.h"

namespace orvane::e2e {
namespace {

constexpr size_t SECTOR = 512;

bool rom_at_hand() {
    struct stat st {};
    const std::string firmware = ORVANE_FIRMWARE_DIR;
    return stat((firmware + "/sam_rom0.rom").c_str(), &st) == 0 && stat((firmware + "/sam_rom1.rom").c_str(), &st) == 0;
}

size_t mgt_offset(int track, int side, int sector) { return ((size_t(track) * 2 + side) * 10 + sector - 1) * SECTOR; }

bool copyright_screen(const Picture& p) { return has_line(p, "MILES GORDON TECHNOLOGY plc"); }

class DiskBoot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rom_at_hand()) GTEST_SKIP() << "the machine's ROM is not at " << ORVANE_FIRMWARE_DIR;
        if (!m.available) GTEST_SKIP() << m.why_not;
    }

    static std::string name(const std::string& step) {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + step;
    }

    // Starts the machine and types BOOT at BASIC's prompt.
    void boot(const std::vector<std::string>& arguments) {
        ASSERT_TRUE(m.start({}, arguments)) << "the emulator's window appears\n" << m.why_not << report(m, name("start"));
        ASSERT_TRUE(m.wait_for(copyright_screen)) << report(m, name("copyright"));
        m.press("space");
        ASSERT_TRUE(m.wait_for([](const Picture& p) { return !copyright_screen(p); })) << report(m, name("basic"));
        type(m, "BOOT");
        ASSERT_TRUE(wait_for_text(m, "BOOT")) << report(m, name("typing"));
        m.press("Return");
    }

    WindowSession m;
};

TEST_F(DiskBoot, BootRunsTheDisksCodeWhichReadsAnotherTrackAndSidePrintsAndWrites) {
    const std::string image = m.dir.file("boot.mgt");
    std::string disk = m.file(ORVANE_BOOT_DISK);
    ASSERT_EQ(disk.size(), 819200u) << ORVANE_BOOT_DISK;
    // The sector the boot code reads: track 5, side 1, sector 3.
    std::string pattern(SECTOR, '\0');
    for (size_t i = 0; i < SECTOR; ++i) pattern[i] = static_cast<char>((i * 37 + 11) ^ (i >> 3));
    disk.replace(mgt_offset(5, 1, 3), SECTOR, pattern);
    std::ofstream(image, std::ios::binary) << disk;

    boot({image});
    // The sector's bytes, then the read's and the write's error bits.
    const std::string wanted = pattern + std::string(2, '\0');
    std::string printed;
    EXPECT_TRUE(m.wait_for([&](const Picture&) {
        printed = m.file(m.printer_file());
        return printed.size() >= wanted.size();
    })) << "printed " << printed.size() << " bytes\n" << report(m, name("printed"));
    EXPECT_EQ(printed, wanted);
    // The code made itself the DOS, whose hook says no error.
    EXPECT_TRUE(wait_for_text(m, "0 OK, 0:1")) << report(m, name("ok"));

    m.press("F10");
    ASSERT_EQ(m.wait_exit(), 0) << m.out() << m.err();
    const std::string after = m.file(image);
    ASSERT_EQ(after.size(), 819200u);
    std::string written = pattern;
    for (char& c : written) c = static_cast<char>(c ^ 0x5A);
    EXPECT_EQ(after.substr(mgt_offset(6, 0, 2), SECTOR), written);
    // Nothing else changed.
    std::string rest = after;
    rest.replace(mgt_offset(6, 0, 2), SECTOR, disk.substr(mgt_offset(6, 0, 2), SECTOR));
    EXPECT_TRUE(rest == disk);
}

TEST_F(DiskBoot, BootWithTheDriveEmptyReportsAMissingDisk) {
    boot({});
    EXPECT_TRUE(wait_for_text(m, "55 Missing disk")) << report(m, name("missing"));
}

}  // namespace
}  // namespace orvane::e2e
