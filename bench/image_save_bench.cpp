// What saving a written disk costs the machine (the main thread does it,
// about once a second at most while a program writes): the whole image
// through a new file that is synced and renamed over the old one, plain
// and gzip-compressed, against the peer of a plain overwrite of the same
// bytes in place, which a kill could leave half written. A disk of
// varied bytes, as a used disk is, in the build directory's file system.
//
//     build/bench/image_save_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "disk/disk_image.h"
#include "files/image_file.h"

namespace {

using namespace orvane;

const std::string path = "image_save_bench.img";

DiskImage used_disk(bool gzip) {
    DiskImage image = blank_image(ImageFormat::Mgt, gzip);
    // Text-like bytes: a compressor finds some, not all, repetition.
    std::mt19937 random(7);
    for (uint8_t& b : image.data) b = static_cast<uint8_t>(' ' + random() % 40);
    return image;
}

void atomic_save(benchmark::State& state) {
    const DiskImage image = used_disk(state.range(0) != 0);
    std::string why;
    for (auto _ : state)
        if (!write_image_file(path, image, why)) state.SkipWithError(why.c_str());
    std::remove(path.c_str());
}
BENCHMARK(atomic_save)->Arg(0)->Arg(1)->ArgName("gzip")->Unit(benchmark::kMillisecond);

void overwrite_in_place(benchmark::State& state) {
    const std::vector<uint8_t> bytes = serialize_image(used_disk(false));
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            state.SkipWithError("cannot write");
        if (fd >= 0) close(fd);
    }
    std::remove(path.c_str());
}
BENCHMARK(overwrite_in_place)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
