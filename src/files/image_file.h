// Disk image files on the host: read whole and checked, and written back
// as a whole new file renamed over the old one, so that the file is the
// whole old image or the whole new one whenever the program stops, a kill
// -9 included.
#pragma once

#include <string>

#include "disk/disk_image.h"

namespace orvane {

// The image in a file; false with the reason ("No such file or directory",
// "is a directory", "is 1000 bytes: not an MGT image ...") otherwise.
bool read_image_file(const std::string& path, DiskImage& image, std::string& why);

// Whether the image can be written back where it lies: the file itself and
// its directory (the new file is made there) must take writes. False with
// the reason.
bool image_file_writable(const std::string& path, std::string& why);

// The file to read and write for a name given: a symbolic link is followed,
// so the new image replaces the file and not the link.
std::string image_real_path(const std::string& path);

// Writes the image as a new file beside `path` and renames it over `path`;
// false with the reason, leaving `path` as it was.
bool write_image_file(const std::string& path, const DiskImage& image, std::string& why);

}  // namespace orvane
