// Reading a JPEG's size with the JPEG library's header reader alone.
#include "Apps/Picferry/JpegSize.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// The library reports a fatal error by calling error_exit, which must not
// return: it jumps back to the reader, which gives up.
struct JumpingErrors : jpeg_error_mgr {
    std::jmp_buf jump;
};

void ErrorExit(j_common_ptr info) { std::longjmp(static_cast<JumpingErrors*>(info->err)->jump, 1); }
void Silent(j_common_ptr) {}

// Feeds the library from a FreeImage stream, a block at a time.
struct StreamSource : jpeg_source_mgr {
    FreeImageIO* io = nullptr;
    fi_handle handle = nullptr;
    JOCTET block[4096];
};

void InitSource(j_decompress_ptr) {}
boolean FillInput(j_decompress_ptr info) {
    auto* s = static_cast<StreamSource*>(info->src);
    unsigned got = s->io->read_proc(s->block, 1, sizeof s->block, s->handle);
    if (got == 0) {
        // The stream ended: an end-of-image marker ends the header search.
        s->block[0] = 0xFF;
        s->block[1] = JPEG_EOI;
        got = 2;
    }
    s->next_input_byte = s->block;
    s->bytes_in_buffer = got;
    return TRUE;
}
void SkipInput(j_decompress_ptr info, long count) {
    jpeg_source_mgr* s = info->src;
    while (count > static_cast<long>(s->bytes_in_buffer)) {
        count -= static_cast<long>(s->bytes_in_buffer);
        FillInput(info);
    }
    s->next_input_byte += count;
    s->bytes_in_buffer -= static_cast<size_t>(count);
}
void TermSource(j_decompress_ptr) {}

// Reads the header with the source `attach` sets up.
template <class Attach>
bool ReadSize(Attach attach, unsigned& width, unsigned& height) {
    jpeg_decompress_struct info{};
    JumpingErrors errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = &ErrorExit;
    errors.output_message = &Silent;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    attach(&info);
    const bool found = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    width = info.image_width;
    height = info.image_height;
    jpeg_destroy_decompress(&info);
    return found;
}

}  // namespace

bool ReadJpegSize(FreeImageIO* io, fi_handle handle, unsigned& width, unsigned& height) {
    StreamSource source;
    source.io = io;
    source.handle = handle;
    source.init_source = &InitSource;
    source.fill_input_buffer = &FillInput;
    source.skip_input_data = &SkipInput;
    source.resync_to_restart = &jpeg_resync_to_restart;
    source.term_source = &TermSource;
    source.next_input_byte = nullptr;
    source.bytes_in_buffer = 0;
    return ReadSize([&](j_decompress_ptr info) { info->src = &source; }, width, height);
}

bool ReadJpegSize(const uint8_t* data, uint32_t size, unsigned& width, unsigned& height) {
    if (!data || size == 0) return false;
    return ReadSize([&](j_decompress_ptr info) { jpeg_mem_src(info, data, size); }, width, height);
}
