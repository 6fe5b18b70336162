/*
 * Makes JPEG files for tests. One function compresses a picture of a single colour through
 * libjpeg; the other overwrites the dimensions in a finished file's frame header. Used in that
 * order on one path, they give a file whose declared size differs from the picture data in it.
 */
#include "JpegFile.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

void WriteJpeg(const std::string& path, int width, int height, std::array<uint8_t, 3> rgb, bool progressive) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before jpeg_create_compress, which already reports
    // through it. The standard one ends the process on a fatal error.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before. They also reset the sampling
    // factors, so the changes for a progressive file come after.
    jpeg_set_defaults(&cinfo);
    if (progressive) {
        for (int c = 0; c < cinfo.num_components; ++c) {
            cinfo.comp_info[c].h_samp_factor = 1;
            cinfo.comp_info[c].v_samp_factor = 1;
        }
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) row[static_cast<size_t>(x) * 3 + c] = rgb[c];
    }
    // With one colour all lines are alike, so the same row is handed over until next_scanline
    // reaches the height.
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, rows, 1);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

void PatchJpegSize(const std::string& path, int width, int height) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // SOF0 (baseline) or SOF2 (progressive): FF Cn, length, precision,
    // height, width, both high byte first.
    for (size_t i = 0; i + 8 < bytes.size(); ++i) {
        const auto marker = static_cast<unsigned char>(bytes[i + 1]);
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            // A height of 300 is 0x012C and is stored as 01, then 2C. The loop's bound of i + 8
            // keeps these writes inside the file's bytes.
            bytes[i + 5] = static_cast<char>(height >> 8);
            bytes[i + 6] = static_cast<char>(height & 0xFF);
            bytes[i + 7] = static_cast<char>(width >> 8);
            bytes[i + 8] = static_cast<char>(width & 0xFF);
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << bytes;
            // The first match is the one patched; the rest of the file stays as it was.
            return;
        }
    }
    throw std::runtime_error("no frame header in " + path);
}
