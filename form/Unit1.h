#pragma once

#include "Controls.h"
#include "PanelView.h"
#include "Ticker.h"
#include "control/ControlServer.h"
#include "i18n/Captions.h"
#include "i18n/Texts.h"
#include "led/LedGeometry.h"
#include "log/LogFile.h"
#include "network/NetworkPorts.h"
#include "protocol/Commands.h"
#include "routing/Labels.h"
#include "routing/RoutingRecord.h"
#include "serial/PortDiscovery.h"
#include "serial/PortList.h"
#include "serial/Serialport.h"
#include "videohub/VideohubServer.h"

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

// An error that stops start-up; its message (UTF-8) goes to the error box.
class PanelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The panel's one window, without any window toolkit: the start-up sequence
// and one handler per control event, named control + event. It reaches its
// controls only through the PanelView it is given; the serial port, the
// tables, the language and the LED values are its own, built with it and
// gone with it. Each handler runs to its end on the user-interface thread.
class TForm1 {
public:
    // Runs the start-up sequence. Throws PanelError when the logo cannot be
    // loaded; the window must then not be shown.
    TForm1(PanelView& view, const AppPaths& paths);
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Adds "yyyy-mm-dd hh:nn:ss " and the text as the log's new last line.
    void AppendLogLine(const std::string& text);
    // Sets every translated caption and the title for the current language.
    void ApplyCaptions();
    // What became of a command.
    enum class SendOutcome {
        Sent,          // every byte went to the port
        NotConnected,  // the port was closed, or the device turned out to be gone
        NotSent,       // the line did not take a byte in time; the rest was not tried
    };
    // Writes the bytes to the port when it is open; otherwise, or when the
    // device turns out to be gone, logs the not-connected line instead (a
    // lost port is closed). A stalled line logs the not-sent line.
    SendOutcome SendCommand(const uint8_t* data, int length);
    // Logs "CMD: " and the bytes in hex.
    void LogCommandBytes(const uint8_t* data, int length);

    // A control client's command that reaches the device, run as the
    // window's buttons run theirs: a log line naming the client, then
    // SendCommand, the pause and the echo. The reply for the client.
    std::string RunClientCommand(const std::string& client, const ControlRequest& request);
    // A Videohub client's routing block: each route as RunClientCommand
    // runs it, until one does not go out (false then; none when the port is
    // closed).
    bool RunClientRoutes(const std::string& client, const std::vector<std::pair<int, int>>& routes);
    // A client's names for inputs or outputs (0-based channels, "" : none):
    // kept in labels.ini and shown in the lists; false, with nothing
    // changed, when the file cannot be written.
    bool NameChannels(const std::string& client, bool inputs,
                      const std::vector<std::pair<int, std::string>>& names);
    // The routing as commanded, as the panel keeps it (and its file).
    const RoutingRecord& Record() const { return m_record; }
    // The names of the inputs and outputs (labels.ini).
    const ChannelLabels& Labels() const { return m_labels; }
    // The control server and the Videohub router, when lcdwall.ini enables
    // them and they listen.
    const ControlServer* Server() const { return m_control.get(); }
    const VideohubServer* Videohub() const { return m_videohub.get(); }
    // Enables the LED picture panel's 44 controls when CheckBox1 is ticked.
    void UpdateLedPanelState();
    // The panel's serial port; the mutable one lets a test talk over the
    // open line directly.
    const TSerialPort& Port() const { return m_port; }
    TSerialPort& Port() { return m_port; }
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

    // Control frames: text open/close, size, speed, the two colour sets.
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button9Click();
    void Button10Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void BitBtn10Click();
    void BitBtn11Click();
    void BitBtn12Click();
    void BitBtn13Click();

    // The text message upload.
    void Button12Click();

    // The LED picture panel: the sliders' change operations, the step
    // buttons ("-" then "+" of each row), the two apply buttons and the LED
    // function switch.
    void TrackBar_Scaler_X_PosChange();
    void TrackBar_Scaler_Y_PosChange();
    void TrackBar_Scaler_WidthChange();
    void TrackBar_Scaler_HeightChange();
    void TrackBar_Cut_X_PosChange();
    void TrackBar_Cut_Y_PosChange();
    void TrackBar_Cut_WidthChange();
    void Cut_Scaler_HeightChange();
    void Button13Click();
    void Button21Click();
    void Button14Click();
    void Button27Click();
    void Button15Click();
    void Button26Click();
    void Button17Click();
    void Button25Click();
    void Button16Click();
    void Button24Click();
    void Button20Click();
    void Button23Click();
    void Button19Click();
    void Button22Click();
    void Button18Click();
    void Button28Click();
    void Button29Click();
    void Button30Click();
    void CheckBox1Click();

