// The DOS directory on an image, and orvane-disk, the built program, on
// real files.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "disk/dos_directory.h"
#include "files/image_file.h"
#include "polling.h"
#include "test_support.h"

namespace orvane {
namespace {

// Checks the DOS file system at two levels: by direct calls on a blank image in memory, and by
// running orvane-disk in a temporary directory and comparing its exit status, its text and the
// files it leaves. code_of supplies the bytes to store for both. The program tests go through
// tool, which starts the program, waits for its end and returns status and text together. A get
// needs the image an earlier boot made, so those tests stop at once if the boot fails.
std::vector<uint8_t> code_of(size_t size) {
    std::vector<uint8_t> code(size);
    // i * 13 alone repeats every 256 bytes; i >> 9 adds one more every 512, so adjoining 512-byte
    // blocks differ.
    for (size_t i = 0; i < size; ++i) code[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
    return code;
}

TEST(DosDirectory, FilesGoInChainsOfSectorsAndReadBackWhole) {
    DiskImage image = blank_image(ImageFormat::Mgt, false);
    std::string why;
    // The first file takes track 4 on; the second follows it; one large
    // enough to run from side 0 onto side 1.
    const std::vector<uint8_t> a = code_of(300), b = code_of(5000), c = code_of(76 * 10 * 510);
    ASSERT_TRUE(dos_add_code_file(image, "FIRST", 32777, a, why)) << why;
    ASSERT_TRUE(dos_add_code_file(image, "SECOND", 49152, b, why)) << why;
    // The 387600 bytes and the 9 of the header need 761 sectors; side 0 has 760 from track 4 on,
    // and the first two files hold 11 of them.
    ASSERT_TRUE(dos_add_code_file(image, "LONG", 65536, c, why)) << why;
    const std::vector<DosFile> files = dos_directory(image);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "FIRST");
    EXPECT_EQ(files[0].first_track, 4);
    EXPECT_EQ(files[0].first_sector, 1);
    EXPECT_EQ(files[1].first_sector, 2);
    EXPECT_EQ(files[1].sectors, 10);  // 9 + 5000 bytes, 510 a sector
    for (size_t i = 0; i < files.size(); ++i) {
        const std::vector<uint8_t>& body = i == 0 ? a : i == 1 ? b : c;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(dos_read_file(image, files[i], bytes, why)) << why;
        const DosHeader h = dos_header(bytes);
        EXPECT_EQ(h.type, TYPE_CODE);
        EXPECT_EQ(h.length, body.size());
        EXPECT_EQ(h.start, i == 0 ? 32777u : i == 1 ? 49152u : 65536u);
        // Comparing up to bytes.end() also proves that the padding is cut off: SECOND fills 10
        // sectors of 510 bytes, 5100, of which 5009 are the file.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + FILE_HEADER_SIZE, bytes.end()), body) << files[i].name;
    }
    // The long one ends on side 1 (track numbers with bit 7).
    int track = files[2].first_track, sector = files[2].first_sector, last_track = track;
    // Bytes 510 and 511 of a sector name the next track and sector. Bit 7 of the track is the
    // side: 0x84 means track 4 of side 1.
    for (int n = 0; n < files[2].sectors; ++n) {
        const uint8_t* s = sector_data(image, track & 0x7F, track >> 7, sector);
        ASSERT_NE(s, nullptr);
        last_track = track;
        track = s[510];
        sector = s[511];
    }
    EXPECT_EQ(track, 0);
    EXPECT_EQ(sector, 0);
    EXPECT_TRUE(last_track & 0x80);
    // No room for a file as large as the disk.
    EXPECT_FALSE(dos_add_code_file(image, "HUGE", 16384, code_of(500000), why));
    // 500009 bytes need 981 sectors, and the 772 in use leave at most 828 of the disk's 1600.
    EXPECT_EQ(why, "the disk is full");
}

TEST(DosDirectory, BrokenChainIsReportedNotFollowed) {
    DiskImage image = blank_image(ImageFormat::Mgt, false);
    std::string why;
    ASSERT_TRUE(dos_add_code_file(image, "X", 32768, code_of(2000), why));
    // The file's 2009 bytes take four sectors, so its first one has a link to follow. Only the
    // track byte changes; the sector byte stays 2, as the message shows.
    sector_data(image, 4, 0, 1)[510] = 99;  // no track 99
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(dos_read_file(image, dos_directory(image)[0], bytes, why));
    EXPECT_EQ(why, "its chain of sectors leads off the disk (track 99, sector 2)");
}

// The program with its output.
struct ToolRun {
    // -1 also stands for a program that did not start, overran the deadline or died by a signal.
    int status;
    std::string out;
};

// Splits args at white space, with no quoting, so a name with a space cannot be passed. File names
// are relative to dir, the program's working directory.
ToolRun tool(const test::TempDir& dir, const std::string& args) {
    std::vector<std::string> words;
    std::istringstream in(args);
    for (std::string w; in >> w;) words.push_back(w);
    test::Child program;
    test::ChildSetup setup;
    setup.directory = dir.path;
    if (!program.start(std::string(ORVANE_BINARY_DIR) + "/orvane-disk", words, setup)) return {-1, program.why_not()};
    const test::Exit e = program.wait_exit(test::DEADLINE);
    // Each command writes to one of the two.
    return {e.ended && !e.signal ? e.code : -1, program.out() + program.err()};
}

struct ToolCase {
    const char* name;
    const char* args;
    int status;
    const char* output;
};

class DiskTool : public ::testing::TestWithParam<ToolCase> {};

// Each case runs in a directory with boot.mgt (made by `boot` from
// code.bin, which has the signature) and nosig.bin (which has not).
TEST_P(DiskTool, AnswersItsCommands) {
    const ToolCase& c = GetParam();
    test::TempDir dir;
    std::vector<uint8_t> code = code_of(600);
    // Lower case must be accepted too; the get test below stores "BOOT" in capitals. Behind the
    // 9-byte header, byte 247 lands at offset 256 of the first sector, which is 8100h when the
    // sector loads at 8000h.
    for (int i = 0; i < 4; ++i) code[247 + static_cast<size_t>(i)] = static_cast<uint8_t>("boot"[i]);
    test::write_file(dir.file("code.bin"), std::string(code.begin(), code.end()));
    test::write_file(dir.file("nosig.bin"), std::string(600, 'x'));
    ASSERT_EQ(tool(dir, "boot boot.mgt code.bin").status, 0);
    const ToolRun r = tool(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.output);
}

// Status 0 is success, 1 a request refused and 2 a usage error. Every case gets a new directory,
// so files written by one are not seen by another.
INSTANTIATE_TEST_SUITE_P(
    Commands, DiskTool,
    ::testing::Values(
        ToolCase{"List", "list boot.mgt", 0,
                 "NAME        TYPE        SIZE    START\nCODE        CODE         600    32777\n"},
        ToolCase{"GetACodeFile", "get boot.mgt CODE got.bin", 0, "got.bin: 600 bytes; samfile: CALL 32777 after F1\n"},
        ToolCase{"GetAMissingFile", "get boot.mgt NONE got.bin", 1, "orvane-disk: boot.mgt: no file NONE\n"},
        ToolCase{"BootWithoutTheSignature", "boot other.mgt nosig.bin", 1,
                 "orvane-disk: nosig.bin: no \"BOOT\" at 8100h (byte 247 of the code): the ROM would not start it\n"},
        ToolCase{"NewDoesNotReplaceAFile", "new boot.mgt", 1, "orvane-disk: boot.mgt: is there already; not replaced\n"},
        ToolCase{"ListOfNoImage", "list code.bin", 1,
                 "orvane-disk: code.bin: is 600 bytes: not an MGT image (819200 bytes) nor a SAD image\n"},
        ToolCase{"Usage", "frob", 2,
                 "usage: orvane-disk list IMAGE\n       orvane-disk get IMAGE NAME FILE\n"
                 "       orvane-disk new IMAGE\n       orvane-disk boot IMAGE CODE.bin\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiskToolFiles, GetWritesTheBytesAndASamfileThatPutsThemAtTheirStart) {
    test::TempDir dir;
    std::vector<uint8_t> code = code_of(600);
    for (int i = 0; i < 4; ++i) code[247 + static_cast<size_t>(i)] = static_cast<uint8_t>("BOOT"[i]);
    test::write_file(dir.file("code.bin"), std::string(code.begin(), code.end()));
    ASSERT_EQ(tool(dir, "boot boot.mgt.gz code.bin").status, 0);
    ASSERT_EQ(tool(dir, "get boot.mgt.gz CODE got.bin").status, 0);
    const std::string body(code.begin(), code.end());
    EXPECT_EQ(test::read_file(dir.file("got.bin")), body);
    // F1 loads at 32768; the code starts at 32777.
    EXPECT_EQ(test::read_file(dir.file("samfile")), std::string(9, '\0') + body);
    DiskImage image;
    std::string why;
    ASSERT_TRUE(read_image_file(dir.file("boot.mgt.gz"), image, why)) << why;
    EXPECT_TRUE(image.gzip);
    // The boot sector is where the ROM reads it: track 4, sector 1, its
    // header first, "BOOT" at 8100h.
    const uint8_t* first = sector_data(image, 4, 0, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first) + 256, 4), "BOOT");
    EXPECT_EQ(first[0], TYPE_CODE);
}

TEST(DiskToolFiles, NewMakesABlankDiskOfTheFormatItsNameSays) {
    test::TempDir dir;
    ASSERT_EQ(tool(dir, "new blank.sad.gz").status, 0);
    DiskImage image;
    std::string why;
    ASSERT_TRUE(read_image_file(dir.file("blank.sad.gz"), image, why)) << why;
    EXPECT_EQ(image.format, ImageFormat::Sad);
    EXPECT_TRUE(image.gzip);
    // data holds the sectors only, without the SAD header, so a blank SAD disk is as many zero
    // bytes as an MGT one.
    EXPECT_EQ(image.data, std::vector<uint8_t>(MGT_SIZE, 0));
    EXPECT_EQ(tool(dir, "list blank.sad.gz").out, "NAME        TYPE        SIZE    START\n");
}

}  // namespace
}  // namespace orvane
