// libFuzzer target for the logo loader (LoadLogo into the window's 153 × 105
// box). The input is the bytes of UserLogo/default.jpg; LoadLogo reads a
// file, so each input is written to one file of this process's own.
//
//   - any bytes: no crash, no read or write out of bounds, and (with the
//     limits fuzz.sh gives libFuzzer) no unbounded memory;
//   - the result is either an error text, "JPEG error #N" or "Cannot open
//     file …", with an empty picture, or a picture without an error whose
//     rgb holds width × height × 3 bytes;
//   - the picture is never larger than the image, covers the box when the
//     image does, and is decoded at a scale that leaves it less than twice
//     the box in one direction unless it is at libjpeg's smallest scale.

#include "FuzzCheck.h"
#include "form/Logo.h"

#include <unistd.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

namespace {

constexpr int kBoxWidth = 153;
constexpr int kBoxHeight = 105;

// One file per process, so that runs side by side do not share it; it is
// removed again after each load.
const std::string& InputPath() {
    static const std::string path = "/tmp/lcdwall-logo-fuzz-" + std::to_string(getpid()) + ".jpg";
    return path;
}

void WriteInputFile(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(InputPath().c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
        std::perror(InputPath().c_str());
        std::abort();
    }
}

struct HeaderError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void OnHeaderError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<HeaderError*>(cinfo->err)->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

// The image's size from its header, by libjpeg; false when it has none.
bool ImageSize(const uint8_t* data, size_t size, unsigned& width, unsigned& height) {
    jpeg_decompress_struct cinfo{};
    HeaderError errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnHeaderError;
    errors.base.output_message = IgnoreMessage;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    width = cinfo.image_width;
    height = cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool IsJpegError(const std::string& error) {
    const std::string prefix = "JPEG error #";
    if (error.compare(0, prefix.size(), prefix) != 0 || error.size() == prefix.size()) return false;
    size_t i = prefix.size();
    if (error[i] == '-') ++i;
    if (i == error.size()) return false;
    for (; i < error.size(); ++i) {
        if (error[i] < '0' || error[i] > '9') return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteInputFile(data, size);
    const LogoResult logo = LoadLogo(InputPath(), kBoxWidth, kBoxHeight);
    std::remove(InputPath().c_str());
    const Picture& p = logo.picture;
    const std::string shape = std::to_string(p.width) + " x " + std::to_string(p.height) + ", " +
                              std::to_string(p.rgb.size()) + " bytes";

    if (!logo.error.empty()) {
        FUZZ_CHECK(IsJpegError(logo.error) || logo.error.rfind("Cannot open file ", 0) == 0, "error",
                   logo.error);
        FUZZ_CHECK(p.width == 0 && p.height == 0 && p.rgb.empty(), "error", logo.error, "picture", shape);
        return 0;
    }
    FUZZ_CHECK(p.width > 0 && p.height > 0, "picture", shape);
    FUZZ_CHECK(p.rgb.size() == static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3, "picture",
               shape);

    unsigned width = 0;
    unsigned height = 0;
    FUZZ_CHECK(ImageSize(data, size, width, height), "picture", shape);
    const std::string image = std::to_string(width) + " x " + std::to_string(height);
    const auto w = static_cast<unsigned>(p.width);
    const auto h = static_cast<unsigned>(p.height);
    FUZZ_CHECK(w <= width && h <= height, "image", image, "picture", shape);
    if (width >= kBoxWidth && height >= kBoxHeight) {
        FUZZ_CHECK(w >= kBoxWidth && h >= kBoxHeight, "image", image, "picture", shape);
    }
    // Above libjpeg's smallest scale (1/8, rounded up), the next smaller
    // scale would not have covered the box.
    const bool smallestScale = w == (width + 7) / 8 && h == (height + 7) / 8;
    if (!smallestScale) {
        FUZZ_CHECK(w <= 2 * kBoxWidth || h <= 2 * kBoxHeight, "image", image, "picture", shape);
    }
    return 0;
}
