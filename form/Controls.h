#pragma once

#include <cstddef>
#include <cstdint>

// Every control of the panel's window, by the name the window definition
// gives it. The form asks its window for a control by this enum; each face
// finds its own widget or window handle by the control's name.
//
// The list is written once here and expands into the enum and the name
// table, so the two cannot drift apart.
// The rows stay as written (the formatter cannot lay out this macro).
// clang-format off
#define LCDWALL_CONTROLS(X)                                                        \
    X(GroupBox1) X(com_lable) X(ComboBox_COM) X(com_connect) X(Button_reflash)     \
    X(language_select) X(Label2) X(ComboBox1) X(Button7) X(Button8) X(Label4)      \
    X(ComboBox2) X(Label6) X(ComboBox3) X(Button6) X(Button11) X(Label19)          \
    X(Memo1) X(Label1) X(Image1) X(Label8) X(Button2) X(Button3) X(Label3)         \
    X(Button4) X(Button5) X(Label5) X(Button9) X(Button10) X(Label7) X(BitBtn1)    \
    X(BitBtn2) X(BitBtn3) X(BitBtn4) X(BitBtn5) X(BitBtn6) X(BitBtn7) X(BitBtn8)   \
    X(BitBtn9) X(BitBtn10) X(BitBtn11) X(BitBtn12) X(BitBtn13) X(text_edit)        \
    X(Button12) X(GroupBox2) X(CheckBox1) X(Label9) X(Label14) X(Label10)          \
    X(Button13) X(TrackBar_Scaler_X_Pos) X(Button21) X(Scaler_X_Pos) X(Label11)    \
    X(TrackBar_Scaler_Y_Pos) X(Button27) X(Scaler_Y_Pos) X(Label12)                \
    X(TrackBar_Scaler_Width) X(Button26) X(Scaler_Width) X(Label13) X(Button17)    \
    X(TrackBar_Scaler_Height) X(Button25) X(Scaler_Height) X(Label17) X(Button16)  \
    X(TrackBar_Cut_X_Pos) X(Button24) X(Cut_X_Pos) X(Label16) X(TrackBar_Cut_Y_Pos) \
    X(Button23) X(Cut_Y_Pos) X(Label18) X(TrackBar_Cut_Width) X(Button22)          \
    X(Cut_Width) X(Label15) X(Button18) X(Cut_Scaler_Height) X(Button28)           \
    X(Cut_Height) X(Button29) X(Button30) X(Button14) X(Button15) X(Button20)      \
    X(Button19)
// clang-format on

enum class Control : uint8_t {
#define LCDWALL_CONTROL_ENUM(name) name,
    LCDWALL_CONTROLS(LCDWALL_CONTROL_ENUM)
#undef LCDWALL_CONTROL_ENUM
};

constexpr const char* kControlNames[] = {
#define LCDWALL_CONTROL_NAME(name) #name,
    LCDWALL_CONTROLS(LCDWALL_CONTROL_NAME)
#undef LCDWALL_CONTROL_NAME
};

constexpr size_t kControlCount = sizeof kControlNames / sizeof kControlNames[0];

constexpr const char* ControlName(Control control) {
    return kControlNames[static_cast<size_t>(control)];
}
constexpr size_t ControlIndex(Control control) {
    return static_cast<size_t>(control);
}
