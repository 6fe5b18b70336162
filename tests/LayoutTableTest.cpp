// The control table generated from Unit1.ui, from which the Win32 window is
// built: every control once, with the places, texts and tab order the window
// definition gives.

#include "faces/Layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

const ControlLayout& Find(Control control) {
    const auto& all = ControlLayouts();
    return *std::find_if(all.begin(), all.end(),
                         [control](const ControlLayout& l) { return l.control == control; });
}

TEST(LayoutTable, HoldsEveryControlOnce) {
    std::set<Control> seen;
    for (const ControlLayout& layout : ControlLayouts()) {
        // insert() reports false for a control already seen, which finds duplicates; the count
        // after the loop finds missing ones. Only both together show that each is there exactly
        // once.
        EXPECT_TRUE(seen.insert(layout.control).second) << ControlName(layout.control);
    }
    EXPECT_EQ(seen.size(), kControlCount);
}

TEST(LayoutTable, PlacesAreInTheWindowsClientArea) {
    struct Case {
        Control control;
        int x, y, width, height;
        bool visible;
    };
    // GroupBox1 lies at 8,8: its controls' places are offset by it.
    const Case cases[] = {
        {Control::GroupBox1, 8, 8, 465, 497, true},     {Control::com_lable, 24, 30, 65, 13, true},
        {Control::ComboBox_COM, 96, 25, 97, 21, true},  {Control::Memo1, 24, 168, 273, 321, true},
        {Control::Image1, 312, 384, 153, 105, true},    {Control::Button2, 568, 22, 57, 25, false},
        {Control::CheckBox1, 704, 497, 200, 17, false},  // in the hidden GroupBox2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ControlName(c.control));
        const ControlLayout& l = Find(c.control);
        EXPECT_EQ(l.x, c.x);
        EXPECT_EQ(l.y, c.y);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.visible, c.visible);
    }
}

TEST(LayoutTable, WhatLiesBeyondItsGroupBoxIsNotSeen) {
    std::vector<std::string> unseen;
    for (const ControlLayout& layout : ControlLayouts()) {
        // The visible flag and IsSeen() differ on purpose: a control may be switched on and still
        // lie outside the box that holds it, where nothing of it shows. The names come in the
        // table's order, so the expected list depends on that order too.
        if (layout.visible && !IsSeen(layout)) unseen.push_back(ControlName(layout.control));
    }
    EXPECT_EQ(unseen, (std::vector<std::string>{"Button5", "Button9", "Button10", "Button12"}));
    EXPECT_TRUE(IsSeen(Find(Control::Button6)));
    EXPECT_FALSE(IsSeen(Find(Control::CheckBox1)));  // the hidden LED panel
}

TEST(LayoutTable, KindsTextsItemsAndTabOrder) {
    EXPECT_EQ(Find(Control::Image1).kind, ControlKind::Picture);
    EXPECT_EQ(Find(Control::Label1).kind, ControlKind::Label);
    EXPECT_EQ(Find(Control::TrackBar_Cut_X_Pos).kind, ControlKind::TrackBar);
    EXPECT_EQ(Find(Control::text_edit).kind, ControlKind::Edit);
    EXPECT_EQ(std::u16string(Find(Control::Label1).text), u"User Logo:");
    EXPECT_EQ(std::u16string(Find(Control::text_edit).text), u"Welcome.....");
    EXPECT_EQ(std::u16string(Find(Control::Button28).text), u"+");
    EXPECT_EQ(Find(Control::Button28).pointSize, 10);

    const ControlLayout& scenes = Find(Control::ComboBox1);
    // Nine named scenes and an empty tenth entry, which counts as an item like the others.
    ASSERT_EQ(scenes.items.size(), 10u);
    EXPECT_EQ(std::u16string(scenes.items[8]), u"scene 9");
    EXPECT_EQ(std::u16string(scenes.items[9]), u"");
    EXPECT_EQ(scenes.currentIndex, 0);
    EXPECT_EQ(Find(Control::ComboBox3).items.size(), 32u);
    // -1 means that no entry is selected, unlike the scene list, which starts on its first.
    EXPECT_EQ(Find(Control::ComboBox_COM).currentIndex, -1);

    const ControlLayout& slider = Find(Control::TrackBar_Scaler_X_Pos);
    EXPECT_EQ(slider.minimum, 0);
    EXPECT_EQ(slider.maximum, 100);
    // The slider starts in the middle of its range; the end-to-end test of the LED panel relies on
    // this for the values it leaves untouched.
    EXPECT_EQ(slider.value, 50);
    EXPECT_EQ(slider.tickInterval, 5);
    EXPECT_EQ(slider.pageStep, 5);

    EXPECT_EQ(Find(Control::ComboBox_COM).tabIndex, 0);
    EXPECT_EQ(Find(Control::com_connect).tabIndex, 1);
    EXPECT_EQ(Find(Control::Button_reflash).tabIndex, 14);
    EXPECT_EQ(Find(Control::Memo1).tabIndex, 32);
    // A label takes no part in the tab order, which -1 stands for; 0 is the first real place.
    EXPECT_EQ(Find(Control::Label1).tabIndex, -1);
}

}  // namespace
