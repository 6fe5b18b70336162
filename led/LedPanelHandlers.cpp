// TForm1's LED picture panel: which of its controls the operator may use.

#include "app/Unit1.h"

void TForm1::UpdateLedPanelState() {
    const bool enabled = CheckBox1->isChecked();
    QWidget* const panel[] = {
        Label9, Label10, Label11, Label12, Label13,
        Label14, Label17, Label16, Label18, Label15,
        Button13, Button14, Button15, Button17, Button16, Button20, Button19, Button18,
        TrackBar_Scaler_X_Pos, TrackBar_Scaler_Y_Pos, TrackBar_Scaler_Width, TrackBar_Scaler_Height,
        TrackBar_Cut_X_Pos, TrackBar_Cut_Y_Pos, TrackBar_Cut_Width, Cut_Scaler_Height,
        Button21, Button27, Button26, Button25, Button24, Button23, Button22, Button28,
        Scaler_X_Pos, Scaler_Y_Pos, Scaler_Width, Scaler_Height,
        Cut_X_Pos, Cut_Y_Pos, Cut_Width, Cut_Height,
        Button29, Button30,
    };
    for (QWidget* control : panel) control->setEnabled(enabled);
}
