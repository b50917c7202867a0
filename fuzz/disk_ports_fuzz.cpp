// A stream of register reads and writes on one controller, with time
// passing between them, on no disk, a blank disk or a write-protected one.
// What is promised: nothing reads or writes outside the image, the head
// stays on the drive's cylinders, a controller that is not busy has nothing
// pending, and a write-protected disk never changes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "disk/disk_image.h"
#include "disk/vl1772.h"
#include "fuzz_check.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // One image for every input, put back only when an input wrote to it.
    static const std::vector<uint8_t> before = [] {
        std::vector<uint8_t> d(MGT_SIZE);
        for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
        return d;
    }();
    static DiskImage image = blank_image(ImageFormat::Mgt, false);
    if (image.writes != 0 || image.data != before) {
        image.data = before;
        image.writes = 0;
    }
    const int setup = data[0] % 3;
    image.write_protected = setup == 2;
    Vl1772 f;
    fdc_set_disk(f, setup == 0 ? nullptr : &image, 0);
    uint64_t now = 0;
    // Each access: what (read or write, register, side, a time scale) and,
    // for writes, the value; the time before it grows by powers of two so
    // both byte-by-byte and whole-revolution gaps occur.
    for (size_t i = 1; i + 1 < size; i += 3) {
        const uint8_t op = data[i];
        const uint8_t arg = data[i + 1];
        const uint8_t value = i + 2 < size ? data[i + 2] : 0;
        now += static_cast<uint64_t>(arg) << ((op >> 4) & 0x0F);
        const int reg = op & 3, side = (op >> 2) & 1;
        if (op & 0x08) {
            // A disk swap now and then.
            if (reg == 0 && value == 0xA5) {
                fdc_set_disk(f, f.disk ? nullptr : &image, now);
                continue;
            }
            fdc_write(f, reg, side, value, now);
        } else {
            fdc_read(f, reg, side, now);
        }
        check(f.head >= 0 && f.head < DRIVE_CYLINDERS, "head on the drive");
        check(f.busy || f.phase == FdcPhase::Idle, "idle controller has nothing pending");
    }
    check(!image.write_protected || image.writes == 0, "write-protected disk unchanged");
    check(image.writes != 0 || image.data == before, "no change without a write counted");
    check(image.data.size() == before.size(), "image keeps its size");
    return 0;
}
