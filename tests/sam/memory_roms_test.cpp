/*
 * Each case builds a temporary directory holding two ROM files of chosen sizes, loads it into
 * freshly allocated pages and checks the status. A half counts only if its file supplies at least
 * 16384 bytes; otherwise the load must return 7. Successful loads are also checked in memory
 * through distinct fill bytes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "sam/memory.h"
#include "test_support.h"

namespace orvane {
namespace {

void write_file(const std::string& path, size_t size, uint8_t value) {
    std::ofstream out(path, std::ios::binary);
    std::string data(size, static_cast<char>(value));
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

struct RomCase {
    // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    long rom0;  // size in bytes; -1 absent, -2 a directory
    long rom1;
    int result;
};

class LoadRoms : public ::testing::TestWithParam<RomCase> {
protected:
    void SetUp() override { ASSERT_EQ(alloc_pages(RAM_PAGES), 0); }
    void TearDown() override { free_pages(); }
};

TEST_P(LoadRoms, Result) {
    const RomCase& c = GetParam();
    test::TempDir dir;
    // Size -1 matches neither branch and creates nothing, whereas 0 leaves an existing but empty
    // file.
    auto make = [&](const char* name, long size, uint8_t value) {
        if (size == -2) mkdir(dir.file(name).c_str(), 0700);
        else if (size >= 0) write_file(dir.file(name), static_cast<size_t>(size), value);
    };
    make("sam_rom0.rom", c.rom0, 0x11);
    make("sam_rom1.rom", c.rom1, 0x22);
    EXPECT_EQ(load_roms(dir.path.c_str()), c.result);
    if (c.result == 0) {
        // The last byte shows the page was filled to its end; 0x22 below shows the halves were not
        // swapped.
        EXPECT_EQ(page_table[PAGE_ROM0]->data[PAGE_SIZE - 1], 0x11);
        EXPECT_EQ(page_table[PAGE_ROM1]->data[0], 0x22);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadRoms,
    ::testing::Values(RomCase{"both", 16384, 16384, 0}, RomCase{"longer", 40000, 16385, 0},
                      RomCase{"none", -1, -1, 7}, RomCase{"rom1_missing", 16384, -1, 7},
                      RomCase{"rom0_short", 16383, 16384, 7}, RomCase{"rom0_empty", 0, 16384, 7},
                      RomCase{"rom1_directory", 16384, -2, 7}, RomCase{"rom0_directory", -2, 16384, 7},
                      RomCase{"rom1_short", 16384, 16383, 7}, RomCase{"rom1_empty", 16384, 0, 7},
                      RomCase{"much_longer", 1L << 20, 1L << 20, 0}),
    [](const ::testing::TestParamInfo<RomCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
