#pragma once

#include "Controls.h"
#include "PanelTables.h"
#include "PanelView.h"
#include "gateway/Gateway.h"
#include "i18n/Captions.h"
#include "i18n/Texts.h"
#include "led/LedGeometry.h"
#include "protocol/Commands.h"
#include "serial/PortDiscovery.h"
#include "serial/PortList.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Where the program's files are: the settings file, the logo and the ports/
// overrides live in programFolder. For a copy in a folder of its own, that is
// the program's folder; for an installed copy (kInstalledMarker beside the
// program), the user's own folder, and the shipped defaults (the logo) are
// read from defaultsFolder until the user puts their own there.
struct AppPaths {
    std::string executable;     // the running program, for the error box's title
    std::string programFolder;  // made the working directory at start-up
    PortListRoots ports;
    std::string defaultsFolder;  // empty: programFolder holds everything
};

// The paths of the copy whose program is `executable` in `programFolder`:
// its files beside it; or, when kInstalledMarker is there, in `userFolder`
// (made when missing), with the defaults beside the program. The ports/
// roots are left to the face.
AppPaths CopyPaths(const std::string& executable, const std::string& programFolder,
                   const std::string& userFolder);
// The paths of the running program (the platform names its file), with the
// ports/ roots of its folder.
AppPaths ProgramAppPaths();

// An error that stops start-up; its message (UTF-8) goes to the error box.
class PanelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The panel's one window, without any window toolkit: the start-up sequence
// and one handler per control event, named control + event. It reaches its
// controls only through the PanelView it is given, and the line only
// through its gateway (the port, the record, the names, the log, the
// listeners); the tables, the language and the LED values are its own,
// built with it and gone with it. Each handler runs to its end on the
// user-interface thread, which is the gateway's thread.
class TForm1 {
public:
    // Runs the start-up sequence. Throws PanelError when the logo cannot be
    // loaded; the window must then not be shown.
    TForm1(PanelView& view, const AppPaths& paths);
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Adds "yyyy-mm-dd hh:nn:ss " and the text as the log's new last line.
    void AppendLogLine(const std::string& text) { m_gateway.Log(text); }
    // Sets every translated caption and the title for the current language.
    void ApplyCaptions();
    // What became of a command.
    using SendOutcome = CommandOutcome;
    // Writes the bytes to the port when it is open; otherwise, or when the
    // device turns out to be gone, logs the not-connected line instead (a
    // lost port is closed). A stalled line logs the not-sent line.
    SendOutcome SendCommand(const uint8_t* data, int length) { return m_gateway.SendCommand(data, length); }
    // Logs "CMD: " and the bytes in hex.
    void LogCommandBytes(const uint8_t* data, int length) { m_gateway.LogCommandBytes(data, length); }

    // The core beneath the window: the line, the record, the names, the log
    // and the listeners.
    const Gateway& Core() const { return m_gateway; }
    Gateway& Core() { return m_gateway; }
    // Enables the LED picture panel's 44 controls when CheckBox1 is ticked.
    void UpdateLedPanelState();
    // The window's language: 0 Chinese, 1 English (another value from the
    // settings file shows English).
    uint8_t Language() const { return m_language; }
    // The LED picture panel's eight values, as the sliders and the step
    // buttons left them.
    const LedGeometryValues& LedGeometry() const { return m_ledGeometry; }

    // Port selection and language.
    void Button_reflashClick();
    void com_connectClick();
    void language_selectClick();

    // Routing and scenes.
    void Button6Click();
    void Button11Click();
    void Button7Click();
    void Button8Click();

    // Control frames: text open/close, size, speed.
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button9Click();
    void Button10Click();

    // The text message upload.
    void Button12Click();

    // The LED function switch, which enables the LED picture panel.
    void CheckBox1Click();

