// Shared fixtures: a machine with its pages allocated and paged as after a
// reset, small helpers to put code into RAM, scratch directories and files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace orvane::test {

// Allocates the pages, clears the registers and applies the reset paging,
// then maps RAM (pages 0-3) into all four sections so fixtures can live
// anywhere. Keys, palette and display are left alone.
void fresh_machine();
void release_machine();

// Writes bytes at an address through mem_write.
void poke(uint16_t address, std::initializer_list<uint8_t> bytes);

// A scratch directory that is removed with the object.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// A whole file as bytes ("" when it cannot be read), and bytes as a whole
// file (false when it cannot be written).
std::string read_file(const std::string& path);
bool write_file(const std::string& path, const std::string& bytes);

// A ROM image of `size` bytes that starts with `code`, the rest zeros.
bool write_rom(const std::string& path, const std::string& code, size_t size = 16384);

}  // namespace orvane::test
