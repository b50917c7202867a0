// Disk image files: the formats read, the files refused (each with a
// one-line message naming the file and the reason, the drive left empty),
// write protection from the file's permissions, and writes that leave the
// file whole whenever the writer is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "child_process.h"
#include "controller_support.h"
#include "disk/drives.h"
#include "disk/gzip.h"
#include "files/disk_files.h"
#include "files/image_file.h"
#include "test_support.h"

namespace orvane {
namespace {

// Drives the path from a file on the host to a disk in a drive and back, with real files in a
// temporary directory. Bad files go through disk_insert_file in a child process, which reports by
// a result number and its text, so the parent's own drives stay untouched. Good images make a
// round trip through write_image_file and read_image_file. The last tests cover permissions, a
// symbolic link and a writer killed at work.
std::string as_string(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The 18 signature bytes and four single bytes make 22 in all. The sector size is given in units
// of 64 bytes: 8 means 512.
std::string sad_header(int sides, int tracks, int sectors, int size64) {
    std::string h(SAD_SIGNATURE, 18);
    for (int b : {sides, tracks, sectors, size64}) h += static_cast<char>(b);
    return h;
}

std::string mgt_bytes() { return as_string(serialize_image(test::patterned_mgt())); }

// The front half keeps a valid gzip header but loses the end of the stream, so the reader must
// tell a short stream from a corrupt one.
std::string mgt_gzip_half() {
    const std::string packed = as_string(gzip(serialize_image(test::patterned_mgt())));
    return packed.substr(0, packed.size() / 2);
}

// What the file holds and what reading it must say.
enum class Kind { Bytes, Missing, Directory, Unreadable, Fifo };

struct BadFile {
    const char* name;
    Kind kind;
    std::string bytes;
    const char* reason;
};

class BadImageFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadImageFiles, GiveAOneLineMessageAndLeaveTheDriveEmpty) {
    const BadFile& c = GetParam();
    test::TempDir dir;
    const std::string path = dir.file("disk.img");
    if (c.kind == Kind::Bytes || c.kind == Kind::Unreadable) test::write_file(path, c.bytes);
    // Comes after the write, since mode 0000 would stop anyone but root from opening the file.
    if (c.kind == Kind::Unreadable) chmod(path.c_str(), 0000);
    if (c.kind == Kind::Directory) mkdir(path.c_str(), 0755);
    // No process writes to the pipe, so an ordinary open for reading would block; the reader has
    // to refuse it without waiting.
    if (c.kind == Kind::Fifo) mkfifo(path.c_str(), 0644);
    test::open_to_everyone(dir.path);
    const test::ChildRun r = test::run_in_child(
        [&] {
            const bool ok = disk_insert_file(1, path);
            // 1 is a bad file accepted, 2 a file refused with an image still in the drive, 0 the
            // right outcome.
            return ok ? 1 : (drives[1].image ? 2 : 0);
        },
        c.kind == Kind::Unreadable, 30);
    // Root can read a file of mode 0000, so the unreadable case means something only in a child
    // without those rights.
    if (!r.dropped) GTEST_SKIP() << "cannot give up root's rights to read every file";
    EXPECT_EQ(r.result, 0) << r.output;
    EXPECT_EQ(r.output, "orvane: disk 2: " + path + ": " + c.reason + "\n");
}

// The cases of three sides and of 11 sectors carry data of full length, so only the geometry can
// be at fault. SadCutShort has a good geometry, 2 * 9 * 512 + 22 = 9238 bytes, but holds only 22 +
// 100. The corrupt gzip literal states its length, 27, because the zero byte inside would
// otherwise end the string.
INSTANTIATE_TEST_SUITE_P(
    Files, BadImageFiles,
    ::testing::Values(
        BadFile{"Missing", Kind::Missing, "", "No such file or directory"},
        BadFile{"Directory", Kind::Directory, "", "is a directory"},
        BadFile{"Unreadable", Kind::Unreadable, std::string(819200, 'x'), "Permission denied"},
        BadFile{"NamedPipe", Kind::Fifo, "", "is not a regular file"},
        BadFile{"Empty", Kind::Bytes, "", "is empty"},
        BadFile{"OneByteShortOfAnMgt", Kind::Bytes, std::string(819199, '\0'),
                "is 819199 bytes: not an MGT image (819200 bytes) nor a SAD image"},
        BadFile{"SadOfThreeSides", Kind::Bytes, sad_header(3, 80, 10, 8) + std::string(3 * 80 * 10 * 512, '\0'),
                "has a SAD header of impossible geometry (3 sides, 80 tracks, 10 sectors of 512 bytes)"},
        BadFile{"SadOfSectorSizeZero", Kind::Bytes, sad_header(2, 80, 10, 0),
                "has a SAD header of impossible geometry (2 sides, 80 tracks, 10 sectors of 0 bytes)"},
        BadFile{"SadOfMoreSectorsThanATrackHolds", Kind::Bytes, sad_header(1, 1, 11, 8) + std::string(11 * 512, '\0'),
                "has a SAD header of impossible geometry (1 sides, 1 tracks, 11 sectors of 512 bytes)"},
        BadFile{"SadCutShort", Kind::Bytes, sad_header(1, 2, 9, 8) + std::string(100, '\0'),
                "is 122 bytes where its SAD header says 9238"},
        BadFile{"CorruptGzip", Kind::Bytes, std::string("\x1F\x8B\x08\x00garbage-garbage-garbage", 27),
                "is a corrupt gzip stream"},
        BadFile{"GzipCutShort", Kind::Bytes, mgt_gzip_half(), "is a gzip stream cut short"},
        BadFile{"GzipOfAWrongSize", Kind::Bytes, as_string(gzip(std::vector<uint8_t>(1000, 7))),
                "unpacks to a file that is 1000 bytes: not an MGT image (819200 bytes) nor a SAD image"}),
    [](const auto& info) { return std::string(info.param.name); });

struct GoodFile {
    const char* name;
    ImageFormat format;
    bool gzip;
    // sector_size is in bytes here, not in the SAD header's units of 64.
    int sides, tracks, sectors, sector_size;
};

class GoodImageFiles : public ::testing::TestWithParam<GoodFile> {};

// Each format is read with its geometry and written back byte for byte as
// it was (a gzip one still a gzip stream).
TEST_P(GoodImageFiles, ReadAndWriteBackTheSameImage) {
    const GoodFile& c = GetParam();
    DiskImage image;
    image.format = c.format;
    image.gzip = c.gzip;
    image.sides = c.sides;
    image.tracks = c.tracks;
    image.sectors = c.sectors;
    image.sector_size = c.sector_size;
    image.data.resize(size_t(c.sides) * c.tracks * c.sectors * c.sector_size);
    // 512 leaves 6 on division by 253, so each 512-byte sector starts six values on from the one
    // before and a misplaced one is noticed.
    for (size_t i = 0; i < image.data.size(); ++i) image.data[i] = static_cast<uint8_t>(i % 253);
    test::TempDir dir;
    const std::string path = dir.file("disk");
    std::string why;
    ASSERT_TRUE(write_image_file(path, image, why)) << why;
    const std::string bytes = test::read_file(path);
    EXPECT_EQ(is_gzip(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), c.gzip);
    DiskImage back;
    ASSERT_TRUE(read_image_file(path, back, why)) << why;
    EXPECT_EQ(back.format, c.format);
    EXPECT_EQ(back.gzip, c.gzip);
    EXPECT_EQ(back.sides, c.sides);
    EXPECT_EQ(back.tracks, c.tracks);
    EXPECT_EQ(back.sectors, c.sectors);
    EXPECT_EQ(back.sector_size, c.sector_size);
    EXPECT_EQ(back.data, image.data);
    // The offsets the formats define: MGT interleaves the sides track by
    // track, SAD puts a whole side after the other.
    const int t = c.tracks - 1, s = c.sides - 1, n = c.sectors;
    // Tracks and sides count from 0 but sectors from 1, hence n - 1. For the last MGT sector this
    // gives ((79 * 2 + 1) * 10 + 9) * 512 = 818688.
    const size_t want = c.format == ImageFormat::Mgt ? ((size_t(t) * 2 + s) * 10 + n - 1) * 512
                                                     : ((size_t(s) * c.tracks + t) * c.sectors + n - 1) * c.sector_size;
    EXPECT_EQ(sector_data(back, t, s, n) - back.data.data(), static_cast<std::ptrdiff_t>(want));
}

// The tracks here hold 5120 bytes (10 sectors of 512 or 5 of 1024) or 4608 (18 of 256); the
// refused 11 sectors of 512 would need 5632.
INSTANTIATE_TEST_SUITE_P(Formats, GoodImageFiles,
                         ::testing::Values(GoodFile{"Mgt", ImageFormat::Mgt, false, 2, 80, 10, 512},
                                           GoodFile{"MgtGzip", ImageFormat::Mgt, true, 2, 80, 10, 512},
                                           GoodFile{"Sad", ImageFormat::Sad, false, 2, 80, 10, 512},
                                           GoodFile{"SadOneSideOf1024ByteSectors", ImageFormat::Sad, false, 1, 82, 5, 1024},
                                           GoodFile{"SadGzip", ImageFormat::Sad, true, 1, 40, 18, 256}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageFile, ReadOnlyFileIsAWriteProtectedDiskWithANotice) {
    test::TempDir dir;
    const std::string path = dir.file("ro.mgt");
    test::write_file(path, mgt_bytes());
    chmod(path.c_str(), 0444);
    test::open_to_everyone(dir.path);
    // Root may write to a file of mode 0444, so the child has to give up those rights. Its result
    // is 1 if the disk was refused and 2 if it went in without protection.
    const test::ChildRun r = test::run_unprivileged([&] {
        if (!disk_insert_file(0, path)) return 1;
        return drives[0].image->write_protected ? 0 : 2;
    });
    if (!r.dropped) GTEST_SKIP() << "cannot give up root's rights to write every file";
    EXPECT_EQ(r.result, 0) << r.output;
    EXPECT_EQ(r.output, "orvane: disk 1: " + path + " is read-only: the disk is write-protected\n");
}

TEST(ImageFile, WrittenImageKeepsTheFilesPermissionsAndReplacesNotTheLink) {
    test::TempDir dir;
    const std::string real = dir.file("real.mgt"), link = dir.file("link.mgt");
    test::write_file(real, mgt_bytes());
    chmod(real.c_str(), 0640);
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_TRUE(disk_insert_file(0, link));
    sector_data(*drives[0].image, 3, 1, 4)[0] = 0xAB;
    // The byte above was changed directly in the image, so the count of writes is raised by hand
    // to go with it before the eject.
    ++drives[0].image->writes;
    ASSERT_TRUE(disk_eject_file(0));
    struct stat st {};
    // lstat looks at the link itself; stat below follows it to the real file, whose mode must
    // survive the rewrite.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Track 3, side 1, sector 4 is sector 73 counted from 0, byte 37376 of the file.
    EXPECT_EQ(static_cast<uint8_t>(test::read_file(real)[((3 * 2 + 1) * 10 + 3) * 512]), 0xAB);
}

// A writer killed at random moments: the file is always the whole old
// image or the whole new one.
TEST(ImageFile, KillMinusNineAtAnyMomentLeavesAWholeImage) {
    test::TempDir dir;
    const std::string path = dir.file("disk.mgt.gz");
    DiskImage images[2] = {test::patterned_mgt(), test::patterned_mgt()};
    // Every byte differs from its complement, so a mix of old and new data matches neither image.
    for (uint8_t& b : images[1].data) b = static_cast<uint8_t>(~b);
    images[0].gzip = images[1].gzip = true;
    std::string why;
    // Needed before the first round: a writer killed before it finished one write would otherwise
    // leave no file to read.
    ASSERT_TRUE(write_image_file(path, images[0], why)) << why;
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 24; ++round) {
        test::Child writer;
        ASSERT_TRUE(writer.start_copy([&] {
            std::string w;
            // The loop ends only by the kill. Starting with images[1] makes the first write of
            // round 0 a change of contents.
            for (int i = 1;; ++i) write_image_file(path, images[i % 2], w);
            return 0;
        })) << writer.why_not();
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 200000));
        // SIGKILL cannot be caught, so the writer gets no chance to finish or tidy up; the pause
        // before it is random and under 0.2 seconds.
        writer.stop(SIGKILL);
        DiskImage got;
        ASSERT_TRUE(read_image_file(path, got, why)) << "after kill " << round << ": " << why;
        const int which = got.data == images[0].data ? 0 : got.data == images[1].data ? 1 : -1;
        ASSERT_NE(which, -1) << "after kill " << round;
    }
}

}  // namespace
}  // namespace orvane
