// Reading a JPEG's headers with the JPEG library's header reader alone.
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

// The coefficient buffers of a picture in several scans: 64 coefficients of
// two bytes per 8 x 8 block of each component, each component's rows of
// blocks padded to its vertical sampling factor, as the decoder allocates them.
uint64_t CoefficientBytes(const jpeg_decompress_struct& info) {
    if (!info.progressive_mode && !jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&info))) return 0;
    uint64_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const uint64_t samp = component.v_samp_factor > 0 ? unsigned(component.v_samp_factor) : 1;
        const uint64_t rows = (uint64_t(component.height_in_blocks) + samp - 1) / samp * samp;
        bytes += uint64_t(component.width_in_blocks) * rows * DCTSIZE2 * sizeof(JCOEF);
    }
    return bytes;
}

// Reads the header with the source `attach` sets up.
template <class Attach>
bool ReadHeader(Attach attach, JpegHeader& header) {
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
    header.width = info.image_width;
    header.height = info.image_height;
    header.components = unsigned(info.num_components);
    header.cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    header.coefficientBytes = found ? CoefficientBytes(info) : 0;
    jpeg_destroy_decompress(&info);
    return found;
}

}  // namespace

bool ReadJpegHeader(FreeImageIO* io, fi_handle handle, JpegHeader& header) {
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
    return ReadHeader([&](j_decompress_ptr info) { info->src = &source; }, header);
}

bool ReadJpegHeader(const uint8_t* data, uint32_t size, JpegHeader& header) {
    if (!data || size == 0) return false;
    return ReadHeader([&](j_decompress_ptr info) { jpeg_mem_src(info, data, size); }, header);
}
