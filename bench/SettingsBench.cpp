// How long reading the settings takes for large files of several shapes:
// every shape should cost time in proportion to the file's size.
//   settings_bench [MEGABYTES]    (default 50)

#include "settings/Settings.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Appends whole pieces until the text holds at least `bytes`, so no line is cut and the result may
// run over by up to one byte less than a piece: 1 MB of the 11-byte "Key=Value\r\n" takes 95326
// pieces, 1048586 bytes. `piece` must not be empty, or the loop would not end.
std::string Repeat(const std::string& piece, size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) text += piece;
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const size_t bytes = megabytes * 1024 * 1024;
    const struct {
        const char* shape;
        std::string text;
    } files[] = {
        {"lines without '=' (a)", Repeat("a\n", bytes)},
        {"'[' lines without ']'", Repeat("[\n", bytes)},
        {"key=value lines", Repeat("Key=Value\r\n", bytes)},
        {"sections of keys, ours last",
         Repeat("[Other]\r\nTitle=x\r\nLanguage_Select=0\r\n", bytes) + "[Normal]\r\nLanguage_Select=1\r\n"},
    };
    const std::string path = "/tmp/lcdwall-settings-bench-" + std::to_string(getpid()) + ".ini";
    std::printf("settings read, %zu MB files:\n", megabytes);
    for (const auto& file : files) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << file.text;
        }
        const auto start = std::chrono::steady_clock::now();
        const PanelSettings settings = ReadPanelSettings(path);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("  %-30s %6.2f s  (language %d, peak RSS %ld MB)\n", file.shape, seconds,
                    settings.languageIndex, usage.ru_maxrss / 1024);
    }
    std::remove(path.c_str());
    return 0;
}
