// The controller by command type, on a disk whose bytes tell their place.
#include <gtest/gtest.h>

#include <string>

#include "controller_support.h"
#include "disk/track_layout.h"

namespace orvane {
namespace {

using test::disk_byte;

class Controller : public ::testing::Test {
protected:
    void SetUp() override {
        image = test::patterned_mgt();
        fdc_set_disk(d.fdc, &image, 0);
    }
    // Puts the head on a cylinder, the track register agreeing.
    void seek_to(int cylinder) {
        d.write(REG_DATA, static_cast<uint8_t>(cylinder));
        d.command(0x18);
        ASSERT_FALSE(d.run() & ST_BUSY);
        ASSERT_EQ(d.fdc.head, cylinder);
    }
    std::vector<uint8_t> sector_bytes(int c, int s, int n) {
        std::vector<uint8_t> v;
        for (int i = 0; i < 512; ++i) v.push_back(disk_byte(c, s, n, i));
        return v;
    }
    DiskImage image;
    test::Driver d;
};

// ---- type I ----

struct StepCase {
    const char* name;
    int head;           // where the head starts, the track register with it
    uint8_t track_reg;  // the track register then (when not the head's)
    uint8_t data;       // the data register (seek's target)
    uint8_t command;
    int head_after;
    int track_after;
    uint8_t flags;  // of ST_NOT_FOUND and ST_TRACK0
};

class StepCommands : public Controller, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepCommands, MoveTheHeadAndTheTrackRegister) {
    const StepCase& c = GetParam();
    d.fdc.head = c.head;
    d.write(REG_TRACK, c.track_reg);
    d.write(REG_DATA, c.data);
    const uint64_t start = d.now;
    d.command(c.command);
    const uint8_t s = d.run();
    EXPECT_FALSE(s & ST_BUSY);
    EXPECT_EQ(d.fdc.head, c.head_after);
    EXPECT_EQ(d.read(REG_TRACK), c.track_after);
    EXPECT_EQ(s & (ST_NOT_FOUND | ST_TRACK0), c.flags);
    // Each step takes the rate of r1 r0 (6, 12, 2, 3 ms).
    static const uint64_t rate[4] = {6, 12, 2, 3};
    const uint64_t steps = static_cast<uint64_t>(std::abs(c.head_after - c.head));
    EXPECT_GE(d.now - start, steps * rate[c.command & 3] * T_PER_MS);
}

INSTANTIATE_TEST_SUITE_P(
    TypeI, StepCommands,
    ::testing::Values(StepCase{"RestoreFromFive", 5, 5, 0, 0x00, 0, 0, ST_TRACK0},
                      StepCase{"RestoreAtTrackZero", 0, 7, 0, 0x03, 0, 0, ST_TRACK0},
                      StepCase{"SeekInWithVerify", 0, 0, 10, 0x15, 10, 10, 0},
                      StepCase{"SeekOutFast", 20, 20, 3, 0x12, 3, 3, 0},
                      // No cylinder 81 on an 80-track disk: the verify
                      // finds no ID.
                      StepCase{"SeekPastTheDiskVerifyFails", 0, 0, 81, 0x14, 81, 81, ST_NOT_FOUND},
                      // The track register disagrees with the head: the
                      // verify reads the head's own track number.
                      StepCase{"VerifyOfAWrongTrackRegisterFails", 2, 4, 6, 0x14, 4, 6, ST_NOT_FOUND},
                      StepCase{"StepInUpdating", 3, 3, 0, 0x50, 4, 4, 0},
                      StepCase{"StepInWithoutUpdate", 3, 3, 0, 0x40, 4, 3, 0},
                      StepCase{"StepOutUpdating", 3, 3, 0, 0x71, 2, 2, 0},
                      StepCase{"StepOutAtTrackZeroSetsTheRegisterToZero", 0, 9, 0, 0x70, 0, 0, ST_TRACK0},
                      // Step repeats the last direction: in after a step in.
                      StepCase{"StepGoesTheLastWay", 3, 3, 0, 0x30, 4, 4, 0},
                      // The head stops at the drive's last cylinder.
                      StepCase{"StepInAtTheLastCylinder", DRIVE_CYLINDERS - 1, 90, 0, 0x50, DRIVE_CYLINDERS - 1, 91, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controller, TypeOneStatusShowsTheIndexPulseOncePerTurnAndTheMotor) {
    d.command(0x08);  // restore, no spin-up
    d.run();
    // Two revolutions, polled: each pulse starts once a turn and lasts a
    // few milliseconds.
    int starts = 0;
    bool was = (d.status() & ST_INDEX) != 0, motor = true;
    const uint64_t end = d.now + 2 * REVOLUTION;
    while (d.now < end) {
        const uint8_t s = d.status();
        const bool index = s & ST_INDEX;
        starts += index && !was;
        was = index;
        motor &= (s & ST_MOTOR) != 0;
    }
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(motor);
    // Nine turns after the command the motor stops, and so do the pulses.
    d.now += 9 * REVOLUTION;
    EXPECT_FALSE(d.status() & ST_MOTOR);
    bool any = false;
    for (int i = 0; i < 20000; ++i) any |= (d.status() & ST_INDEX) != 0;
    EXPECT_FALSE(any);
}

TEST_F(Controller, SpinUpWaitsSixTurnsAndSetsItsBit) {
    const uint64_t start = d.now;
    d.command(0x00);  // restore with spin-up
    const uint8_t s = d.run();
    EXPECT_TRUE(s & ST_SPUN_UP);
    EXPECT_GE(d.now - start, 5 * REVOLUTION);
    EXPECT_LT(d.now - start, 7 * REVOLUTION);
}

// ---- type II ----

struct SectorCase {
    const char* name;
    int cylinder;  // where the head is
    uint8_t track_reg;
    uint8_t sector;
    int side;
    uint8_t command;
    bool protect;
    uint8_t flags;  // error bits at the end
    int sectors;    // whole sectors moved
};

class SectorCommands : public Controller, public ::testing::WithParamInterface<SectorCase> {};

TEST_P(SectorCommands, MoveTheSectorsTheRegistersName) {
    const SectorCase& c = GetParam();
    seek_to(c.cylinder);
    image.write_protected = c.protect;
    d.write(REG_TRACK, c.track_reg);
    d.write(REG_SECTOR, c.sector);
    d.side = c.side;
    const DiskImage before = image;
    const bool writing = c.command & 0x20;
    std::vector<uint8_t> got, give;
    for (int n = 0; n < c.sectors; ++n)
        for (int i = 0; i < 512; ++i) give.push_back(static_cast<uint8_t>(~disk_byte(c.cylinder, c.side, c.sector + n, i)));
    d.command(c.command);
    const uint8_t s = writing ? d.run(nullptr, &give) : d.run(&got);
    EXPECT_FALSE(s & ST_BUSY);
    EXPECT_EQ(s & (ST_PROTECTED | ST_NOT_FOUND | ST_CRC | ST_LOST | ST_RECORD_TYPE), c.flags);
    if (writing) {
        std::vector<uint8_t> after;
        for (int n = 0; n < c.sectors; ++n) {
            const uint8_t* p = sector_data(image, c.cylinder, c.side, c.sector + n);
            after.insert(after.end(), p, p + 512);
        }
        EXPECT_EQ(after, give);
        if (c.sectors == 0) {
            EXPECT_EQ(image.data, before.data);
        }
        EXPECT_EQ(image.writes, uint64_t(c.sectors) * 512);
    } else {
        std::vector<uint8_t> want;
        for (int n = 0; n < c.sectors; ++n) {
            const auto v = sector_bytes(c.cylinder, c.side, c.sector + n);
            want.insert(want.end(), v.begin(), v.end());
        }
        EXPECT_EQ(got, want);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TypeII, SectorCommands,
    ::testing::Values(SectorCase{"ReadOne", 4, 4, 1, 0, 0x88, false, 0, 1},
                      SectorCase{"ReadOnSideOne", 5, 5, 3, 1, 0x88, false, 0, 1},
                      SectorCase{"ReadWithSettling", 7, 7, 10, 0, 0x8C, false, 0, 1},
                      SectorCase{"ReadOfASectorNotOnTheTrack", 4, 4, 11, 0, 0x88, false, ST_NOT_FOUND, 0},
                      SectorCase{"ReadOfSectorZero", 4, 4, 0, 0, 0x88, false, ST_NOT_FOUND, 0},
                      SectorCase{"ReadWithTheTrackRegisterWrong", 4, 5, 1, 0, 0x88, false, ST_NOT_FOUND, 0},
                      // Multiple sectors run on to the end of the track and
                      // stop there with record-not-found.
                      SectorCase{"ReadMultipleAcrossTheEndOfATrack", 9, 9, 8, 1, 0x98, false, ST_NOT_FOUND, 3},
                      SectorCase{"WriteOne", 6, 6, 2, 0, 0xA8, false, 0, 1},
                      SectorCase{"WriteOnSideOne", 79, 79, 10, 1, 0xA8, false, 0, 1},
                      SectorCase{"WriteMultipleToTheEndOfATrack", 1, 1, 9, 0, 0xB8, false, ST_NOT_FOUND, 2},
                      SectorCase{"WriteToAProtectedDisk", 6, 6, 2, 0, 0xA8, true, ST_PROTECTED, 0},
                      SectorCase{"WriteOfASectorNotOnTheTrack", 6, 6, 12, 0, 0xA8, false, ST_NOT_FOUND, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controller, ReadThatNobodyServesLosesDataAndStillEnds) {
    seek_to(3);
    d.write(REG_SECTOR, 4);
    d.command(0x88);
    const uint8_t s = d.run(nullptr, nullptr, false);
    EXPECT_FALSE(s & ST_BUSY);
    EXPECT_EQ(s & (ST_LOST | ST_NOT_FOUND), ST_LOST);
    // The data register holds the sector's last byte.
    EXPECT_EQ(d.read(REG_DATA), disk_byte(3, 0, 4, 511));
}

TEST_F(Controller, WriteThatNobodyFeedsEndsWithLostDataAndChangesNothing) {
    seek_to(3);
    d.write(REG_SECTOR, 4);
    const DiskImage before = image;
    d.command(0xA8);
    const uint8_t s = d.run(nullptr, nullptr, false);
    EXPECT_EQ(s & (ST_BUSY | ST_LOST), ST_LOST);
    EXPECT_EQ(image.data, before.data);
    EXPECT_EQ(image.writes, 0u);
}

TEST_F(Controller, ForceInterruptDuringAReadEndsItAtOnce) {
    seek_to(2);
    d.write(REG_SECTOR, 5);
    d.command(0x88);
    std::vector<uint8_t> got;
    uint8_t s = d.status();
    while (got.size() < 100) {
        if (s & ST_DRQ) got.push_back(d.read(REG_DATA));
        s = d.status();
    }
    d.command(0xD0);
    s = d.status();
    EXPECT_FALSE(s & (ST_BUSY | ST_DRQ));
    // No more bytes come, however long one waits.
    d.now += 2 * REVOLUTION;
    EXPECT_FALSE(d.status() & (ST_BUSY | ST_DRQ));
    const auto want = sector_bytes(2, 0, 5);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
    // With nothing running, a force interrupt gives the type I status: the
    // index pulse shows in bit 1 as the disk turns.
    d.command(0xD0);
    EXPECT_TRUE(d.fdc.type1_status);
    bool index = false;
    for (const uint64_t end = d.now + REVOLUTION; d.now < end;) index |= (d.status() & ST_INDEX) != 0;
    EXPECT_TRUE(index);
}

TEST_F(Controller, CommandsOtherThanForceInterruptAreIgnoredWhileBusy) {
    d.write(REG_DATA, 40);
    d.command(0x18);  // seek 40
    d.status();
    d.command(0x08);  // restore: ignored
    d.run();
    EXPECT_EQ(d.fdc.head, 40);
}

// ---- type III ----

TEST_F(Controller, ReadAddressGivesTheNextIdAndPutsItsTrackInTheSectorRegister) {
    seek_to(12);
    d.side = 1;
    d.command(0xC8);
    std::vector<uint8_t> got;
    const uint8_t s = d.run(&got);
    EXPECT_EQ(s & (ST_BUSY | ST_NOT_FOUND | ST_LOST), 0);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0], 12);
    EXPECT_EQ(got[1], 1);
    EXPECT_GE(got[2], 1);
    EXPECT_LE(got[2], 10);
    EXPECT_EQ(got[3], 2);  // 512 bytes
    const uint8_t id[8] = {0xA1, 0xA1, 0xA1, 0xFE, got[0], got[1], got[2], got[3]};
    EXPECT_EQ(got[4] << 8 | got[5], crc16(id, 8));
    EXPECT_EQ(d.read(REG_SECTOR), 12);
}

TEST_F(Controller, ReadTrackGivesTheWholeTrackFromIndexToIndex) {
    seek_to(30);
    d.command(0xE8);
    std::vector<uint8_t> got;
    const uint8_t s = d.run(&got);
    EXPECT_EQ(s & (ST_BUSY | ST_LOST), 0);
    EXPECT_EQ(got, recorded_track(image, 30, 0));
    // Sector 7's data lies in it where the layout puts it.
    const int at = track_layout(10, 512).sector_start(6) + DATA_START;
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + at, got.begin() + at + 512), sector_bytes(30, 0, 7));
}

// A track as a formatting program writes it, in the controller's own
// layout: F5 writes the A1 marks, F7 the CRC.
std::vector<uint8_t> format_stream(int cylinder, int side, uint8_t fill) {
    std::vector<uint8_t> t(GAP1_BYTES, 0x4E);
    auto put = [&](int n, uint8_t b) { t.insert(t.end(), static_cast<size_t>(n), b); };
    for (int n = 1; n <= 10; ++n) {
        put(12, 0x00);
        put(3, 0xF5);
        put(1, 0xFE);
        for (int b : {cylinder, side, n, 2}) put(1, static_cast<uint8_t>(b));
        put(1, 0xF7);
        put(22, 0x4E);
        put(12, 0x00);
        put(3, 0xF5);
        put(1, 0xFB);
        put(512, static_cast<uint8_t>(fill + n));
        put(1, 0xF7);
        put(40, 0x4E);
    }
    put(TRACK_BYTES - static_cast<int>(t.size()), 0x4E);
    return t;
}

TEST_F(Controller, WriteTrackFormatsTheTrackUnderTheHead) {
    seek_to(20);
    d.side = 1;
    const std::vector<uint8_t> stream = format_stream(20, 1, 0xE0);
    d.command(0xF8);
    const uint8_t s = d.run(nullptr, &stream);
    EXPECT_EQ(s & (ST_BUSY | ST_LOST | ST_PROTECTED), 0);
    for (int n = 1; n <= 10; ++n) {
        const uint8_t* p = sector_data(image, 20, 1, n);
        EXPECT_EQ(std::count(p, p + 512, static_cast<uint8_t>(0xE0 + n)), 512) << "sector " << n;
    }
    // The other side is untouched.
    EXPECT_EQ(sector_data(image, 20, 0, 1)[0], disk_byte(20, 0, 1, 0));
}

TEST_F(Controller, WriteTrackOnAProtectedDiskChangesNothing) {
    seek_to(20);
    image.write_protected = true;
    const DiskImage before = image;
    const std::vector<uint8_t> stream = format_stream(20, 0, 0xE0);
    d.command(0xF8);
    EXPECT_EQ(d.run(nullptr, &stream) & (ST_BUSY | ST_PROTECTED), ST_PROTECTED);
    EXPECT_EQ(image.data, before.data);
}

// ---- no disk ----

TEST_F(Controller, WithNoDiskReadsWaitWithoutEndAndTheRegistersHoldWhatWasWritten) {
    fdc_set_disk(d.fdc, nullptr, d.now);
    d.write(REG_TRACK, 0x27);
    d.write(REG_SECTOR, 0x05);
    d.write(REG_DATA, 0x99);
    EXPECT_EQ(d.read(REG_TRACK), 0x27);
    EXPECT_EQ(d.read(REG_SECTOR), 0x05);
    EXPECT_EQ(d.read(REG_DATA), 0x99);
    d.command(0x88);
    EXPECT_TRUE(d.run(nullptr, nullptr, true, 20 * REVOLUTION) & ST_BUSY);
    d.command(0xD0);
    EXPECT_FALSE(d.status() & ST_BUSY);
    // No index pulses either.
    bool any = false;
    for (int i = 0; i < 40000; ++i) any |= (d.status() & ST_INDEX) != 0;
    EXPECT_FALSE(any);
}

TEST_F(Controller, ADiskPutInWhileAReadWaitsIsRead) {
    fdc_set_disk(d.fdc, nullptr, d.now);
    d.command(0x88);  // track 0, sector 1
    EXPECT_TRUE(d.run(nullptr, nullptr, true, 10 * REVOLUTION) & ST_BUSY);
    fdc_set_disk(d.fdc, &image, d.now);
    std::vector<uint8_t> got;
    EXPECT_EQ(d.run(&got) & (ST_BUSY | ST_NOT_FOUND | ST_LOST), 0);
    EXPECT_EQ(got, sector_bytes(0, 0, 1));
}

}  // namespace
}  // namespace orvane
