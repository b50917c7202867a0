// A WAV file read back through libsndfile, as a player would read it.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvane::test {

struct WavFile {
    bool ok = false;
    std::string error;
    int rate = 0, channels = 0, format = 0;
    std::vector<int16_t> samples;  // interleaved
    size_t frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// The result tells failure by `ok`, not by an exception: a file that cannot be opened gives no
// samples, and its reason comes from libsndfile's last failed open, since there is no handle to
// ask.
inline WavFile read_wav(const std::string& path) {
    WavFile w;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        w.error = sf_strerror(nullptr);
        return w;
    }
    w.rate = info.samplerate;
    w.channels = info.channels;
    w.format = info.format;
    // libsndfile counts in frames here, so the buffer needs frames times channels: 100 stereo
    // frames take 200 shorts.
    w.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_short(f, w.samples.data(), info.frames);
    // Cut to what was really decoded, so that frames() counts those and not the number the header
    // promised.
    w.samples.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
    sf_close(f);
    w.ok = true;
    return w;
}

// The sizes a strict player believes: the RIFF header's and the data
// chunk's, as written in the file, against the bytes really there.
struct WavHeader {
    bool ok = false;
    uint64_t riff_size = 0, data_offset = 0, data_size = 0, file_size = 0;
};

inline WavHeader read_wav_header(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        // Little-endian, read from the highest byte down; the cast keeps a byte of 0x80 or more
        // from being sign-extended over the others.
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
        return v;
    };
    WavHeader h;
    h.file_size = b.size();
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return h;
    h.riff_size = u32(4);
    // Chunks start after the 12-byte RIFF header and are padded to an even length: one of 5 bytes
    // puts the next 8 + 6 = 14 on.
    for (size_t at = 12; at + 8 <= b.size(); at += 8 + ((u32(at + 4) + 1) & ~1u)) {
        if (b.compare(at, 4, "data") == 0) {
            h.data_offset = at + 8;
            h.data_size = u32(at + 4);
            h.ok = true;
            break;
        }
    }
    return h;
}

}  // namespace orvane::test
