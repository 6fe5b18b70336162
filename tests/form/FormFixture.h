#pragma once

#include "form/Unit1.h"
#include "support/FakePanel.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A program folder in a temporary folder (the logo, an empty fake /dev and
// /sys, ports/ for comN links) and the form over a recording fake window.
// Every test builds its own form, as a fresh start does.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    AppPaths paths() const;
    // Builds the form as start-up does; fails the test if it throws.
    TForm1& startForm();
    void click(Control control) { view.Click(*form, control); }
    void click(Control control, int times) {
        for (int i = 0; i < times; ++i) click(control);
    }
    void moveSlider(Control slider, int position) { view.MoveSlider(*form, slider, position); }
    void choose(Control list, int index) { view.Choose(list, index); }

    TempDir folder;
    FakePanel view;
    std::unique_ptr<TForm1> form;
    std::filesystem::path startDir;
};

// "FF 08 2D …" for messages.
std::string Hex(const std::vector<uint8_t>& bytes);
