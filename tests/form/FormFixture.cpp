/*
 * Gives each test a program folder of its own, builds the form over the fake window when the test
 * asks, and destroys the form before the working directory goes back to where it was.
 */
#include "FormFixture.h"

#include <cstdio>

void FormTest::SetUp() {
    startDir = std::filesystem::current_path();
    folder.layOutProgramFolder(LCDWALL_DEFAULT_LOGO);
}

void FormTest::TearDown() {
    form.reset();
    std::filesystem::current_path(startDir);
}

AppPaths FormTest::paths() const {
    return {"/opt/lcdwall/lcdwall",
            folder.path(),
            {folder.file("ports"), folder.file("dev"), folder.file("sys"), folder.file("locks"), {}},
            {}};
}

TForm1& FormTest::startForm() {
    // The new form is built before the old one is destroyed, so a test that restarts resets `form`
    // first.
    form = std::make_unique<TForm1>(view, paths());
    return *form;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t b : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X ", b);
        text += pair;
    }
    return text;
}
