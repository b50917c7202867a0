// One VL1772 floppy disk controller (register-compatible with the WD1772)
// with its drive: the four registers, every command type, and the status
// bits as the controller's datasheet gives them.
//
// Time is the caller's: every access names "now" in T-states of the 6 MHz
// processor clock, and everything the controller does between two accesses
// (steps, the turning disk, bytes passing the head) is worked out when the
// next access comes. Nothing here blocks, so a program that waits for a disk
// that is not there waits as it would on the machine, and the host goes on.
#pragma once

#include <cstdint>
#include <vector>

#include "disk/disk_image.h"

namespace orvane {

constexpr uint64_t T_PER_MS = 6000;
// 300 rpm.
constexpr uint64_t REVOLUTION = 200 * T_PER_MS;
constexpr uint64_t BYTE_TIME = REVOLUTION / 6250;
constexpr uint64_t INDEX_PULSE_LENGTH = 4 * T_PER_MS;
constexpr uint64_t SETTLE_TIME = 30 * T_PER_MS;
constexpr uint64_t NEVER = UINT64_MAX;

// Registers by the low two bits of the port.
constexpr int REG_COMMAND = 0;  // status on read
constexpr int REG_TRACK = 1;
constexpr int REG_SECTOR = 2;
constexpr int REG_DATA = 3;

// Status bits.
constexpr uint8_t ST_BUSY = 0x01;
constexpr uint8_t ST_INDEX = 0x02;  // type I
constexpr uint8_t ST_DRQ = 0x02;    // types II and III
constexpr uint8_t ST_TRACK0 = 0x04;  // type I
constexpr uint8_t ST_LOST = 0x04;    // types II and III
constexpr uint8_t ST_CRC = 0x08;
constexpr uint8_t ST_NOT_FOUND = 0x10;
constexpr uint8_t ST_SPUN_UP = 0x20;     // type I
constexpr uint8_t ST_RECORD_TYPE = 0x20; // type II read
constexpr uint8_t ST_PROTECTED = 0x40;
constexpr uint8_t ST_MOTOR = 0x80;

enum class FdcPhase : uint8_t {
    Idle,
    SpinUp,
    Settle,
    Step,
    Verify,
    Search,
    ReadByte,
    SectorEnd,
    WriteDrq,
    WriteStart,
    WriteByte,
    ReadAddressByte,
    TrackIndex,
    ReadTrackByte,
    WriteTrackByte,
};

struct Vl1772 {
    uint8_t command = 0, track = 0, sector = 1, data = 0;
    bool busy = false;
    bool drq = false;
    bool type1_status = true;  // which meaning the status bits have
    uint8_t flags = 0;         // protect, record type, not found, CRC, lost
    int head = 0;              // the cylinder under the head
    int side = 0;              // the side line, from the last port used
    int direction = 1;         // +1 in (towards the centre), -1 out
    bool motor = false;
    bool spun_up = false;
    uint64_t idle_since = 0;
    FdcPhase phase = FdcPhase::Idle;
    uint64_t event = NEVER;
    int steps = 0;
    bool found = false;  // whether the search under way ends in a find
    int byte = 0;  // bytes of the current field or track done
    std::vector<uint8_t> track_bytes;
    DiskImage* disk = nullptr;
    uint64_t now = 0;
};

void fdc_reset(Vl1772& f);
uint8_t fdc_read(Vl1772& f, int reg, int side, uint64_t now);
void fdc_write(Vl1772& f, int reg, int side, uint8_t value, uint64_t now);
// A disk put in or taken out (null); a command under way carries on with
// what the drive now holds.
void fdc_set_disk(Vl1772& f, DiskImage* disk, uint64_t now);
// Works out everything up to `now` without an access.
void fdc_advance(Vl1772& f, uint64_t now);
uint8_t fdc_status(const Vl1772& f);

}  // namespace orvane
