// Writes the logo target's seed corpus: small JPEG files, one for each way
// of coding that LoadLogo's decoder takes a different path for, into the
// folder given as the argument (scripts/fuzz.sh adds the shipped logo).
//   logo_seeds FOLDER

#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

struct Seed {
    const char* name;
    int width;
    int height;
    J_COLOR_SPACE input;   // what the samples are
    J_COLOR_SPACE stored;  // how the file stores them
    bool progressive = false;
    bool arithmetic = false;
    unsigned restartInterval = 0;
    bool fullChroma = false;  // 4:4:4 instead of libjpeg's 4:2:0
};

bool Write(const std::string& folder, const Seed& seed) {
    const std::string path = folder + "/" + seed.name + ".jpg";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);  // a failure here ends the program
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(seed.width);
    cinfo.image_height = static_cast<JDIMENSION>(seed.height);
    cinfo.input_components = seed.input == JCS_GRAYSCALE ? 1 : seed.input == JCS_CMYK ? 4 : 3;
    cinfo.in_color_space = seed.input;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, seed.stored);
    jpeg_set_quality(&cinfo, 50, TRUE);
    if (seed.progressive) jpeg_simple_progression(&cinfo);
    cinfo.arith_code = seed.arithmetic ? TRUE : FALSE;
    cinfo.restart_interval = seed.restartInterval;
    if (seed.fullChroma) {
        for (int c = 0; c < cinfo.num_components; ++c) {
            cinfo.comp_info[c].h_samp_factor = 1;
            cinfo.comp_info[c].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&cinfo, TRUE);
    // A diagonal gradient, so that the blocks are not all alike.
    std::vector<JSAMPLE> row(static_cast<size_t>(seed.width) * static_cast<size_t>(cinfo.input_components));
    while (cinfo.next_scanline < cinfo.image_height) {
        for (size_t i = 0; i < row.size(); ++i) {
            row[i] = static_cast<JSAMPLE>((i * 7 + cinfo.next_scanline * 13) & 0xFF);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const Seed seeds[] = {
        {"baseline", 16, 16, JCS_RGB, JCS_YCbCr},
        {"one-pixel", 1, 1, JCS_RGB, JCS_YCbCr},
        {"gray", 8, 8, JCS_GRAYSCALE, JCS_GRAYSCALE},
        {"full-chroma", 16, 8, JCS_RGB, JCS_YCbCr, false, false, 0, true},
        {"rgb-stored", 8, 8, JCS_RGB, JCS_RGB},
        {"progressive", 24, 16, JCS_RGB, JCS_YCbCr, true},
        {"arithmetic", 16, 16, JCS_RGB, JCS_YCbCr, false, true},
        {"restarts", 32, 16, JCS_RGB, JCS_YCbCr, false, false, 1},
        {"cmyk", 8, 8, JCS_CMYK, JCS_CMYK},
        {"ycck", 16, 16, JCS_CMYK, JCS_YCCK},
        // Just larger than the window's 153 × 105 box: decoded below full scale.
        {"box", 160, 112, JCS_RGB, JCS_YCbCr},
    };
    for (const Seed& seed : seeds) {
        if (!Write(argv[1], seed)) {
            std::perror(argv[1]);
            return 1;
        }
    }
    return 0;
}
