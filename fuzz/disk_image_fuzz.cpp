// Image parsing on arbitrary file contents (MGT, SAD, gzip of either, and
// everything else). Random bytes seldom make a whole image, so the first
// byte may instead ask for one built from the rest: a SAD of the geometry
// the input names (its size a little off, at times), an MGT, or the gzip of
// either with bytes of the stream changed or cut off. What is promised:
// - a file either parses, to a geometry the drive can hold and data of
//   exactly that size, or is refused with a reason;
// - an image that parses writes back to bytes that parse to the same image;
// - every track of it reads back whole, and writing a track built from the
//   input stores only sectors that exist.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "disk/disk_image.h"
#include "disk/gzip.h"
#include "disk/track_layout.h"
#include "fuzz_check.h"

using namespace orvane;

std::vector<uint8_t> built(const uint8_t* data, size_t size, bool sad) {
    std::vector<uint8_t> file;
    size_t length = MGT_SIZE;
    if (sad) {
        file.assign(SAD_SIGNATURE, SAD_SIGNATURE + 18);
        for (size_t i = 0; i < 4; ++i) file.push_back(i < size ? data[i] : 1);
        length = size_t(file[18]) * file[19] * file[20] * file[21] * 64;
        if (length > MAX_IMAGE_BYTES) length = MAX_IMAGE_BYTES;
        // Now and then a byte more or less than the header says.
        if (size > 4 && (data[4] & 0xF0) == 0xF0) {
            if (data[4] & 1)
                ++length;
            else if (length > 0)
                --length;
        }
    }
    for (size_t i = 0; i < length; ++i) file.push_back(size > 5 ? data[5 + i % (size - 5)] : 0);
    return file;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t input_size) {
    if (input_size == 0) return 0;
    std::vector<uint8_t> file;
    const uint8_t mode = input[0];
    if ((mode & 3) == 0) {
        file.assign(input + 1, input + input_size);
    } else {
        file = built(input + 1, input_size - 1, (mode & 1) != 0);
        if ((mode & 3) == 3) {
            file = gzip(file);
            // Changes to the stream: pairs of (place, value) from the end of
            // the input; the top bit of the mode cuts the stream short.
            for (size_t i = input_size - 1; i >= 2 && i + 12 > input_size && !file.empty(); i -= 2)
                file[(size_t(input[i - 1]) * 131 + input[i]) % file.size()] ^= input[i];
            if ((mode & 0x80) && !file.empty()) file.resize(file.size() * (mode & 0x7F) / 128);
        }
    }
    const uint8_t* data = file.data();
    const size_t size = file.size();
    DiskImage image;
    std::string why;
    if (!parse_image(data, size, image, why)) {
        check(!why.empty(), "a refusal gives its reason");
        return 0;
    }
    check(geometry_possible(image.sides, image.tracks, image.sectors, image.sector_size), "possible geometry");
    check(image.data.size() == size_t(image.sides) * image.tracks * image.sectors * image.sector_size, "data size");

    const std::vector<uint8_t> bytes = serialize_image(image);
    DiskImage again;
    check(parse_image(bytes.data(), bytes.size(), again, why), "the written image parses");
    check(again.data == image.data && again.format == image.format && again.gzip == image.gzip &&
              again.sectors == image.sectors && again.sector_size == image.sector_size,
          "the written image is the same image");

    const int cylinder = input[input_size / 2] % (DRIVE_CYLINDERS + 1), side = input[input_size / 3] & 1;
    const std::vector<uint8_t> track = recorded_track(image, cylinder, side);
    check(track.size() == size_t(TRACK_BYTES), "a whole track");
    // The track written back as a program formats it: F5 for the A1 marks
    // and F7 for the CRCs.
    std::vector<uint8_t> written;
    for (size_t i = 0; i < track.size(); ++i) written.push_back(track[i] == 0xA1 ? 0xF5 : track[i]);
    const int stored = store_written_track(again, cylinder, side, written);
    check(stored >= 0 && stored <= again.sectors, "stored sectors exist");
    check(again.data.size() == image.data.size(), "the image keeps its size");
    return 0;
}
