/*
 * Sets up and frees the emulated machine's memory for tests, and handles their scratch directories
 * and whole files.
 */
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "sam/processor.h"
#include "sam/memory.h"

namespace orvane::test {

void fresh_machine() {
    if (alloc_pages(RAM_PAGES) != 0) throw std::runtime_error("page allocation failed");
    reset_registers();
    reset_paging();
    // Set after reset_paging, which would otherwise replace this mapping.
    set_lmpr(0x20);  // RAM page 0 in section A, page 1 in B
    set_hmpr(0x02);  // pages 2 and 3 in C and D
}

void release_machine() { free_pages(); }

void poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    // The address wraps from 0xFFFF to 0.
    for (uint8_t b : bytes) mem_write(address++, b);
}

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "orvane-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so it needs a writable string.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path = templ;
}

TempDir::~TempDir() {
    // With an error code the removal reports failure without throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error still shows in good().
    out.close();
    return out.good();
}

bool write_rom(const std::string& path, const std::string& code, size_t size) {
    std::string image = code;
    // Code longer than `size` is cut off.
    image.resize(size, '\0');
    return write_file(path, image);
}

}  // namespace orvane::test
