// Any bytes as a palette file: load_palette_file takes as many leading bytes
// as the file has (at most 765), apply_palette_buffer sends them to the DAC,
// and save_palette_file writes exactly the 765 bytes of the buffer.
#include "fuzz_input.h"
#include "pictures.h"

#include <cstring>
#include <memory>
#include <vector>

using cellduel_fuzz::ScratchFile;

namespace {

std::vector<uint8_t> read_file(const char* path) {
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return bytes;
    for (int c; (c = std::getc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFile in("palette-in"), out("palette-out");
    static auto video = std::make_unique<cellduel::Video>();
    cellduel::Video& v = *video;
    constexpr size_t kBytes = sizeof v.palette_buffer;
    static_assert(kBytes == 765);

    // What the buffer held before: its tail must survive a short file.
    uint8_t before[kBytes];
    for (size_t i = 0; i < kBytes; ++i) before[i] = static_cast<uint8_t>(i * 7 + size);
    std::memcpy(v.palette_buffer, before, kBytes);

    in.write(data, size);
    cellduel::load_palette_file(v, in.path());
    const auto* buffer = reinterpret_cast<const uint8_t*>(v.palette_buffer);
    for (size_t i = 0; i < kBytes; ++i) FUZZ_CHECK(buffer[i] == (i < size ? data[i] : before[i]));

    cellduel::apply_palette_buffer(v);
    FUZZ_CHECK(std::memcmp(v.pc.dac, buffer, kBytes) == 0);

    cellduel::save_palette_file(v, out.path());
    const std::vector<uint8_t> saved = read_file(out.path());
    FUZZ_CHECK(saved.size() == kBytes && std::memcmp(saved.data(), buffer, kBytes) == 0);
    return 0;
}
