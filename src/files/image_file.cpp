/*
 * Loads a disk image from the host and saves one by replacing the file in a single step. Reading
 * has one exit once the file is open, which closes the descriptor and hands the bytes to the
 * parser only if nothing failed before. Saving serializes first, so that a failure there touches
 * nothing on the disk, then fills a hidden temporary file beside the target, syncs it and renames
 * it. The reason for a failure goes back to the caller in `why`.
 */
#include "files/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace orvane {

namespace {

// "a.mgt" gives ".", "/a.mgt" gives "/" and "/disks/a.mgt" gives "/disks", so the result can be
// handed to a system call as it is.
std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// write() may take only part of the bytes, so the loop goes on from where it stopped. A result of
// 0 counts as failure, or the loop could spin for ever.
bool write_all(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool read_image_file(const std::string& path, DiskImage& image, std::string& why) {
    // Without waiting: a named pipe must not stop the machine.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    std::vector<uint8_t> bytes;
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        why = "is a directory";
        ok = false;
    } else if (!S_ISREG(st.st_mode)) {
        why = "is not a regular file";
        ok = false;
    } else if (static_cast<unsigned long long>(st.st_size) > MAX_IMAGE_BYTES) {
        why = "is larger than any disk image";
        ok = false;
    } else {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // The size from fstat is the limit: a file that grows meanwhile is read only up to its
        // earlier size.
        while (ok && got < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = std::strerror(errno);
                ok = false;
            } else if (n == 0) {
                bytes.resize(got);  // it shrank as it was read
                break;
            } else {
                got += static_cast<size_t>(n);
            }
        }
    }
    close(fd);
    // A failure above skips the parser, so `why` keeps its reason.
    return ok && parse_image(bytes.data(), bytes.size(), image, why);
}

bool image_file_writable(const std::string& path, std::string& why) {
    if (access(path.c_str(), W_OK) != 0) {
        why = errno == EACCES || errno == EROFS ? "is read-only" : std::strerror(errno);
        return false;
    }
    const std::string dir = directory_of(path);
    if (access(dir.c_str(), W_OK) != 0) {
        why = "lies in a directory that is read-only (" + dir + ")";
        return false;
    }
    return true;
}

std::string image_real_path(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

bool write_image_file(const std::string& path, const DiskImage& image, std::string& why) {
    const std::vector<uint8_t> bytes = serialize_image(image);
    if (bytes.empty()) {
        why = "cannot compress the image";
        return false;
    }
    // In the same directory because rename() cannot cross file systems. mkostemp overwrites the
    // six X's in place, so `temp` then holds the name to rename or unlink.
    std::string temp = directory_of(path) + "/." + base_of(path) + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        why = std::string("cannot make a new file beside it: ") + std::strerror(errno);
        return false;
    }
    // The new file takes the old one's permissions; a file made afresh
    // those of any new file (mkstemp's own are for its owner alone).
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        fchmod(fd, st.st_mode & 07777);
    } else {
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // 0666 & ~022 = 0644.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    bool ok = write_all(fd, bytes.data(), bytes.size());
    // Kept now, because the later calls may overwrite errno before the message is made.
    int error = errno;
    // On the disk before the rename makes it the image.
    if (ok && fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    // The descriptor is closed whatever happened, but its error counts only if no earlier step
    // failed.
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        why = std::string("cannot write it: ") + std::strerror(error);
    }
    return ok;
}

}  // namespace orvane
