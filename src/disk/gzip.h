// gzip streams in memory, through zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

inline bool is_gzip(const uint8_t* bytes, size_t size) { return size >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B; }

// Unpacks a whole gzip stream of at most `limit` bytes unpacked; false with
// the reason when the stream is corrupt, cut short or larger.
bool gunzip(const uint8_t* bytes, size_t size, size_t limit, std::vector<uint8_t>& out, std::string& why);
std::vector<uint8_t> gzip(const std::vector<uint8_t>& bytes);

}  // namespace orvane
