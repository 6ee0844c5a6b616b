// JPEG through libjpeg. libjpeg reports errors by calling error_exit, which must not return:
// ours jumps back to the setjmp in the function that drives the codec. Those functions keep
// all their state behind pointers owned by the caller, so nothing is lost or left half-built by the jump.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/base/Memory.h"
#include "platform/image/Image.h"
#include "platform/image/ImageInternal.h"

namespace platform {
namespace {

using namespace imagecodec;

struct JpegErrorState {
    jpeg_error_mgr mgr; // first, so the codec's err pointer is also ours
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

JpegErrorState* StateOf(j_common_ptr cinfo) {
    return reinterpret_cast<JpegErrorState*>(cinfo->err);
}

void JpegErrorExit(j_common_ptr cinfo) {
    JpegErrorState* state = StateOf(cinfo);
    (*cinfo->err->format_message)(cinfo, state->message);
    std::longjmp(state->jump, 1);
}

void JpegEmitMessage(j_common_ptr cinfo, int level) {
    // Warnings never go to stderr. Damaged scan data is an error for us: the codec would go on and fill the
    // rest with grey, so a cut or corrupt file would show as a plausible picture.
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
        code == JWRN_MUST_RESYNC) {
        JpegErrorState* state = StateOf(cinfo);
        (*cinfo->err->format_message)(cinfo, state->message);
        state->truncated = true;
        std::longjmp(state->jump, 1);
    }
}

void JpegOutputMessage(j_common_ptr) {}

void InitErrors(JpegErrorState* state) {
    jpeg_std_error(&state->mgr);
    state->mgr.error_exit = JpegErrorExit;
    state->mgr.emit_message = JpegEmitMessage;
    state->mgr.output_message = JpegOutputMessage;
    state->message[0] = '\0';
    state->truncated = false;
}

// Reads the header, checks the size, sizes the image; the caller allocates the pixels between the two steps
// so an allocation failure never unwinds through the codec.
bool ReadJpegHeader(jpeg_decompress_struct* cinfo, JpegErrorState* state, const std::uint8_t* data,
                    std::size_t size, const ImageLimit* limit, Image* img) {
    cinfo->err = &state->mgr;
    if (setjmp(state->jump)) return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    const long long w = cinfo->image_width, h = cinfo->image_height;
    if (w <= 0 || h <= 0) {
        std::snprintf(state->message, sizeof state->message, "JPEG size %s is empty", SizeText(w, h).c_str());
        return false;
    }
    // Larger than any image: the limit names both of its bounds, as for every other size.
    if (OverLimit(w, h, *limit, "JPEG size ", state->message, sizeof state->message)) return false;
    // Huffman coding takes at least one bit per 8 x 8 block and component, so no file holds more than
    // 512 pixels per byte; refuse a declared size the data cannot hold before allocating its pixels.
    if (w * h / 512 > static_cast<long long>(size)) {
        std::snprintf(state->message, sizeof state->message,
                      "JPEG size %s is too large for a file of %zu bytes (damaged)", SizeText(w, h).c_str(),
                      size);
        return false;
    }
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    img->width = static_cast<int>(w);
    img->height = static_cast<int>(h);
    img->sourceBitsPerPixel = 8 * cinfo->num_components;
    return true;
}

bool ReadJpegPixels(jpeg_decompress_struct* cinfo, JpegErrorState* state, Image* img) {
    if (setjmp(state->jump)) return false;
    jpeg_start_decompress(cinfo);
    if (static_cast<int>(cinfo->output_width) != img->width ||
        static_cast<int>(cinfo->output_height) != img->height) {
        std::snprintf(state->message, sizeof state->message, "JPEG output size differs from its header");
        return false;
    }
    const int comps = cinfo->output_components;
    const bool adobeInverted = cinfo->saw_Adobe_marker;
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 cinfo->output_width * comps, 1);
    while (cinfo->output_scanline < cinfo->output_height) {
        const int y = static_cast<int>(cinfo->output_scanline);
        if (jpeg_read_scanlines(cinfo, row, 1) != 1) break;
        std::uint8_t* dst = img->Pixel(0, y);
        const std::uint8_t* s = row[0];
        for (int x = 0; x < img->width; ++x, s += comps, dst += 4) {
            if (comps == 4) { // CMYK; Adobe writers store it inverted
                int c = s[0], m = s[1], ye = s[2], k = s[3];
                if (!adobeInverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
                dst[0] = static_cast<std::uint8_t>((ye * k + 127) / 255);
                dst[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
                dst[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
            } else {
                dst[0] = s[2], dst[1] = s[1], dst[2] = s[0];
            }
            dst[3] = 255;
        }
    }
    jpeg_finish_decompress(cinfo);
    return !state->truncated;
}

// Compressed bytes go into a vector; growth failures become codec errors instead of exceptions in C frames.
struct JpegSink {
    jpeg_destination_mgr mgr; // first
    std::vector<std::uint8_t>* out;
    JOCTET buffer[16384];
};

void SinkInit(j_compress_ptr cinfo) {
    auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
    sink->mgr.next_output_byte = sink->buffer;
    sink->mgr.free_in_buffer = sizeof sink->buffer;
}

bool SinkFlush(JpegSink* sink, std::size_t n) {
    try {
        sink->out->insert(sink->out->end(), sink->buffer, sink->buffer + n);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

boolean SinkEmpty(j_compress_ptr cinfo) {
    auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
    if (!SinkFlush(sink, sizeof sink->buffer)) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    SinkInit(cinfo);
    return TRUE;
}

void SinkTerm(j_compress_ptr cinfo) {
    auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
    if (!SinkFlush(sink, sizeof sink->buffer - sink->mgr.free_in_buffer)) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
}

bool WriteJpeg(jpeg_compress_struct* cinfo, JpegErrorState* state, JpegSink* sink, const Image* image,
               int quality, std::uint8_t* row) {
    cinfo->err = &state->mgr;
    if (setjmp(state->jump)) return false;
    jpeg_create_compress(cinfo);
    sink->mgr.init_destination = SinkInit;
    sink->mgr.empty_output_buffer = SinkEmpty;
    sink->mgr.term_destination = SinkTerm;
    cinfo->dest = &sink->mgr;
    cinfo->image_width = static_cast<JDIMENSION>(image->width);
    cinfo->image_height = static_cast<JDIMENSION>(image->height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    JSAMPROW rows[1] = {row};
    while (cinfo->next_scanline < cinfo->image_height) {
        const std::uint8_t* s = image->Pixel(0, static_cast<int>(cinfo->next_scanline));
        for (int x = 0; x < image->width; ++x, s += 4)
            row[x * 3] = s[2], row[x * 3 + 1] = s[1], row[x * 3 + 2] = s[0];
        jpeg_write_scanlines(cinfo, rows, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

} // namespace

bool DecodeJpeg(std::span<const std::uint8_t> bytes, Image& out, std::string* error, const ImageLimit& limit) {
    out = Image{};
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF)
        return Fail(error, "not a JPEG file");
    jpeg_decompress_struct cinfo{};
    JpegErrorState state;
    InitErrors(&state);
    Image img;
    bool ok = ReadJpegHeader(&cinfo, &state, bytes.data(), bytes.size(), &limit, &img);
    if (ok) {
        try {
            ResizeLarge(img.bgra, static_cast<std::size_t>(img.width) * img.height * 4);
        } catch (const std::bad_alloc&) {
            std::snprintf(state.message, sizeof state.message, "not enough memory for a %s JPEG image",
                          SizeText(img.width, img.height).c_str());
            ok = false;
        }
    }
    ok = ok && ReadJpegPixels(&cinfo, &state, &img);
    jpeg_destroy_decompress(&cinfo);
    if (!ok)
        return Fail(error, std::string("JPEG: ") + (state.message[0] ? state.message : "decoding failed"));
    out = std::move(img);
    return true;
}

bool EncodeJpeg(const Image& image, int quality, std::vector<std::uint8_t>& out, std::string* error) {
    if (!CheckImageForWriting(image, error)) return false;
    jpeg_compress_struct cinfo{};
    JpegErrorState state;
    InitErrors(&state);
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 3);
    JpegSink sink{};
    sink.out = &bytes;
    const bool ok = WriteJpeg(&cinfo, &state, &sink, &image, std::clamp(quality, 1, 100), row.data());
    jpeg_destroy_compress(&cinfo);
    if (!ok)
        return Fail(error, std::string("JPEG: ") + (state.message[0] ? state.message : "encoding failed"));
    out = std::move(bytes);
    return true;
}

} // namespace platform
