#include "PanelTables.h"

#include "protocol/Commands.h"
#include "protocol/GeometryFrame.h"

using C = Control;
using F = TForm1;

const std::array<LedRow, kLedRowCount> kLedRows = {{
    {C::TrackBar_Scaler_X_Pos, C::Scaler_X_Pos, C::Button13, C::Button21, C::Label10, kPairRowX,
     &F::TrackBar_Scaler_X_PosChange, &F::Button13Click, &F::Button21Click},
    {C::TrackBar_Scaler_Y_Pos, C::Scaler_Y_Pos, C::Button14, C::Button27, C::Label11, kPairRowY,
     &F::TrackBar_Scaler_Y_PosChange, &F::Button14Click, &F::Button27Click},
    {C::TrackBar_Scaler_Width, C::Scaler_Width, C::Button15, C::Button26, C::Label12, kPairRowWidth,
     &F::TrackBar_Scaler_WidthChange, &F::Button15Click, &F::Button26Click},
    {C::TrackBar_Scaler_Height, C::Scaler_Height, C::Button17, C::Button25, C::Label13, kPairRowHeight,
     &F::TrackBar_Scaler_HeightChange, &F::Button17Click, &F::Button25Click},
    {C::TrackBar_Cut_X_Pos, C::Cut_X_Pos, C::Button16, C::Button24, C::Label17, kPairRowX,
     &F::TrackBar_Cut_X_PosChange, &F::Button16Click, &F::Button24Click},
    {C::TrackBar_Cut_Y_Pos, C::Cut_Y_Pos, C::Button20, C::Button23, C::Label16, kPairRowY,
     &F::TrackBar_Cut_Y_PosChange, &F::Button20Click, &F::Button23Click},
    {C::TrackBar_Cut_Width, C::Cut_Width, C::Button19, C::Button22, C::Label18, kPairRowWidth,
     &F::TrackBar_Cut_WidthChange, &F::Button19Click, &F::Button22Click},
    {C::Cut_Scaler_Height, C::Cut_Height, C::Button18, C::Button28, C::Label15, kPairRowHeight,
     &F::Cut_Scaler_HeightChange, &F::Button18Click, &F::Button28Click},
}};

const std::array<LedRectangle, 2> kLedRectangles = {{
    {C::Label9, kPairScalerGroup, C::Button29, &F::Button29Click, kOpScaler, 0},
    {C::Label14, kPairCutGroup, C::Button30, &F::Button30Click, kOpCut, 4},
}};

const uint32_t kColourChoices[7] = {0xFF0000, 0x00FF00, 0xFFFF80, 0x8000FF, 0x000000, 0xFFFFFF, 0xC0C0C0};

const std::array<ColourButton, 13> kColourButtons = {{
    {C::BitBtn1, kOpColourSetA, 0, &F::BitBtn1Click},
    {C::BitBtn2, kOpColourSetA, 1, &F::BitBtn2Click},
    {C::BitBtn3, kOpColourSetA, 2, &F::BitBtn3Click},
    {C::BitBtn4, kOpColourSetA, 3, &F::BitBtn4Click},
    {C::BitBtn5, kOpColourSetA, 4, &F::BitBtn5Click},
    {C::BitBtn6, kOpColourSetA, 5, &F::BitBtn6Click},
    {C::BitBtn7, kOpColourSetB, 0, &F::BitBtn7Click},
    {C::BitBtn8, kOpColourSetB, 1, &F::BitBtn8Click},
    {C::BitBtn9, kOpColourSetB, 2, &F::BitBtn9Click},
    {C::BitBtn10, kOpColourSetB, 3, &F::BitBtn10Click},
    {C::BitBtn11, kOpColourSetB, 4, &F::BitBtn11Click},
    {C::BitBtn12, kOpColourSetB, 5, &F::BitBtn12Click},
    {C::BitBtn13, kOpColourSetB, 6, &F::BitBtn13Click},
}};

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
    static const std::vector<FormEventBinding> bindings = [] {
        using E = TForm1::Event;
        std::vector<FormEventBinding> list = {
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
        };
        for (const ColourButton& b : kColourButtons) list.push_back({b.button, E::Click, b.click});
        for (const LedRow& row : kLedRows) {
            list.push_back({row.slider, E::SliderChange, row.change});
            list.push_back({row.minus, E::Click, row.stepDown});
            list.push_back({row.plus, E::Click, row.stepUp});
        }
        for (const LedRectangle& r : kLedRectangles) list.push_back({r.apply, E::Click, r.applyClick});
        return list;
    }();
    return bindings;
}
