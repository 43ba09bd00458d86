// Image::Load of a 256 x 256 picture of each kind, from a file in a private temporary directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "image/image.h"
#include "image/image_fixtures.h"
#include "platform/error_log.h"

namespace {

using fixtures::Bytes;
using fixtures::Join;

// Each benchmark builds a picture file in memory from repeatable noise, and LoadPicture writes it
// out through Prepare and times Image::Load on it by its relative name. Prepare moves the whole
// process into the temporary directory on its first call, so it has to run before anything is
// loaded. The pixel count, 65536, also suits the packet builders, which work in fixed groups.
const unsigned side = 256;

// The seed is fixed, so every run loads the same bytes, and a shorter result is a prefix of a
// longer one.
Bytes Noise(std::size_t n) {
    Bytes out(n);
    unsigned state = 12345;
    for (unsigned char& b : out) {
        state = state * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after very short
        // cycles.
        b = static_cast<unsigned char>(state >> 16);
    }
    return out;
}

// Runs of 8 equal pixels, then 8 raw pixels, over and over.
Bytes RlePackets(unsigned pixels, unsigned b) {
    // Each turn covers 16 pixels in 2 + 9 * b bytes: 29 instead of 48 for b = 3. The pixel count
    // must be a multiple of 16, or the last slices would run past the end of values.
    Bytes out;
    Bytes values = Noise(pixels * b);
    for (unsigned p = 0; p < pixels; p += 16) {
        // The top bit marks a run and the low seven bits hold the length less one, so 0x87 repeats
        // one pixel 8 times and a plain 7 announces 8 raw pixels.
        out.push_back(0x80 + 7);
        out.insert(out.end(), values.begin() + p * b, values.begin() + (p + 1) * b);
        out.push_back(7);
        out.insert(out.end(), values.begin() + (p + 8) * b, values.begin() + (p + 16) * b);
    }
    return out;
}

// PCX rows of alternating runs and single indices below 192.
Bytes PcxStream(unsigned count) {
    Bytes out;
    for (unsigned p = 0; p < count; p += 9) {
        // 0xC8 has the two top bits set, which marks a run, and 8 in the low six. With the single
        // index after it a turn gives 9 pixels, so 65536 pixels take 7282 turns.
        out.insert(out.end(), {0xC8, static_cast<unsigned char>(p / 9)});
        // The remainder is at most 190, so the byte can't be taken for a run marker, which starts
        // at 192.
        out.push_back(static_cast<unsigned char>(p % 191));
    }
    return out;
}

void Prepare(const char* name, const Bytes& bytes) {
    static std::string directory;
    if (directory.empty()) {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/lumivane-image-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0)
            std::abort();
        directory = pattern;
        // Registered after directory is constructed, so the handler runs before the string is
        // destroyed.
        std::atexit([] { std::filesystem::remove_all(directory); });
    }
    if (!fixtures::WriteFile(name, bytes))
        std::abort();
    errorLog.Reset("Error Log.txt");
}

void LoadPicture(benchmark::State& state, const char* name, const Bytes& bytes) {
    Prepare(name, bytes);
    // One Image serves all iterations, so each load after the first replaces an earlier picture.
    Image image;
    for (auto _ : state) {
        if (!image.Load(name))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.pixels);
    }
    // The rate is in bytes of the file, not of decoded pixels, so packed and raw kinds of one
    // picture don't compare directly by it.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    errorLog.Reset("Error Log.txt");
}

void Bmp24(benchmark::State& state) {
    LoadPicture(state, "rgb.bmp", fixtures::Bmp24(side, side, Noise(side * side * 3)));
}
void Bmp8(benchmark::State& state) {
    LoadPicture(state, "indexed.bmp", fixtures::Bmp8(side, side, Noise(1024), Noise(side * side)));
}
// The window's corners are inclusive, hence side - 1; the 768 bytes are a palette of 256
// three-byte colours.
void Pcx(benchmark::State& state) {
    LoadPicture(state, "p.pcx",
                fixtures::Pcx(0, 0, side - 1, side - 1, PcxStream(side * side), Noise(768)));
}
void Tga24(benchmark::State& state) {
    LoadPicture(state, "rgb.tga",
                fixtures::Tga(fixtures::tgaUncompressed, side, side, 24, Noise(side * side * 3)));
}
void Tga32(benchmark::State& state) {
    LoadPicture(state, "rgba.tga",
                fixtures::Tga(fixtures::tgaUncompressed, side, side, 32, Noise(side * side * 4)));
}
void TgaRle24(benchmark::State& state) {
    LoadPicture(state, "rle.tga",
                fixtures::Tga(fixtures::tgaCompressed, side, side, 24, RlePackets(side * side, 3)));
}
void TgaRle32(benchmark::State& state) {
    LoadPicture(state, "rle32.tga",
                fixtures::Tga(fixtures::tgaCompressed, side, side, 32, RlePackets(side * side, 4)));
}
// The palette goes in as the body of the file and the one-byte indices are joined on after it.
void TgaMapped(benchmark::State& state) {
    LoadPicture(state, "mapped.tga",
                Join(fixtures::Tga(fixtures::tgaColourMapped, side, side, 8, Noise(768)),
                     Noise(side * side)));
}

BENCHMARK(Bmp24);
BENCHMARK(Bmp8);
BENCHMARK(Pcx);
BENCHMARK(Tga24);
BENCHMARK(Tga32);
BENCHMARK(TgaRle24);
BENCHMARK(TgaRle32);
BENCHMARK(TgaMapped);

} // namespace

BENCHMARK_MAIN();
