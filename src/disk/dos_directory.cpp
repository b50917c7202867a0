/*
 * Lists, reads and adds files in the disk operating system's directory, working directly on the
 * image's sectors. An entry names the first sector of a file and the rest follow by the links at
 * the sectors' ends; dos_read_file walks that chain and dos_add_code_file builds one. Free space
 * has no record of its own: it is whatever the sector maps of the entries in use leave unclaimed.
 * Entries are reached without a null test, so the image must have passed dos_geometry before
 * dos_directory is called.
 */
#include "disk/dos_directory.h"

#include <algorithm>
#include <cstring>

namespace orvane {

namespace {

constexpr int MAP_OFFSET = 15;
constexpr int MAP_BYTES = 195;
constexpr int HEADER_COPY_OFFSET = 211;

// Sectors in the order files take them: track 4 on of side 0, then side 1
// (tracks numbered with bit 7 set), ten sectors a track.
void place_of(int linear, int& track, int& sector) {
    int t = linear / MGT_SECTORS + DIRECTORY_TRACKS;
    // Past track 79 the count goes on at track 0 of side 1, which has no directory to skip. Sector
    // 759 is track 79, sector 10; sector 760 is track 80h, sector 1.
    if (t >= MGT_TRACKS) t = (t - MGT_TRACKS) | 0x80;
    track = t;
    sector = linear % MGT_SECTORS + 1;
}

// 195 * 8 = 1560: the 1600 sectors of an 80-track disk less the 40 of the directory.
constexpr int DATA_SECTORS = MAP_BYTES * 8;

// Splits a track byte as stored on the disk: bit 7 is the side, the rest the cylinder. Null where
// the disk has no such sector, as a damaged link may ask for.
uint8_t* sector_at(DiskImage& image, int track, int sector) {
    return sector_data(image, track & 0x7F, (track & 0x80) ? 1 : 0, sector);
}
const uint8_t* sector_at(const DiskImage& image, int track, int sector) {
    return sector_data(image, track & 0x7F, (track & 0x80) ? 1 : 0, sector);
}

// Entry n: two to a sector, ten sectors a track, on side 0.
uint8_t* entry_at(DiskImage& image, int n) {
    // Entry 23 is on track 23 / 20 = 1, in sector 3 / 2 + 1 = 2, and takes the second half of it.
    return sector_data(image, n / 20, 0, (n % 20) / 2 + 1) + (n % 2) * ENTRY_SIZE;
}
const uint8_t* entry_at(const DiskImage& image, int n) {
    return sector_data(image, n / 20, 0, (n % 20) / 2 + 1) + (n % 2) * ENTRY_SIZE;
}

}  // namespace

bool dos_geometry(const DiskImage& image, std::string& why) {
    // More than 80 tracks are accepted, but place_of puts no file beyond track 79.
    if (image.sides == 2 && image.tracks >= MGT_TRACKS && image.sectors == MGT_SECTORS &&
        image.sector_size == MGT_SECTOR_SIZE)
        return true;
    why = "is not of the disk operating system's format (2 sides of 80 tracks, 10 sectors of 512 bytes)";
    return false;
}

std::vector<DosFile> dos_directory(const DiskImage& image) {
    std::vector<DosFile> files;
    for (int n = 0; n < DIRECTORY_ENTRIES; ++n) {
        const uint8_t* e = entry_at(image, n);
        // A free entry does not end the directory; later ones may be in use.
        if (e[0] == 0) continue;
        DosFile f;
        f.entry = n;
        f.type = e[0];
        f.name.assign(reinterpret_cast<const char*>(e + 1), 10);
        // For a name of nothing but spaces the search gives npos, and npos + 1 wraps to 0, which
        // erases the whole name.
        f.name.erase(f.name.find_last_not_of(' ') + 1);
        f.sectors = e[11] << 8 | e[12];
        f.first_track = e[13];
        f.first_sector = e[14];
        files.push_back(f);
    }
    return files;
}

const char* dos_type_name(uint8_t type) {
    switch (type) {
        case TYPE_BASIC: return "BASIC";
        case TYPE_NUMBERS: return "NUMBERS";
        case TYPE_STRINGS: return "STRINGS";
        case TYPE_CODE: return "CODE";
        case TYPE_SCREEN: return "SCREEN$";
        default: return "?";
    }
}

bool dos_read_file(const DiskImage& image, const DosFile& file, std::vector<uint8_t>& bytes, std::string& why) {
    bytes.clear();
    int track = file.first_track, sector = file.first_sector;
    // A chain longer than the disk has sectors loops.
    for (int n = 0; n < file.sectors; ++n) {
        const uint8_t* s = sector_at(image, track, sector);
        if (!s) {
            why = "its chain of sectors leads off the disk (track " + std::to_string(track) + ", sector " +
                  std::to_string(sector) + ")";
            return false;
        }
        bytes.insert(bytes.end(), s, s + SECTOR_PAYLOAD);
        track = s[SECTOR_PAYLOAD];
        sector = s[SECTOR_PAYLOAD + 1];
        // Track 0, sector 0 marks the end, as sectors count from 1. The entry's sector count ends
        // the walk if no such mark comes first.
        if (track == 0 && sector == 0) break;
    }
    if (bytes.size() < FILE_HEADER_SIZE) {
        why = "has no header";
        return false;
    }
    const DosHeader h = dos_header(bytes);
    // The subtraction cannot wrap, as the size was tested just above.
    if (h.length > bytes.size() - FILE_HEADER_SIZE) {
        why = "is shorter than its header says";
        return false;
    }
    // Drops the padding that fills the last sector.
    bytes.resize(FILE_HEADER_SIZE + h.length);
    return true;
}

DosHeader dos_header(const std::vector<uint8_t>& b) {
    DosHeader h;
    if (b.size() < FILE_HEADER_SIZE) return h;
    h.type = b[0];
    h.length = uint32_t(b[7]) * 16384 + (b[1] | b[2] << 8);
    // The mask takes off the 8000h form. Bytes 40h, 9Ch with page 1 give 16384 + 1C40h (7232) +
    // 16384 = 40000.
    h.start = uint32_t(b[8] & 0x1F) * 16384 + ((b[3] | b[4] << 8) & 0x3FFF) + 16384;
    return h;
}

// Every check is made before the first write, so a refusal leaves the image as it was. Names are
// not compared with those present: adding the same name again makes a second entry.
bool dos_add_code_file(DiskImage& image, const std::string& name, uint32_t start, const std::vector<uint8_t>& body,
                       std::string& why) {
    if (!dos_geometry(image, why)) return false;
    if (name.empty() || name.size() > 10) {
        why = "a file name has 1 to 10 characters";
        return false;
    }
    if (start < 16384 || start + body.size() > 16384 + 32 * 16384) {
        why = "the code does not fit in the machine's memory from its start";
        return false;
    }
    int free_entry = -1;
    uint8_t used[MAP_BYTES] = {};
    for (int n = 0; n < DIRECTORY_ENTRIES; ++n) {
        const uint8_t* e = entry_at(image, n);
        if (e[0] == 0) {
            if (free_entry < 0) free_entry = n;
            continue;
        }
        // The scan goes on after a free entry is found, since the maps of later files are needed
        // too. Free entries are skipped, so the sectors of a removed file can be taken again.
        for (int i = 0; i < MAP_BYTES; ++i) used[i] |= e[MAP_OFFSET + i];
    }
    if (free_entry < 0) {
        why = "the directory is full";
        return false;
    }
    std::vector<uint8_t> file(FILE_HEADER_SIZE, 0);
    const uint32_t from = start - 16384;
    file[0] = TYPE_CODE;
    file[1] = static_cast<uint8_t>(body.size() % 16384);
    file[2] = static_cast<uint8_t>((body.size() % 16384) >> 8);
    file[3] = static_cast<uint8_t>(0x8000 | (from & 0x3FFF));
    file[4] = static_cast<uint8_t>((0x8000 | (from & 0x3FFF)) >> 8);
    file[5] = file[6] = 0xFF;
    file[7] = static_cast<uint8_t>(body.size() / 16384);
    file[8] = static_cast<uint8_t>(from / 16384);
    file.insert(file.end(), body.begin(), body.end());

    // Rounds up: a body of 1000 bytes makes 1009 with the header, and (1009 + 509) / 510 = 2
    // sectors.
    const int count = static_cast<int>((file.size() + SECTOR_PAYLOAD - 1) / SECTOR_PAYLOAD);
    std::vector<int> chain;
    // Takes the lowest free sectors, which need not be neighbours; the links join them.
    for (int l = 0; l < DATA_SECTORS && static_cast<int>(chain.size()) < count; ++l)
        if (!(used[l / 8] & (1 << (l % 8)))) chain.push_back(l);
    if (static_cast<int>(chain.size()) < count) {
        why = "the disk is full";
        return false;
    }
    uint8_t* e = entry_at(image, free_entry);
    std::memset(e, 0, ENTRY_SIZE);
    e[0] = TYPE_CODE;
    std::memset(e + 1, ' ', 10);
    std::memcpy(e + 1, name.data(), name.size());
    e[11] = static_cast<uint8_t>(count >> 8);
    e[12] = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i) {
        int track, sector;
        place_of(chain[static_cast<size_t>(i)], track, sector);
        if (i == 0) {
            e[13] = static_cast<uint8_t>(track);
            e[14] = static_cast<uint8_t>(sector);
        }
        // Sector 13 of the count sets bit 5 of map byte 1, the same numbering the search above
        // reads.
        e[MAP_OFFSET + chain[static_cast<size_t>(i)] / 8] |= static_cast<uint8_t>(1 << (chain[static_cast<size_t>(i)] % 8));
        uint8_t* s = sector_at(image, track, sector);
        // Clearing the sector first pads the tail and leaves a 0, 0 link in the last one, where
        // dos_read_file stops.
        std::memset(s, 0, MGT_SECTOR_SIZE);
        const size_t at = static_cast<size_t>(i) * SECTOR_PAYLOAD;
        std::memcpy(s, file.data() + at, std::min<size_t>(SECTOR_PAYLOAD, file.size() - at));
        if (i + 1 < count) {
            // Reuses track and sector for the next link; `s` already points at the current sector.
            place_of(chain[static_cast<size_t>(i) + 1], track, sector);
            s[SECTOR_PAYLOAD] = static_cast<uint8_t>(track);
            s[SECTOR_PAYLOAD + 1] = static_cast<uint8_t>(sector);
        }
    }
    std::memcpy(e + HEADER_COPY_OFFSET, file.data(), FILE_HEADER_SIZE);
    return true;
}

}  // namespace orvane
