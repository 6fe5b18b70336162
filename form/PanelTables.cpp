#include "PanelTables.h"
#include "Unit1.h"

using C = Control;
using F = TForm1;

const uint32_t kColourChoices[7] = {0xFF0000, 0x00FF00, 0xFFFF80, 0x8000FF, 0x000000, 0xFFFFFF, 0xC0C0C0};

const std::array<CaptionedControl, 21> kCaptionedControls = {{
    {C::com_lable, kPairPortLabel}, {C::Button_reflash, kPairRefresh}, {C::Label2, kPairScenes},
    {C::Button2, kPairTextOpen},    {C::Button3, kPairTextClose},      {C::Label3, kPairTextSize},
    {C::Button4, kPairSizeSmall},   {C::Button5, kPairSizeMiddle},     {C::Button6, kPairSwitch},
    {C::Label4, kPairInput},        {C::Button7, kPairSceneLoad},      {C::Button8, kPairSceneSave},
    {C::Label5, kPairSpeed},        {C::Button9, kPairSpeedStill},     {C::Button10, kPairSpeedMiddle},
    {C::Button11, kPairSwitchAll},  {C::Label6, kPairOutput},          {C::Label7, kPairBackgroundColour},
    {C::Label8, kPairTextSettings}, {C::Button12, kPairSend},          {C::CheckBox1, kPairLedFunction},
}};

const std::vector<FormEventBinding>& FormEventBindings() {
    using E = TForm1::Event;
    // The alike controls' bindings come from their rows: each control to
    // its handler named control + event.
    // clang-format off
#define LCDWALL_COLOUR_BUTTON_BINDING(button, op, choice)                             \
    {C::button, E::Click, &F::button##Click},
#define LCDWALL_LED_ROW_BINDINGS(slider, valueLabel, minus, plus, caption, pair)      \
    {C::slider, E::SliderChange, &F::slider##Change},                                 \
    {C::minus, E::Click, &F::minus##Click},                                           \
    {C::plus, E::Click, &F::plus##Click},
#define LCDWALL_LED_RECTANGLE_BINDING(caption, pair, apply, op, firstRow)             \
    {C::apply, E::Click, &F::apply##Click},
    // clang-format on
    static const std::vector<FormEventBinding> bindings = {
        {C::Button_reflash, E::Click, &F::Button_reflashClick},
        {C::com_connect, E::Click, &F::com_connectClick},
        {C::language_select, E::Click, &F::language_selectClick},
        {C::Button6, E::Click, &F::Button6Click},
        {C::Button11, E::Click, &F::Button11Click},
        {C::Button7, E::Click, &F::Button7Click},
        {C::Button8, E::Click, &F::Button8Click},
        {C::Button2, E::Click, &F::Button2Click},
        {C::Button3, E::Click, &F::Button3Click},
        {C::Button4, E::Click, &F::Button4Click},
        {C::Button5, E::Click, &F::Button5Click},
        {C::Button9, E::Click, &F::Button9Click},
        {C::Button10, E::Click, &F::Button10Click},
        {C::Button12, E::Click, &F::Button12Click},
        {C::CheckBox1, E::Click, &F::CheckBox1Click},
        // clang-format off
        LCDWALL_COLOUR_BUTTONS(LCDWALL_COLOUR_BUTTON_BINDING)
        LCDWALL_LED_ROWS(LCDWALL_LED_ROW_BINDINGS)
        LCDWALL_LED_RECTANGLES(LCDWALL_LED_RECTANGLE_BINDING)
        // clang-format on
    };
#undef LCDWALL_COLOUR_BUTTON_BINDING
#undef LCDWALL_LED_ROW_BINDINGS
#undef LCDWALL_LED_RECTANGLE_BINDING
    return bindings;
}
