#include "Logo.h"

#include "i18n/Texts.h"
#include "platform/Platform.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
// after jpeglib.h, whose types it uses
#include <jerror.h>

namespace {

// The logo box is 153 x 105: a picture beyond these bounds is no logo, and
// decoding it would cost memory and time out of all proportion. 50 million
// pixels still take a 48-megapixel camera's photo.
constexpr unsigned long kMaxLogoPixels = 50'000'000;
// libjpeg's own allocations are capped too: a progressive picture keeps all
// its coefficients (two bytes each per sample) until its last scan.
constexpr long kMaxDecoderMemory = 128L * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void IgnoreJpegMessage(j_common_ptr) {}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// The numerator over 8 of the smallest scale whose output still covers
// the box, so the stretch never enlarges more than it must.
unsigned ScaleNumerator(const jpeg_decompress_struct& cinfo, int boxWidth, int boxHeight) {
    for (unsigned num = 1; num < 8; ++num) {
        if (cinfo.image_width * num >= 8u * static_cast<unsigned>(boxWidth) &&
            cinfo.image_height * num >= 8u * static_cast<unsigned>(boxHeight)) {
            return num;
        }
    }
    return 8;
}

bool IsCmyk(const jpeg_decompress_struct& cinfo) {
    return cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
}

// Decodes into rows that libjpeg's own memory holds until the struct is
// destroyed. Returns 0 on success, else libjpeg's message number. Between
// setjmp and a longjmp back to it live only plain values, so the jump
// skips no destructor.
int DecodeToRows(jpeg_decompress_struct& cinfo, ErrorManager& errors, FILE* file, int boxWidth, int boxHeight,
                 JSAMPARRAY& rows) {
    if (setjmp(errors.jump) != 0) return errors.base.msg_code == 0 ? -1 : errors.base.msg_code;
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_read_header(&cinfo, TRUE);
    if (static_cast<unsigned long>(cinfo.image_width) * cinfo.image_height > kMaxLogoPixels) {
        return JERR_IMAGE_TOO_BIG;
    }
    cinfo.scale_num = ScaleNumerator(cinfo, boxWidth, boxHeight);
    cinfo.scale_denom = 8;
    cinfo.out_color_space = IsCmyk(cinfo) ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    rows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT,
                                      cinfo.output_width * cinfo.output_components, cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, rows + cinfo.output_scanline,
                            cinfo.output_height - cinfo.output_scanline);
    }
    jpeg_finish_decompress(&cinfo);
    return 0;
}

Picture ToPicture(const jpeg_decompress_struct& cinfo, JSAMPARRAY rows) {
    const bool cmyk = cinfo.out_color_space == JCS_CMYK;
    Picture picture;
    picture.width = static_cast<int>(cinfo.output_width);
    picture.height = static_cast<int>(cinfo.output_height);
    picture.rgb.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
    uint8_t* out = picture.rgb.data();
    for (int y = 0; y < picture.height; ++y) {
        const JSAMPLE* in = rows[y];
        for (int x = 0; x < picture.width; ++x, out += 3) {
            if (cmyk) {
                // Adobe writes CMYK inverted: the samples are already 255 - ink.
                const JSAMPLE* p = in + 4 * x;
                out[0] = static_cast<uint8_t>(p[0] * p[3] / 255);
                out[1] = static_cast<uint8_t>(p[1] * p[3] / 255);
                out[2] = static_cast<uint8_t>(p[2] * p[3] / 255);
            } else {
                out[0] = in[3 * x + 0];
                out[1] = in[3 * x + 1];
                out[2] = in[3 * x + 2];
            }
        }
    }
    return picture;
}

}  // namespace

LogoResult LoadLogo(const std::string& path, int boxWidth, int boxHeight) {
    std::unique_ptr<FILE, FileCloser> file(OpenRegularFile(path));
    if (!file) return {Picture(), TextOf(Text::CannotOpenFile, 1, NativePath(path))};

    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    errors.base.output_message = IgnoreJpegMessage;

    JSAMPARRAY rows = nullptr;
    const int code = DecodeToRows(cinfo, errors, file.get(), boxWidth, boxHeight, rows);
    LogoResult result;
    if (code == 0) {
        result.picture = ToPicture(cinfo, rows);
    } else {
        result.error = TextOf(Text::JpegError, 1, std::to_string(code));
    }
    jpeg_destroy_decompress(&cinfo);
    return result;
}