    // What a face reports: a click of a button or check box (after a check
    // box changed its state), or any movement notice of a slider. Runs the
    // control's handler; a control without one is ignored.
    enum class Event { Click, SliderChange };
    void Dispatch(Control control, Event event);

private:
    void ReadSettings();
    // The port list's and the connect button's tooltips: which device each
    // COM name stands for, whether the panel holds it, why it failed.
    void UpdatePortToolTips();
    void LoadLogo();
    // The message box, with client commands that arrive meanwhile held
    // until it is closed.
    void ShowBox(PanelView::BoxIcon icon, const std::string& title, const std::string& text);
    // The routing record from its file; a file that cannot be read starts
    // an empty record, with a log line.
    void LoadRecord();
    // Feeds the bytes that went to the line to the record, tells the
    // control clients, and writes the record's file when it changed.
    void RecordSent(const uint8_t* data, int length);
    // The names of labels.ini; a line that cannot be taken is left out with
    // a log line.
    void LoadLabels();
    // The input and output lists with the channels' names ("3 Camera 3"), or
    // the form's own entries when no channel has one.
    void ShowLabelsInLists();
    // The control server and the Videohub router of lcdwall.ini, when it
    // names them; a log line says where each listens or why it does not.
    void StartListeners();
    // Reads the listener's section; false when nothing is to listen (a
    // refused setting is logged).
    bool ListenerSettings(const char* section, Text notStarted, uint16_t defaultPort,
                          ListenSettings& settings);
    // Logs where the listener listens, or why it could not; whether it does.
    bool Listening(SocketStatus status, const ListenSettings& settings, Text listening, Text notStarted,
                   const std::string& where);
    // The log file of lcdwall.ini's [Log] Folder=, when it names one.
    void StartLogFile();
    // How the listeners hand their clients' requests to this thread.
    std::function<void(std::function<void()>)> FormThreadPost();
    // Opens the port again for a client when it was lost (not closed by the
    // operator) and lcdwall.ini asks for it.
    void ReopenLostPort();
    // While the port is open, looks at it every 250 ms from the window's
    // thread (CheckLine), so that a link the server closed or a device
    // pulled out shows at once, not at the next command.
    void WatchLineWhileOpen();
    // The port lost while idle is closed as a failed write would have
    // closed it: the connect button shows Open, the tooltip says why; the
    // log says nothing until the next command.
    void CheckLine();
    // Opens the port for `portNumber`, with the wait cursor while it waits.
    bool OpenPort(int portNumber);
    void SendControlFrame(uint8_t op, uint8_t p1);
    // Sends an ASCII command, pauses (0: not at all) and echoes it, unless
    // the line stalled.
    SendOutcome SendAndEcho(const Bytes& command, int pauseMs);
    void ColourButtonClick(int button);
    void LedSliderChange(int row);
    void LedStep(int row, int delta);
    void SetLedSliderPosition(int row, int position);
    void SendGeometry(int rectangle);

    PanelView& m_view;
    AppPaths m_paths;
    // The port and the tables it looks its devices up in come first, so that
    // they go last: the port closes a line still open after the listeners
    // and the line's watch have stopped, and before the roots and the
    // network ports it reads go.
    PortListRoots m_portRoots;        // where COM numbers lead on Linux
    NetworkPortTable m_networkPorts;  // the COM numbers that lead to serial device servers (ports.ini)
    TSerialPort m_port{m_portRoots, &m_networkPorts};
    CaptionTableType m_captions = BuiltInCaptions();
    PortNameTableType m_portNames = MakePortNameTable();
    uint8_t m_language = 0;                   // 0 Chinese, 1 English
    DiscoveredPortArray m_discoveredPorts{};  // the COM numbers the port list shows, in its order
    uint8_t m_discoveredPortCount = 0;
    LedGeometryValues m_ledGeometry = kLedInitialValues;
    int m_lastPortNumber = 0;                  // the COM number the connect button last tried, 0: none
    std::map<int, std::string> m_portDevices;  // the device behind each COM number, at the last scan
    RoutingRecord m_record;
    ChannelLabels m_labels;
    bool m_listsNamed = false;         // the lists show names, not the form's own entries
    bool m_recordWriteFailed = false;  // logged once until a write succeeds again
    bool m_reconnect = false;          // lcdwall.ini: a lost port is opened again for a client
    bool m_portLost = false;           // the port was closed because its device went, not by the operator
    int m_boxesOpen = 0;
    std::deque<std::function<void()>> m_heldWork;  // client commands that came while a box was open
    // Gone with the form: work posted to the window's thread finds it so.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<Ticker> m_lineWatch;  // while the port is open
    std::unique_ptr<LogFile> m_logFile;   // every log line also on disk, when lcdwall.ini asks
    // Last: they stop before anything they reach goes.
    std::unique_ptr<ControlServer> m_control;
    std::unique_ptr<VideohubServer> m_videohub;
};

// Each control event that has a handler: the faces connect exactly these.
struct FormEventBinding {
    Control control;
    TForm1::Event event;
    void (TForm1::*handler)();
};
const std::vector<FormEventBinding>& FormEventBindings();
