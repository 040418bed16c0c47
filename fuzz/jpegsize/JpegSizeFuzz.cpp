// A photo's first bytes as a card or camera hands them over: the JPEG's
// headers are read from memory and through a stream read a block at a time,
// and both ways find the same size, components and coefficient memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Apps/Picferry/JpegSize.h"

namespace {

struct Stream {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

unsigned DLL_CALLCONV Read(void* buffer, unsigned size, unsigned count, fi_handle handle) {
    auto* s = static_cast<Stream*>(handle);
    if (size == 0) return 0;
    const size_t wanted = size_t(size) * count, left = s->size - s->at;
    const size_t got = (wanted < left ? wanted : left) / size * size;
    for (size_t i = 0; i < got; ++i) static_cast<uint8_t*>(buffer)[i] = s->data[s->at + i];
    s->at += got;
    return unsigned(got / size);
}
int DLL_CALLCONV Seek(fi_handle, long, int) { return -1; }
long DLL_CALLCONV Tell(fi_handle handle) { return long(static_cast<Stream*>(handle)->at); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    JpegHeader fromMemory, fromStream;
    const bool memoryRead = ReadJpegHeader(data, uint32_t(size), fromMemory);
    Stream stream{data, size};
    FreeImageIO io{&Read, nullptr, &Seek, &Tell};
    const bool streamRead = ReadJpegHeader(&io, &stream, fromStream);
    if (memoryRead != streamRead || (memoryRead && !(fromMemory == fromStream))) {
        std::fprintf(stderr, "the two readers disagree\n");
        std::abort();
    }
    return 0;
}
