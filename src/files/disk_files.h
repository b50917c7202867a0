// The disks in the drives as files on the host: put in from a file, saved
// back when the machine has written to them (about a second after the last
// write, at eject and at exit), with a one-line message on standard error
// for every file that cannot be used and every disk that is write-protected.
#pragma once

#include <string>

namespace orvane {

// Puts the image in `path` into drive 0 or 1, saving and taking out the
// disk that was there. A bad file leaves the drive empty; false then.
bool disk_insert_file(int drive, const std::string& path);
// Saves what was written and takes the disk out. A disk that cannot be
// saved stays in the drive (with a message), so nothing is lost.
bool disk_eject_file(int drive);
// The name of the file in a drive, empty when there is none.
std::string disk_file_name(int drive);

// Once a frame: saves each disk written to and then left alone for about a
// second (or, while writes go on, five seconds after the first unsaved one).
void disk_files_tick();
// Saves every disk with unsaved writes (at exit).
void disk_files_save_all();

}  // namespace orvane
