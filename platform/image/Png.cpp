// PNG through libpng. libpng's errors jump back to the setjmp of the function driving the codec;
// those functions keep their state behind pointers owned by the caller (see Jpeg.cpp).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <png.h>

#include "platform/base/Memory.h"
#include "platform/image/Image.h"
#include "platform/image/ImageInternal.h"

namespace platform {
namespace {

using namespace imagecodec;

// State shared with libpng through both its error pointer and its I/O pointer. Reading uses data,
// size, pos, limit and rows; writing uses out and rows, one pointer per image row. `message` is a
// fixed buffer so the error path never allocates; it holds the first failure text, which the
// public functions prefix with "PNG: ".
struct PngContext {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    std::vector<std::uint8_t>* out = nullptr;
    std::vector<png_bytep> rows;
    const ImageLimit* limit = nullptr; // reading only
    char message[200] = {};
};

// Keeps only the first message, so text already written (such as OverLimit's before its
// png_longjmp) survives, then jumps to the setjmp of whichever driving function is running.
void PngError(png_structp png, png_const_charp msg) {
    auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
    // No allocation here: nothing may throw through the codec's C frames.
    if (!ctx->message[0]) std::snprintf(ctx->message, sizeof ctx->message, "%s", msg ? msg : "error");
    png_longjmp(png, 1);
}

// Warnings are dropped silently.
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
    // Written as n > size - pos because pos never passes size, so the subtraction cannot wrap,
    // while pos + n could.
    if (n > ctx->size - ctx->pos) png_error(png, "the file is truncated");
    std::memcpy(out, ctx->data + ctx->pos, n);
    ctx->pos += n;
}

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
    auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
    // The error is raised after the catch block has ended, so the jump never leaves from inside an
    // active exception handler.
    bool grown = true;
    try {
        ctx->out->insert(ctx->out->end(), data, data + n);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) png_error(png, "out of memory");
}

void PngFlush(png_structp) {}

// Rows are pointed into `target` (width * bytesPerPixel each); sized by the caller after the header.
bool ReadPngHeader(png_structp png, png_infop info, PngContext* ctx, Image* img) {
    // Any png_error or png_longjmp later in this function lands here and returns false, with img
    // possibly half filled.
    if (setjmp(png_jmpbuf(png))) return false;
    // The size is checked below, where the refusal names it; libpng's own check says "Invalid IHDR data".
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_read_fn(png, ctx, PngRead);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
    img->width = static_cast<int>(w);
    img->height = static_cast<int>(h);
    // Bits of the stored pixel before any transform: 8-bit RGBA gives 8 * 4 = 32, 1-bit grey gives
    // 1.
    img->sourceBitsPerPixel = depth * png_get_channels(png, info);
    // A 1-bit image expands 32 times: its size, not its stored bits, says what decoding costs.
    if (OverLimit(w, h, *ctx->limit, "size ", ctx->message, sizeof ctx->message)) png_longjmp(png, 1);
    // Deflate packs at most about 1032:1, so a file far shorter than that bound is cut off; refuse it
    // before allocating pixels for a size it cannot hold.
    const std::uint64_t rawBytes = (static_cast<std::uint64_t>(w) * img->sourceBitsPerPixel + 7) / 8 * h;
    // For 4096 x 4096 RGBA at 8 bits, rawBytes is 4096 * 4 * 4096 = 67108864 and 67108864 / 1032 =
    // 65027, so a file shorter than 65027 bytes is refused; rawBytes leaves out the filter byte of
    // each row.
    if (rawBytes / 1032 > ctx->size) png_error(png, "the file is too short for its image size (truncated)");
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // A palette PNG with tRNS also counts as having alpha, though its alpha is applied only after
    // decoding.
    img->hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || trns;

    // Palette images decode to one index byte per pixel (png_set_packing unpacks depths below 8);
    // their tRNS is not expanded here but looked up per index in DecodePng.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // Keep the indices; the pixels are looked up afterwards.
        png_colorp plte = nullptr;
        int count = 0;
        if (!png_get_PLTE(png, info, &plte, &count) || count <= 0)
            png_error(png, "palette image without a palette");
        // Entries are packed as 0x00RRGGBB.
        img->palette.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            img->palette[i] =
                (std::uint32_t{plte[i].red} << 16) | (std::uint32_t{plte[i].green} << 8) | plte[i].blue;
        if (depth < 8) png_set_packing(png);
    } else {
        // These transforms bring every other colour type to four bytes per pixel in B, G, R, A
        // order: 16-bit samples cut to 8, low-depth grey widened, tRNS turned into alpha, grey
        // copied to RGB, and an opaque 0xFF filler where there is no alpha.
        if (depth == 16) png_set_strip_16(png);
        if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (trns) png_set_tRNS_to_alpha(png);
        if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
        if (!img->hasAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png);
    }
    // Lets png_read_image run every pass of an Adam7 file so the rows come back whole.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t expected = static_cast<std::size_t>(w) * (colorType == PNG_COLOR_TYPE_PALETTE ? 1 : 4);
    // Any layout other than one byte (palette) or four bytes per pixel is refused, because
    // DecodePng points each row into a buffer sized exactly that way.
    if (png_get_rowbytes(png, info) != expected) png_error(png, "unexpected row layout");
    return true;
}

