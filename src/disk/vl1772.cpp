#include "disk/vl1772.h"

#include <algorithm>

#include "disk/track_layout.h"

namespace orvane {

namespace {

// Stepping rates of r1 r0 at the controller's 8 MHz clock.
constexpr uint64_t STEP_RATE[4] = {6 * T_PER_MS, 12 * T_PER_MS, 2 * T_PER_MS, 3 * T_PER_MS};
// Index pulses the motor runs on after a command, spins up over and a
// search waits for; the steps a seek takes at most.
enum : int { MOTOR_OFF_PULSES = 9, SPIN_UP_PULSES = 6, SEARCH_PULSES = 5, MAX_SEEK_STEPS = 255 };
// A write sector asks for its first byte two bytes after the ID and must
// have it by the end of gap 2; the data field's first byte follows the
// sync and the marks.
enum : int { WRITE_DRQ_AFTER_ID = 2, WRITE_GAP2 = 22, WRITE_DATA_AFTER_ID = DATA_START - ID_END };

bool is_type1(uint8_t c) { return !(c & 0x80); }
bool is_type2(uint8_t c) { return (c & 0xC0) == 0x80; }
bool is_force_interrupt(uint8_t c) { return (c & 0xF0) == 0xD0; }
bool is_read_address(uint8_t c) { return (c & 0xF0) == 0xC0; }
bool is_read_track(uint8_t c) { return (c & 0xF0) == 0xE0; }
bool is_write_track(uint8_t c) { return (c & 0xF0) == 0xF0; }
bool writes(uint8_t c) { return (is_type2(c) && (c & 0x20)) || is_write_track(c); }

bool spinning(const Vl1772& f) { return f.disk && f.motor; }

// The track under the head holds sectors.
bool formatted(const Vl1772& f) { return f.disk && f.head < f.disk->tracks && f.side < f.disk->sides; }

uint64_t next_index(const Vl1772& f, uint64_t t) { return f.disk ? (t / REVOLUTION + 1) * REVOLUTION : NEVER; }

uint64_t after_pulses(const Vl1772& f, uint64_t t, int pulses) {
    const uint64_t first = next_index(f, t);
    return first == NEVER ? NEVER : first + static_cast<uint64_t>(pulses - 1) * REVOLUTION;
}

// The next moment, from t on, at which byte position `pos` of the track
// begins to pass the head.
uint64_t at_position(uint64_t t, int pos) {
    const uint64_t want = static_cast<uint64_t>(pos) * BYTE_TIME;
    return t + (want + REVOLUTION - t % REVOLUTION) % REVOLUTION;
}

TrackLayout layout_of(const Vl1772& f) { return track_layout(f.disk->sectors, f.disk->sector_size); }

void schedule(Vl1772& f, FdcPhase phase, uint64_t t) {
    f.phase = phase;
    f.event = t;
}

void finish(Vl1772& f, uint64_t t) {
    f.busy = false;
    f.phase = FdcPhase::Idle;
    f.event = NEVER;
    f.idle_since = t;
}

void fail(Vl1772& f, uint8_t flag, uint64_t t) {
    f.flags |= flag;
    finish(f, t);
}

// ---- type I ----

void verify_or_finish(Vl1772& f, uint64_t t) {
    if (!(f.command & 0x04)) {
        finish(f, t);
        return;
    }
    // Any ID field with the track register's number; the controller has
    // no side compare. Not found within five index pulses: a seek error.
    uint64_t found = NEVER;
    if (formatted(f) && f.track == f.head) {
        const TrackLayout l = layout_of(f);
        for (int i = 0; i < l.sectors; ++i) found = std::min(found, at_position(t, l.sector_start(i) + ID_END));
    }
    const uint64_t deadline = after_pulses(f, t, SEARCH_PULSES);
    f.found = found < deadline;
    schedule(f, FdcPhase::Verify, std::min(found, deadline));
}

void move_head(Vl1772& f) { f.head = std::clamp(f.head + f.direction, 0, DRIVE_CYLINDERS - 1); }

// One decision of a type I command: step again or stop. Seek and restore
// loop through here; the step commands come once.
void type1_step(Vl1772& f, uint64_t t) {
    const uint8_t c = f.command;
    const uint64_t rate = STEP_RATE[c & 3];
    if (c < 0x20) {
        // Restore is a seek to 0 from 255, ended early by the track 0
        // sensor.
        const bool restore = c < 0x10;
        if (restore && f.head == 0) {
            f.track = 0;
            verify_or_finish(f, t);
            return;
        }
        if (!restore && f.track == f.data) {
            verify_or_finish(f, t);
            return;
        }
        if (f.steps >= MAX_SEEK_STEPS) {
            fail(f, ST_NOT_FOUND, t);
            return;
        }
        f.direction = restore || f.data < f.track ? -1 : 1;
    } else if (f.steps > 0) {
        verify_or_finish(f, t);
        return;
    }
    if (f.direction < 0 && f.head == 0) {
        f.track = 0;
        verify_or_finish(f, t);
        return;
    }
    // Seek and restore always count in the track register; the step
    // commands only with their update flag.
    if (c < 0x20 || (c & 0x10)) f.track = static_cast<uint8_t>(f.track + f.direction);
    move_head(f);
    ++f.steps;
    schedule(f, FdcPhase::Step, t + rate);
}

void start_type1(Vl1772& f, uint64_t t) {
    const uint8_t c = f.command;
    f.steps = 0;
    if (c < 0x10) {
        f.track = 0xFF;
        f.data = 0;
    } else if (c >= 0x40) {
        f.direction = c < 0x60 ? 1 : -1;
    }
    type1_step(f, t);
}

// ---- types II and III ----

void search_sector(Vl1772& f, uint64_t t) {
    const uint64_t deadline = after_pulses(f, t, SEARCH_PULSES);
    uint64_t found = NEVER;
    if (formatted(f) && f.track == f.head && f.sector >= 1 && f.sector <= f.disk->sectors)
        found = at_position(t, layout_of(f).sector_start(f.sector - 1) + ID_END);
    f.found = found < deadline;
    schedule(f, FdcPhase::Search, std::min(found, deadline));
}

void search_address(Vl1772& f, uint64_t t) {
    uint64_t found = NEVER;
    int which = 0;
    if (formatted(f)) {
        const TrackLayout l = layout_of(f);
        for (int i = 0; i < l.sectors; ++i) {
            const uint64_t at = at_position(t, l.sector_start(i) + ID_MARK_END);
            if (at < found) {
                found = at;
                which = i;
            }
        }
    }
    const uint64_t deadline = after_pulses(f, t, SEARCH_PULSES);
    f.found = found < deadline;
    if (!f.found) {
        schedule(f, FdcPhase::ReadAddressByte, deadline);
        return;
    }
    // The six bytes of the ID as they come: track, side, sector, size, CRC.
    const std::vector<uint8_t> track = recorded_track(*f.disk, f.head, f.side);
    const auto at = track.begin() + layout_of(f).sector_start(which) + ID_MARK_END;
    f.track_bytes.assign(at, at + 6);
    f.byte = 0;
    schedule(f, FdcPhase::ReadAddressByte, found + BYTE_TIME);
}

void begin_transfer(Vl1772& f, uint64_t t) {
    const uint8_t c = f.command;
    if (writes(c) && f.disk && f.disk->write_protected) {
        fail(f, ST_PROTECTED, t);
        return;
    }
    f.byte = 0;
    if (is_type2(c)) {
        search_sector(f, t);
    } else if (is_read_address(c)) {
        search_address(f, t);
    } else {
        // Read and write track run from one index pulse to the next; a
        // write asks for its first byte at once.
        if (is_write_track(c)) f.drq = true;
        f.track_bytes.clear();
        schedule(f, FdcPhase::TrackIndex, next_index(f, t));
    }
}

void after_spin_up(Vl1772& f, uint64_t t) {
    if (is_type1(f.command)) {
        start_type1(f, t);
    } else if (f.command & 0x04) {
        schedule(f, FdcPhase::Settle, t + SETTLE_TIME);
    } else {
        begin_transfer(f, t);
    }
}

void start_command(Vl1772& f, uint8_t c, uint64_t t) {
    f.command = c;
    f.busy = true;
    f.drq = false;
    f.type1_status = is_type1(c);
    f.flags = 0;
    const bool spin = !(c & 0x08) && !f.motor;
    f.motor = true;
    if (spin) {
        schedule(f, FdcPhase::SpinUp, after_pulses(f, t, SPIN_UP_PULSES));
        return;
    }
    after_spin_up(f, t);
}

// ---- events ----

void end_of_sector(Vl1772& f, uint64_t t) {
    if (f.command & 0x10) {
        // Multiple sectors go on with the next number until one is not on
        // the track.
        f.sector = static_cast<uint8_t>(f.sector + 1);
        search_sector(f, t);
    } else {
        finish(f, t);
    }
}

void data_byte_written(Vl1772& f, uint8_t* sector) {
    uint8_t value = f.data;
    if (f.byte > 0 && f.drq) {
        f.flags |= ST_LOST;
        value = 0;
    }
    sector[f.byte] = value;
    ++f.disk->writes;
}

void run_event(Vl1772& f) {
    const uint64_t t = f.event;
    switch (f.phase) {
        case FdcPhase::Idle:
            f.event = NEVER;
            break;
        case FdcPhase::SpinUp:
            f.spun_up = true;
            after_spin_up(f, t);
            break;
        case FdcPhase::Settle:
            begin_transfer(f, t);
            break;
        case FdcPhase::Step:
            type1_step(f, t);
            break;
        case FdcPhase::Verify:
            if (f.found)
                finish(f, t);
            else
                fail(f, ST_NOT_FOUND, t);
            break;
        case FdcPhase::Search:
            if (!f.found) {
                fail(f, ST_NOT_FOUND, t);
            } else if (f.command & 0x20) {
                schedule(f, FdcPhase::WriteDrq, t + WRITE_DRQ_AFTER_ID * BYTE_TIME);
            } else {
                f.byte = 0;
                schedule(f, FdcPhase::ReadByte, t + static_cast<uint64_t>(WRITE_DATA_AFTER_ID + 1) * BYTE_TIME);
            }
            break;
        case FdcPhase::ReadByte: {
            const uint8_t* sector = f.disk ? sector_data(*f.disk, f.head, f.side, f.sector) : nullptr;
            if (!sector) {
                search_sector(f, t);
                break;
            }
            if (f.drq) f.flags |= ST_LOST;
            f.data = sector[f.byte];
            f.drq = true;
            if (++f.byte < f.disk->sector_size)
                schedule(f, FdcPhase::ReadByte, t + BYTE_TIME);
            else
                schedule(f, FdcPhase::SectorEnd, t + 2 * BYTE_TIME);
            break;
        }
        case FdcPhase::SectorEnd:
            end_of_sector(f, t);
            break;
        case FdcPhase::WriteDrq:
            f.drq = true;
            schedule(f, FdcPhase::WriteStart, t + (WRITE_GAP2 - WRITE_DRQ_AFTER_ID) * BYTE_TIME);
            break;
        case FdcPhase::WriteStart:
            if (f.drq) {
                fail(f, ST_LOST, t);
                break;
            }
            f.byte = 0;
            schedule(f, FdcPhase::WriteByte, t + static_cast<uint64_t>(WRITE_DATA_AFTER_ID - WRITE_GAP2) * BYTE_TIME);
            break;
        case FdcPhase::WriteByte: {
            uint8_t* sector = f.disk ? sector_data(*f.disk, f.head, f.side, f.sector) : nullptr;
            if (!sector) {
                search_sector(f, t);
                break;
            }
            data_byte_written(f, sector);
            if (++f.byte < f.disk->sector_size) {
                f.drq = true;
                schedule(f, FdcPhase::WriteByte, t + BYTE_TIME);
            } else {
                // The CRC and one byte of gap.
                schedule(f, FdcPhase::SectorEnd, t + 3 * BYTE_TIME);
            }
            break;
        }
        case FdcPhase::ReadAddressByte:
            if (!f.found) {
                fail(f, ST_NOT_FOUND, t);
                break;
            }
            if (f.drq) f.flags |= ST_LOST;
            f.data = f.track_bytes[static_cast<size_t>(f.byte)];
            f.drq = true;
            if (++f.byte < 6) {
                schedule(f, FdcPhase::ReadAddressByte, t + BYTE_TIME);
            } else {
                // The ID's track number lands in the sector register.
                f.sector = f.track_bytes[0];
                finish(f, t);
            }
            break;
        case FdcPhase::TrackIndex:
            if (is_write_track(f.command) && f.drq) {
                fail(f, ST_LOST, t);
                break;
            }
            f.byte = 0;
            if (is_read_track(f.command)) {
                f.track_bytes = recorded_track(*f.disk, f.head, f.side);
                schedule(f, FdcPhase::ReadTrackByte, t + BYTE_TIME);
            } else {
                schedule(f, FdcPhase::WriteTrackByte, t);
            }
            break;
        case FdcPhase::ReadTrackByte:
            if (f.drq) f.flags |= ST_LOST;
            f.data = f.track_bytes[static_cast<size_t>(f.byte)];
            f.drq = true;
            if (++f.byte < TRACK_BYTES)
                schedule(f, FdcPhase::ReadTrackByte, t + BYTE_TIME);
            else
                finish(f, t);
            break;
        case FdcPhase::WriteTrackByte: {
            uint8_t value = f.data;
            if (f.byte > 0 && f.drq) {
                f.flags |= ST_LOST;
                value = 0;
            }
            f.track_bytes.push_back(value);
            if (++f.byte < TRACK_BYTES) {
                f.drq = true;
                schedule(f, FdcPhase::WriteTrackByte, t + BYTE_TIME);
            } else {
                if (f.disk) {
                    store_written_track(*f.disk, f.head, f.side, f.track_bytes);
                    ++f.disk->writes;
                }
                finish(f, t + BYTE_TIME);
            }
            break;
        }
    }
}

bool index_now(const Vl1772& f) { return spinning(f) && f.now % REVOLUTION < INDEX_PULSE_LENGTH; }

}  // namespace

void fdc_reset(Vl1772& f) {
    // The disk and the head's place belong to the drive, not the chip.
    DiskImage* disk = f.disk;
    const int head = f.head;
    const uint64_t now = f.now;
    f = Vl1772{};
    f.disk = disk;
    f.head = head;
    f.now = now;
}

void fdc_advance(Vl1772& f, uint64_t now) {
    if (now < f.now) now = f.now;
    while (f.busy && f.event <= now) run_event(f);
    f.now = now;
    // The motor stops nine index pulses after the last command.
    if (!f.busy && f.motor && after_pulses(f, f.idle_since, MOTOR_OFF_PULSES) <= now) {
        f.motor = false;
        f.spun_up = false;
    }
}

uint8_t fdc_status(const Vl1772& f) {
    uint8_t s = f.busy ? ST_BUSY : 0;
    if (f.motor) s |= ST_MOTOR;
    if (f.type1_status) {
        if (f.disk && f.disk->write_protected) s |= ST_PROTECTED;
        if (f.spun_up) s |= ST_SPUN_UP;
        s |= f.flags & (ST_NOT_FOUND | ST_CRC);
        if (f.head == 0) s |= ST_TRACK0;
        if (index_now(f)) s |= ST_INDEX;
    } else {
        s |= f.flags & (ST_PROTECTED | ST_RECORD_TYPE | ST_NOT_FOUND | ST_CRC | ST_LOST);
        if (f.drq) s |= ST_DRQ;
    }
    return s;
}

uint8_t fdc_read(Vl1772& f, int reg, int side, uint64_t now) {
    fdc_advance(f, now);
    f.side = side & 1;
    switch (reg & 3) {
        case REG_COMMAND:
            return fdc_status(f);
        case REG_TRACK:
            return f.track;
        case REG_SECTOR:
            return f.sector;
        default:
            f.drq = false;
            return f.data;
    }
}

void fdc_write(Vl1772& f, int reg, int side, uint8_t value, uint64_t now) {
    fdc_advance(f, now);
    f.side = side & 1;
    switch (reg & 3) {
        case REG_COMMAND:
            if (is_force_interrupt(value)) {
                if (f.busy) {
                    // A track being written keeps what reached the disk.
                    if (f.phase == FdcPhase::WriteTrackByte && f.disk)
                        store_written_track(*f.disk, f.head, f.side, f.track_bytes);
                    f.drq = false;
                    finish(f, f.now);
                } else {
                    f.type1_status = true;
                    f.flags = 0;
                    f.drq = false;
                }
            } else if (!f.busy) {
                start_command(f, value, f.now);
            }
            break;
        case REG_TRACK:
            f.track = value;
            break;
        case REG_SECTOR:
            f.sector = value;
            break;
        default:
            f.data = value;
            f.drq = false;
            break;
    }
}

void fdc_set_disk(Vl1772& f, DiskImage* disk, uint64_t now) {
    fdc_advance(f, now);
    f.disk = disk;
    if (!f.busy) {
        // The motor's nine turns count from the first pulse of this disk.
        f.idle_since = f.now;
        return;
    }
    // What was waiting on the old disk (its turning, its bytes) waits on
    // the new one, from now.
    const uint64_t t = f.now;
    switch (f.phase) {
        case FdcPhase::SpinUp:
            schedule(f, FdcPhase::SpinUp, after_pulses(f, t, SPIN_UP_PULSES));
            break;
        case FdcPhase::Verify:
            verify_or_finish(f, t);
            break;
        case FdcPhase::Search:
        case FdcPhase::ReadByte:
        case FdcPhase::SectorEnd:
        case FdcPhase::WriteDrq:
        case FdcPhase::WriteStart:
        case FdcPhase::WriteByte:
        case FdcPhase::ReadAddressByte:
        case FdcPhase::TrackIndex:
        case FdcPhase::ReadTrackByte:
        case FdcPhase::WriteTrackByte:
            f.drq = is_write_track(f.command);
            begin_transfer(f, t);
            break;
        default:
            break;
    }
}

}  // namespace orvane
