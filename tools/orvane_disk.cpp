// orvane-disk: the machine's disks as image files, from the host's side.
//
//   orvane-disk list IMAGE             the directory: name, type, size, start
//   orvane-disk get IMAGE NAME FILE    a file's bytes (a code file also as a
//                                      quick-load "samfile" beside FILE)
//   orvane-disk new IMAGE              a blank formatted disk
//   orvane-disk boot IMAGE CODE.bin    a disk that BOOT starts: CODE.bin is
//                                      loaded at 8009h and must hold "BOOT"
//                                      at 8100h, as the ROM checks
//
// IMAGE is MGT, or SAD when its name ends in .sad; .gz compresses either.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disk/dos_directory.h"
#include "files/image_file.h"

using namespace orvane;

namespace {

constexpr uint32_t BOOT_LOAD = 0x8009;
constexpr uint32_t BOOT_SIGNATURE = 0x8100;
constexpr uint32_t QUICK_LOAD_START = 32768;  // page 1, offset 0, where F1 loads

int usage() {
    std::fprintf(stderr,
                 "usage: orvane-disk list IMAGE\n"
                 "       orvane-disk get IMAGE NAME FILE\n"
                 "       orvane-disk new IMAGE\n"
                 "       orvane-disk boot IMAGE CODE.bin\n");
    return 2;
}

int fail(const std::string& what) {
    std::fprintf(stderr, "orvane-disk: %s\n", what.c_str());
    return 1;
}

bool ends_with(const std::string& s, const char* end) {
    const size_t n = std::strlen(end);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != end[i]) return false;
    return true;
}

bool load(const std::string& path, DiskImage& image, std::string& why) {
    if (!read_image_file(path, image, why)) return false;
    return dos_geometry(image, why);
}

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

// A new image may not replace a file: a disk of someone's would be lost.
int create(const std::string& path, const DiskImage& image) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return fail(path + ": is there already; not replaced");
    std::string why;
    if (!write_image_file(path, image, why)) return fail(path + ": " + why);
    return 0;
}

DiskImage blank_for(const std::string& path) {
    const bool gz = ends_with(path, ".gz");
    const std::string plain = gz ? path.substr(0, path.size() - 3) : path;
    return blank_image(ends_with(plain, ".sad") ? ImageFormat::Sad : ImageFormat::Mgt, gz);
}

std::string upper_base_name(const std::string& path) {
    std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    base = base.substr(0, base.find('.'));
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return base.substr(0, 10);
}

int list(const std::string& path) {
    DiskImage image;
    std::string why;
    if (!load(path, image, why)) return fail(path + ": " + why);
    std::printf("%-10s  %-7s  %7s  %7s\n", "NAME", "TYPE", "SIZE", "START");
    for (const DosFile& f : dos_directory(image)) {
        std::vector<uint8_t> bytes;
        if (!dos_read_file(image, f, bytes, why)) {
            std::printf("%-10s  %-7s  (%s)\n", f.name.c_str(), dos_type_name(f.type), why.c_str());
            continue;
        }
        const DosHeader h = dos_header(bytes);
        if (f.type == TYPE_CODE)
            std::printf("%-10s  %-7s  %7u  %7u\n", f.name.c_str(), dos_type_name(f.type), h.length, h.start);
        else
            std::printf("%-10s  %-7s  %7u  %7s\n", f.name.c_str(), dos_type_name(f.type), h.length, "-");
    }
    return 0;
}

int get(const std::string& path, const std::string& name, const std::string& out) {
    DiskImage image;
    std::string why;
    if (!load(path, image, why)) return fail(path + ": " + why);
    for (const DosFile& f : dos_directory(image)) {
        if (f.name != name) continue;
        std::vector<uint8_t> bytes;
        if (!dos_read_file(image, f, bytes, why)) return fail(path + ": " + name + " " + why);
        const DosHeader h = dos_header(bytes);
        const std::vector<uint8_t> body(bytes.begin() + FILE_HEADER_SIZE, bytes.end());
        if (!write_bytes(out, body)) return fail(out + ": " + std::strerror(errno));
        if (f.type != TYPE_CODE) return 0;
        const size_t slash = out.rfind('/');
        const std::string samfile = (slash == std::string::npos ? std::string() : out.substr(0, slash + 1)) + "samfile";
        if (h.start < QUICK_LOAD_START)
            return fail("no samfile: " + name + " starts at " + std::to_string(h.start) +
                        ", below the 32768 where F1 loads");
        // F1 loads from 32768 on: the code lands at its start after a run
        // of zeros.
        std::vector<uint8_t> quick(h.start - QUICK_LOAD_START, 0);
        quick.insert(quick.end(), body.begin(), body.end());
        if (!write_bytes(samfile, quick)) return fail(samfile + ": " + std::strerror(errno));
        std::printf("%s: %u bytes; samfile: CALL %u after F1\n", out.c_str(), h.length, h.start);
        return 0;
    }
    return fail(path + ": no file " + name);
}

int boot(const std::string& path, const std::string& code_path) {
    std::ifstream in(code_path, std::ios::binary);
    if (!in) return fail(code_path + ": " + std::strerror(errno));
    const std::vector<uint8_t> code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The ROM compares four bytes at 8100h with "BOOT", ignoring bits 5
    // and 7.
    const size_t at = BOOT_SIGNATURE - BOOT_LOAD;
    static const char word[] = "BOOT";
    for (size_t i = 0; i < 4; ++i)
        if (code.size() <= at + i || ((code[at + i] ^ word[i]) & 0x5F) != 0)
            return fail(code_path + ": no \"BOOT\" at 8100h (byte " + std::to_string(at) +
                        " of the code): the ROM would not start it");
    DiskImage image = blank_for(path);
    std::string why;
    if (!dos_add_code_file(image, upper_base_name(code_path), BOOT_LOAD, code, why)) return fail(code_path + ": " + why);
    return create(path, image);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    if (command == "list" && argc == 3) return list(argv[2]);
    if (command == "get" && argc == 5) return get(argv[2], argv[3], argv[4]);
    if (command == "new" && argc == 3) return create(argv[2], blank_for(argv[2]));
    if (command == "boot" && argc == 4) return boot(argv[2], argv[3]);
    return usage();
}
