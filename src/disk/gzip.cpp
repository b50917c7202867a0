/*
 * Packs and unpacks gzip streams held in memory. gunzip inflates piece by piece, because the
 * unpacked size is not known beforehand, and reports failure with a reason; gzip deflates in one
 * call into a buffer sized for the worst case, and reports failure by an empty result.
 */
#include "disk/gzip.h"

#include <zlib.h>

namespace orvane {

bool gunzip(const uint8_t* bytes, size_t size, size_t limit, std::vector<uint8_t>& out, std::string& why) {
    out.clear();
    z_stream z{};
    // 16 + window bits: a gzip wrapper, not a bare zlib one.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        why = "cannot start the gzip decoder";
        return false;
    }
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = static_cast<uInt>(size);
    uint8_t chunk[65536];
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        const size_t got = sizeof chunk - z.avail_out;
        // Tested before the piece is appended, so `out` stays within the limit however far a small
        // stream expands.
        if (out.size() + got > limit) {
            inflateEnd(&z);
            why = "unpacks to more than any disk image holds";
            return false;
        }
        out.insert(out.end(), chunk, chunk + got);
        // No progress with input left means the stream stops short.
        if (result == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    // Inflating stops at the end of the first stream, so input left over here is not part of it.
    const bool trailing = z.avail_in != 0;
    inflateEnd(&z);
    if (result != Z_STREAM_END) {
        why = result == Z_BUF_ERROR ? "is a gzip stream cut short" : "is a corrupt gzip stream";
        return false;
    }
    if (trailing) {
        why = "has bytes after its gzip stream";
        return false;
    }
    return true;
}

std::vector<uint8_t> gzip(const std::vector<uint8_t>& bytes) {
    z_stream z{};
    std::vector<uint8_t> out;
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return out;
    // With room for the worst case, a single deflate call with Z_FINISH can complete the stream.
    out.resize(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    // Cuts the buffer to the bytes produced. A valid stream has at least its header, so empty can
    // only mean failure.
    out.resize(result == Z_STREAM_END ? z.total_out : 0);
    deflateEnd(&z);
    return out;
}

}  // namespace orvane
