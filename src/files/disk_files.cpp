/*
 * Ties each drive's image to a host file by comparing write counts. Inserting loads a file and
 * takes the image's count as saved; disk_files_tick notices when the count moves and calls save
 * once its timers allow, while ejecting and disk_files_save_all do not wait. An entry in files has
 * meaning only while its drive holds an image.
 */
#include "files/disk_files.h"

#include <memory>

#include "disk/drives.h"
#include "files/clock.h"
#include "files/image_file.h"
#include "files/notice.h"
#include "sam/processor.h"

namespace orvane {

namespace {

constexpr double QUIET_BEFORE_SAVE = 1.0;
constexpr double LONGEST_UNSAVED = 5.0;

struct DiskFile {
    std::string name;  // as the user gave it, for messages
    std::string path;  // the file written, links followed
    uint64_t saved_writes = 0;
    uint64_t seen_writes = 0;
    double last_change = 0;
    double first_unsaved = 0;
};

DiskFile files[DRIVE_COUNT];

void message(int drive, const std::string& text) { problem("disk " + std::to_string(drive + 1) + ": " + text); }

bool unsaved(int drive) {
    const DiskImage* image = drives[drive].image.get();
    return image && image->writes != files[drive].saved_writes;
}

bool save(int drive) {
    DiskFile& f = files[drive];
    const DiskImage* image = drives[drive].image.get();
    if (!image) return true;
    std::string why;
    if (!write_image_file(f.path, *image, why)) {
        message(drive, f.name + ": " + why);
        // Tried again after the next quiet second, not at every frame.
        f.last_change = f.first_unsaved = files_seconds();
        // saved_writes is left as it was, so the disk still counts as unsaved.
        return false;
    }
    f.saved_writes = f.seen_writes = image->writes;
    return true;
}

}  // namespace

bool disk_insert_file(int drive, const std::string& name) {
    // The old disk must be saved and out before the new file is read; if it cannot be saved, the
    // new one is not tried.
    if (drives[drive].image && !disk_eject_file(drive)) return false;
    auto image = std::make_unique<DiskImage>();
    std::string why;
    const std::string path = image_real_path(name);
    if (!read_image_file(path, *image, why)) {
        message(drive, name + ": " + why);
        return false;
    }
    if (!image_file_writable(path, why)) {
        image->write_protected = true;
        message(drive, name + " " + why + ": the disk is write-protected");
    }
    // Both counts start level, so loading is not taken for a write. This has to read the image
    // before the move below.
    files[drive] = DiskFile{name, path, image->writes, image->writes, 0, 0};
    drive_insert(drive, std::move(image), machine_now());
    return true;
}

bool disk_eject_file(int drive) {
    if (!drives[drive].image) return true;
    if (unsaved(drive) && !save(drive)) {
        message(drive, "the disk stays in the drive until it can be saved");
        return false;
    }
    drive_eject(drive, machine_now());
    files[drive] = DiskFile{};
    return true;
}

std::string disk_file_name(int drive) { return drives[drive].image ? files[drive].name : std::string(); }

void disk_files_tick() {
    const double now = files_seconds();
    for (int d = 0; d < DRIVE_COUNT; ++d) {
        const DiskImage* image = drives[d].image.get();
        if (!image) continue;
        DiskFile& f = files[d];
        if (image->writes != f.seen_writes) {
            // Later writes leave this timer alone; restarting it each time would put off the save
            // for as long as writes go on.
            if (f.seen_writes == f.saved_writes) f.first_unsaved = now;
            f.seen_writes = image->writes;
            f.last_change = now;
        }
        // A single write seen at 10.0 is saved at the first tick from 11.0 on; with new writes at
        // every tick, at the first from 15.0 on.
        if (unsaved(d) && (now - f.last_change >= QUIET_BEFORE_SAVE || now - f.first_unsaved >= LONGEST_UNSAVED))
            save(d);
    }
}

void disk_files_save_all() {
    for (int d = 0; d < DRIVE_COUNT; ++d)
        if (unsaved(d)) save(d);
}

}  // namespace orvane
