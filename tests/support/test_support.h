// Shared fixtures: a machine with its pages allocated and paged as after a
// reset, and small helpers to put code into RAM.
#pragma once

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
    std::string path;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

}  // namespace orvane::test