    // The handlers of the alike controls, one per control of the rows in
    // PanelTables.h and named control + event, each running its row's
    // action: the colour buttons' BitBtn1Click ... BitBtn13Click send their
    // control frame; the LED rows' slider changes (TrackBar_Scaler_X_PosChange
    // ... Cut_Scaler_HeightChange) take the slider's value, their "-" and "+"
    // buttons (Button13Click, Button21Click, ...) step it by one; the apply
    // buttons Button29Click and Button30Click send their rectangle.
    // clang-format off
#define LCDWALL_COLOUR_BUTTON_HANDLER(button, op, choice)                             \
    void button##Click() { ColourButtonClick(ColourButtonOf(Control::button)); }
#define LCDWALL_LED_ROW_HANDLERS(slider, valueLabel, minus, plus, caption, pair)      \
    void slider##Change() { LedSliderChange(LedRowOf(Control::slider)); }             \
    void minus##Click() { LedStep(LedRowOf(Control::slider), -1); }                   \
    void plus##Click() { LedStep(LedRowOf(Control::slider), +1); }
#define LCDWALL_LED_RECTANGLE_HANDLER(caption, pair, apply, op, firstRow)             \
    void apply##Click() { SendGeometry(LedRectangleOf(Control::apply)); }
    LCDWALL_COLOUR_BUTTONS(LCDWALL_COLOUR_BUTTON_HANDLER)
    LCDWALL_LED_ROWS(LCDWALL_LED_ROW_HANDLERS)
    LCDWALL_LED_RECTANGLES(LCDWALL_LED_RECTANGLE_HANDLER)
#undef LCDWALL_COLOUR_BUTTON_HANDLER
#undef LCDWALL_LED_ROW_HANDLERS
#undef LCDWALL_LED_RECTANGLE_HANDLER
    // clang-format on

    // What a face reports: a click of a button or check box (after a check
    // box changed its state), or any movement notice of a slider. Runs the
    // control's handler; a control without one is ignored.
    enum class Event { Click, SliderChange };
    void Dispatch(Control control, Event event);

private:
    // What the gateway asks of the window (Unit1.cpp): the log's lines and
    // the pauses to the window, the port's and the names' changes to the
    // captions and the lists, and work for the window's thread held while a
    // message box is open.
    std::unique_ptr<GatewayHost> MakeGatewayHost();
    void RunOnWindowThread(std::function<void()> work);

    void ReadSettings();
    // The port list's and the connect button's tooltips: which device each
    // COM name stands for, whether the panel holds it, why it failed.
    void UpdatePortToolTips();
    void LoadLogo();
    // The message box, with client commands that arrive meanwhile held
    // until it is closed.
    void ShowBox(PanelHost::BoxIcon icon, const std::string& title, const std::string& text);
    // The input and output lists with the channels' names ("3 Camera 3"), or
    // the form's own entries when no channel has one.
    void ShowLabelsInLists();
    void SendControlFrame(uint8_t op, uint8_t p1);
    void ColourButtonClick(int button);
    void LedSliderChange(int row);
    void LedStep(int row, int delta);
    void SetLedSliderPosition(int row, int position);
    void SendGeometry(int rectangle);

    PanelView& m_view;
    AppPaths m_paths;
    // Gone with the form: work posted to the window's thread finds it so.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_boxesOpen = 0;
    std::deque<std::function<void()>> m_heldWork;  // client commands that came while a box was open
    std::unique_ptr<GatewayHost> m_host = MakeGatewayHost();
    // The gateway comes before the form's own state, so that it goes after
    // it: the listeners stop, the log file is written and the port closes
    // once the form has nothing left to show.
    Gateway m_gateway;
    CaptionTableType m_captions = BuiltInCaptions();
    PortNameTableType m_portNames = MakePortNameTable();
    uint8_t m_language = 0;                   // 0 Chinese, 1 English
    DiscoveredPortArray m_discoveredPorts{};  // the COM numbers the port list shows, in its order
    uint8_t m_discoveredPortCount = 0;
    LedGeometryValues m_ledGeometry = kLedInitialValues;
    bool m_listsNamed = false;  // the lists show names, not the form's own entries
};

// Each control event that has a handler: the faces connect exactly these.
struct FormEventBinding {
    Control control;
    TForm1::Event event;
    void (TForm1::*handler)();
};
const std::vector<FormEventBinding>& FormEventBindings();