bool ReadPngPixels(png_structp png, png_infop info, PngContext* ctx) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Rows must already point into buffers sized by DecodePng; png_read_end also reads the chunks
    // after the image data, and its errors fail the decode too.
    png_read_image(png, ctx->rows.data());
    png_read_end(png, info);
    return true;
}

// Always writes 8-bit RGB or RGBA without interlacing, from the image's B, G, R, A rows.
bool WritePng(png_structp png, png_infop info, PngContext* ctx, const Image* image) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, ctx, PngWrite, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width), static_cast<png_uint_32>(image->height),
                 8, image->hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // png_set_bgr makes libpng take the rows in the image's byte order.
    png_set_bgr(png);
    if (!image->hasAlpha) png_set_filler(png, 0, PNG_FILLER_AFTER); // drops the fourth byte
    png_write_image(png, ctx->rows.data());
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool DecodePng(std::span<const std::uint8_t> bytes, Image& out, std::string* error, const ImageLimit& limit) {
    out = Image{};
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return Fail(error, "not a PNG file");
    PngContext ctx;
    ctx.data = bytes.data();
    ctx.size = bytes.size();
    ctx.limit = &limit;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Fail(error, "PNG: out of memory");
    }
    Image img;
    // Each codec step keeps its own setjmp, and the allocation between them runs in plain C++
    // inside try, so a bad_alloc never unwinds through libpng frames.
    bool ok = ReadPngHeader(png, info, &ctx, &img);
    // Taken from the header result even on failure; the palette stays empty when the header failed
    // before reading it.
    const bool palettised = !img.palette.empty();
    if (ok) {
        try {
            const std::size_t w = static_cast<std::size_t>(img.width),
                              h = static_cast<std::size_t>(img.height);
            // The BGRA buffer is always full size; for a palette image it is filled by lookup
            // after the indices are read.
            ResizeLarge(img.bgra, w * h * 4);
            std::uint8_t* target = img.bgra.data();
            std::size_t rowBytes = w * 4;
            if (palettised) {
                img.indices.resize(w * h);
                target = img.indices.data();
                rowBytes = w;
            }
            ctx.rows.resize(h);
            for (std::size_t y = 0; y < h; ++y)
                ctx.rows[y] = target + y * rowBytes;
        } catch (const std::bad_alloc&) {
            std::snprintf(ctx.message, sizeof ctx.message, "not enough memory for a %s image",
                          SizeText(img.width, img.height).c_str());
            ok = false;
        }
    }
    // Skipped when the header or the allocation failed, leaving ok false.
    ok = ok && ReadPngPixels(png, info, &ctx);
    if (ok && palettised) {
        png_bytep trans = nullptr;
        int transCount = 0;
        // Only the first transCount entries have tRNS alpha; any later index is opaque.
        if (!png_get_tRNS(png, info, &trans, &transCount, nullptr)) transCount = 0;
        // With a 4-entry palette and an index 9 in the pixels, maxIndex is 9 and the palette grows
        // to 10 entries, entries 4 to 9 black.
        std::uint8_t maxIndex = 0;
        for (std::uint8_t i : img.indices)
            maxIndex = std::max(maxIndex, i);
        // Indices past a short palette show black; pad so every index names an entry.
        if (maxIndex >= img.palette.size()) img.palette.resize(maxIndex + 1u, 0);
        for (std::size_t i = 0; i < img.indices.size(); ++i) {
            const std::uint8_t index = img.indices[i];
            const std::uint32_t c = img.palette[index];
            std::uint8_t* d = img.bgra.data() + i * 4;
            d[0] = static_cast<std::uint8_t>(c), d[1] = static_cast<std::uint8_t>(c >> 8);
            d[2] = static_cast<std::uint8_t>(c >> 16);
            d[3] = index < transCount ? trans[index] : 255;
        }
    }
    // Destroyed only after the palette lookup, since `trans` points into data held by the info
    // struct.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return Fail(error, "PNG: " + std::string(ctx.message[0] ? ctx.message : "decoding failed"));
    out = std::move(img);
    return true;
}

bool EncodePng(const Image& image, std::vector<std::uint8_t>& out, std::string* error) {
    if (!CheckImageForWriting(image, error)) return false;
    std::vector<std::uint8_t> bytes;
    PngContext ctx;
    ctx.out = &bytes;
    // Rows point straight into the image's own pixels, cast to libpng's non-const row pointer
    // type.
    ctx.rows.resize(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        ctx.rows[y] = const_cast<png_bytep>(image.Pixel(0, y));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A failed creation leaves ok false with no message, so the error reads "encoding failed".
    const bool ok = info && WritePng(png, info, &ctx, &image);
    png_destroy_write_struct(&png, &info);
    if (!ok) return Fail(error, "PNG: " + std::string(ctx.message[0] ? ctx.message : "encoding failed"));
    // `out` changes only on success.
    out = std::move(bytes);
    return true;
}

} // namespace platform
