// load_into_pages on arbitrary file contents, lengths, start positions,
// first pages and offsets. AddressSanitizer guards the page blocks; the
// result and the pages are compared with what the loader promises:
// - a length of 0 or below (after measuring the rest of the file for -1)
//   is 7 and changes nothing;
// - otherwise the bytes go, in order, from the offset's page and place on,
//   wrapping from page 31 to page 0, and the result is 0 when the file held
//   them all, 7 when it ran out (what arrived before that stays);
// - no line is marked and no page outside the 32 RAM pages is touched.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sam/memory.h"
#include "fuzz_check.h"

using namespace orvane;

namespace {

constexpr size_t HEADER = 12;
int file_fd = -1;
std::vector<uint8_t> before;  // every page, data and flags, before the load
std::vector<uint8_t> expected;

uint8_t* page_bytes(std::vector<uint8_t>& all, int p) { return all.data() + static_cast<size_t>(p) * sizeof(MemoryPage); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (alloc_pages(RAM_PAGES) != 0) std::abort();
    file_fd = memfd_create("samfile", 0);
    if (file_fd < 0) std::abort();
    before.resize(PAGE_COUNT * sizeof(MemoryPage));
    expected.resize(before.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < HEADER) return 0;
    const int first_page = data[0] | ((data[1] & 0x80) ? 0x100 : 0);
    const uint16_t offset = static_cast<uint16_t>(data[2] | (data[3] << 8));
    int32_t length;
    std::memcpy(&length, data + 4, 4);
    // Mostly the rest of the file or a length near the file's size; now and
    // then whatever the bytes say.
    const uint8_t mode = data[8] & 3;
    const uint8_t* content = data + HEADER;
    const size_t content_size = size - HEADER;
    if (mode == 0) length = -1;
    else if (mode == 1) length = static_cast<int32_t>(content_size) + static_cast<int8_t>(data[9]);
    else if (mode == 2) length = static_cast<int32_t>(content_size) * (1 + (data[9] & 0x3F)) + static_cast<int8_t>(data[10]);
    // The file itself may be stretched so that it crosses several pages:
    // its bytes repeat up to a size chosen by the input.
    const size_t stretch = 1 + (data[11] & 0x3F);
    std::vector<uint8_t> file_data;
    file_data.reserve(content_size * stretch);
    for (size_t s = 0; s < stretch; ++s) file_data.insert(file_data.end(), content, content + content_size);
    const size_t start = file_data.empty() ? 0 : (data[10] * 977u) % (file_data.size() + 1);

    for (int p = 0; p < PAGE_COUNT; ++p) {
        std::memset(page_table[p]->data, p, PAGE_SIZE);
        std::memset(page_table[p]->dirty, 0, LINES_PER_PAGE);
        std::memcpy(page_bytes(before, p), page_table[p], sizeof(MemoryPage));
    }

    check(ftruncate(file_fd, 0) == 0, "truncate");
    if (!file_data.empty()) check(pwrite(file_fd, file_data.data(), file_data.size(), 0) == static_cast<ssize_t>(file_data.size()), "write");
    std::FILE* f = fdopen(dup(file_fd), "rb");
    check(f != nullptr, "fdopen");
    check(std::fseek(f, static_cast<long>(start), SEEK_SET) == 0, "seek");

    const int result = load_into_pages(f, first_page, offset, length);
    std::fclose(f);

    expected = before;
    int32_t todo = length == -1 ? static_cast<int32_t>(file_data.size() - start) : length;
    int want = 7;
    if (todo > 0) {
        want = 0;
        int page = (first_page + ((offset & 0x4000) ? 1 : 0)) & 0x1F;
        size_t off = offset & 0x3FFF;
        size_t pos = start;
        while (todo != 0) {
            const int32_t chunk = std::min<int32_t>(todo, PAGE_SIZE - static_cast<int32_t>(off));
            const size_t n = std::min<size_t>(static_cast<size_t>(chunk), file_data.size() - pos);
            if (n == 0) {
                want = 7;
                break;
            }
            std::memcpy(page_bytes(expected, page) + off, file_data.data() + pos, n);
            pos += n;
            off = 0;
            page = (page + 1) & 0x1F;
            todo -= chunk;
        }
    }
    check(result == want, "result", result);
    for (int p = 0; p < PAGE_COUNT; ++p)
        check(std::memcmp(page_bytes(expected, p), page_table[p], sizeof(MemoryPage)) == 0, "page contents", p);
    return 0;
}
