#pragma once

#include "GatewaySettings.h"
#include "RouterState.h"
#include "Ticker.h"
#include "discovery/Announcer.h"
#include "listeners/Listener.h"
#include "log/LogFile.h"
#include "network/NetworkPorts.h"
#include "protocol/MatrixCommand.h"
#include "routing/Labels.h"
#include "routing/RoutingRecord.h"
#include "schedule/CivilTime.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleState.h"
#include "schedule/ScheduleView.h"
#include "schedule/Scheduler.h"
#include "serial/PortList.h"
#include "serial/Serialport.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// How much a log line matters: a warning says that something did not work
// (a command not sent, a file not read, a listener not started, the port
// lost); the journal shows it so.
enum class LogLevel { Info, Warning };

// What the gateway asks of the face that runs it: the window, or the
// service with no window.
class GatewayHost {
public:
    virtual ~GatewayHost() = default;
    // Runs `work` on the gateway's thread once it is free, in the order of
    // the calls. Safe from any thread; never waits.
    virtual void Post(std::function<void()> work) = 0;
    // A line was logged, its time stamp in front.
    virtual void LineLogged(const std::string& line, LogLevel level) = 0;
    // The port opened or closed other than by the face's own OpenPort or
    // ClosePort: lost on a write or while idle, opened again for a client or
    // by KeepPortOpen.
    virtual void PortChanged() = 0;
    // The names changed (a client named a channel, or a reload read them).
    virtual void NamesChanged() {}
    // The blocking wait after a command, on the gateway's thread.
    virtual void Pause(int milliseconds) = 0;
    // A wait of up to 3 s (a network port's open) begins or ends.
    virtual void SetBusy(bool) {}
};

// The wait before the next try to open a kept port, after `previousMs` (0:
// none yet): `firstMs`, then twice the one before, at most `longestMs`.
int NextRetryMs(int previousMs, int firstMs, int longestMs);

// One look at the ports, as the gateway and --check take it: ports.ini in
// `configFolder` and the machine's ports, numbered around the network
// ports' numbers (`reserved`); the COM numbers present (nullopt when the
// platform's list cannot be read) and the device or address behind each.
struct PortScan {
    NetworkPortTable network;
    std::set<int> reserved;
    std::optional<std::vector<int>> numbers;
    std::map<int, std::string> devices;
};
PortScan ScanPortTables(const std::string& configFolder, PortListRoots roots);

// Where the gateway's files are.
struct GatewayPaths {
    std::string
        config;  // read: lcdwall.ini, ports.ini, the ports/ links; schedule.ini (written by its editors)
    std::string state;  // written: routing.txt, labels.ini, router.ini, schedule-runs.ini
    PortListRoots ports;
    std::string logFolder;  // the log file's folder when lcdwall.ini names none; empty: none
};

// The core beneath every face: the serial port and its tables, the routing
// record and its file, the channels' names, the log (to the face, to the log
// file, and the newest lines kept for those who attach later), the line's
// watch, the rule that reopens a lost port, and the listeners of
// lcdwall.ini. Every call but Post is made on the gateway's thread (the
// window's thread in the window), as is everything it calls on its host.
class Gateway : private ListenerHost {
public:
    // The newest log lines kept for a face or a client that attaches later.
    static constexpr size_t kRecentLines = 1000;

    // The waits of the line's watch and of KeepPortOpen's tries.
    struct Options {
        int watchMs = 250;           // a look at the open port
        int retryFirstMs = 2000;     // the wait after the first failed try
        int retryLongestMs = 30000;  // the longest wait between tries
        int logCloseWaitMs = 2000;   // how long the log file's waiting lines may take at the end
        int scheduleLookMs = 1000;   // a look at the clock for the schedule's entries
        // The schedule's clock and zone: the system's when not given (a
        // test gives its own).
        std::function<int64_t()> clock;
        const TimeZone* zone = nullptr;
    };

    Gateway(GatewayHost& host, GatewayPaths paths, Options options);
    Gateway(GatewayHost& host, GatewayPaths paths) : Gateway(host, std::move(paths), Options()) {}
    // The listeners stop first, then the line's watch and the log file (its
    // waiting lines written); the port closes last.
    ~Gateway() override;
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;

    // Starts what lcdwall.ini asks for and reads what was kept: the log
    // file, the routing record, the names, the listeners, each problem a log
    // line.
    void Start();
    // Reads lcdwall.ini, ports.ini and labels.ini again. A listener whose
    // settings did not change keeps its clients (they get the new names); a
    // changed one starts again; a changed [Port] Port= is opened (with
    // KeepPortOpen). A lcdwall.ini with a problem keeps the settings before,
    // with a log line; false then.
    bool Reload();

    // The language of the log's lines: 0 Chinese, 1 English.
    void SetLanguage(uint8_t languageIndex) { m_language = languageIndex; }
    uint8_t Language() const { return m_language; }

    // Adds "yyyy-mm-dd hh:nn:ss " and the text as the log's new line.
    void Log(const std::string& text, LogLevel level = LogLevel::Info);
    void Warn(const std::string& text) { Log(text, LogLevel::Warning); }
    // The newest lines logged, oldest first, at most kRecentLines.
    std::vector<std::string> RecentLines() const { return {m_recent.begin(), m_recent.end()}; }

    // Reads ports.ini and the machine's ports again: the COM numbers
    // present (nullopt when the platform's list cannot be read).
    std::optional<std::vector<int>> ScanPorts();
    // What the last scan found: the network ports, and the device or address
    // behind each COM number.
    const NetworkPortTable& NetworkPorts() const { return m_networkPorts; }
    const std::map<int, std::string>& PortDevices() const { return m_portDevices; }

    // The operator's port: OpenPort opens COM `portNumber` at 9600 baud (the
    // host shows the wait), ClosePort closes it. Either way a lost port is no
    // longer opened again for clients: the operator decides from now on, as
    // also after OperatorDecides.
    bool OpenPort(int portNumber);
    void ClosePort();
    void OperatorDecides() { m_portLost = false; }
    // Keeps the port of [Port] Port= open without an operator: opened now,
    // and when it is lost or absent tried again at once, then every 2 s,
    // backing off to 30 s; one log line per change of its state. False when
    // lcdwall.ini names no port.
    bool KeepPortOpen();
    bool PortOpen() const { return m_port.IsOpened(); }
    // How often KeepPortOpen tried to open the port.
    int KeptPortTries() const { return m_keptTries; }
    // "COM9 = /dev/ttyUSB0": the COM name and the device behind it.
    std::string PortName(int portNumber) const;
    // The COM number last opened or tried, 0 none.
    int LastPortNumber() const { return m_lastPortNumber; }
    const TSerialPort& Port() const { return m_port; }
    TSerialPort& Port() { return m_port; }

    // Writes the bytes to the port when it is open; otherwise, or when the
    // device turns out to be gone, logs the not-connected line instead (a
    // lost port is closed). A stalled line logs the not-sent line. Bytes
    // that went out feed the record as the decoder reads them.
    CommandOutcome SendCommand(const uint8_t* data, int length);
    // Logs "CMD: " and the bytes in hex.
    void LogCommandBytes(const uint8_t* data, int length);
    // Sends, pauses (0: not at all) and echoes, unless the line stalled.
    CommandOutcome SendAndEcho(const Bytes& command, int pauseMs);
    // A client's command (ListenerHost).
    CommandOutcome Run(const std::string& client, const MatrixCommand& command) override;
    CommandOutcome RunAll(const std::string& client, const std::vector<MatrixCommand>& commands) override;
    bool NameChannels(const std::string& client, bool inputs,
                      const std::vector<std::pair<int, std::string>>& names) override;
    bool Lock(const std::string& client, const std::vector<std::pair<int, char>>& locks) override;
    bool SetDeviceName(const std::string& client, const std::string& name) override;
    void Refused(const std::string& client, const std::string& what, Refusal why) override;
    std::optional<CommandOutcome> RunSalvo(const std::string& client, const std::string& name) override;
    ScheduleView CurrentSchedule() override;
    ScheduleChange ChangeSchedule(const std::string& client, const std::vector<ScheduleEntryText>& entries,
                                  const std::string& revision) override;
    void ReloadSchedule(const std::string& client) override;
    // The salvos and entries of schedule.ini as last read.
    const Schedule& TheSchedule() const { return m_schedule; }
    // Looks at the clock for the schedule now, as its timer does every second.
    void LookAtSchedule();

    // The routing as commanded, and the names.
    const RoutingRecord& Record() const { return m_record; }
    const ChannelLabels& Labels() const { return m_labels; }
    // The outputs' locks and the router's friendly name (router.ini).
    const LockOwners& Locks() const { return m_router.locks; }
    const std::string& DeviceName() const { return m_router.deviceName; }
    // The settings of lcdwall.ini as last read.
    const GatewaySettings& Settings() const { return m_settings; }
    // The listener of lcdwall.ini's `section` ("Control", "Videohub") while
    // it listens; nullptr otherwise.
    const Listener* ListenerOf(const std::string& section) const;
    // Whether every listener lcdwall.ini enables listens.
    bool AllListening() const;

private:
    struct RunningListener;
    // Who gives a command: a client by its address ("127.0.0.1:50312", "web
    // admin …"), or an entry of the schedule by its name.
    struct Actor {
        std::string name;
        bool schedule = false;
    };

    // ListenerHost: work for the gateway's thread, dropped once it is gone.
    void Post(std::function<void()> work) override;

    void LoadRecord();
    void LoadLabels();
    void LoadRouterState();
    // The router's state from now on: router.ini written, the listeners told.
    bool SetRouterState(const RouterState& state);
    // The first output `command` would change that another address than
    // `client`'s holds (1-based), 0 none.
    int LockedOutput(const Actor& actor, const MatrixCommand& command) const;
    // The log line of what an actor gives: "Client 127.0.0.1:50312: ROUTE 3
    // 12", "Schedule 'Morning': RECALL 3".
    std::string ActorLine(const Actor& actor, const std::string& what) const;
    // One command, and commands all or none, as Run and RunAll run them.
    CommandOutcome RunOne(const Actor& actor, const MatrixCommand& command);
    CommandOutcome RunEach(const Actor& actor, const std::vector<MatrixCommand>& commands);
    // The schedule: schedule.ini read (at the start, the runs file too, and
    // what came due while the gateway did not run), or read again; a new
    // schedule taken, each entry's runs kept while its days and time stay.
    void LoadSchedule(bool starting);
    void TakeSchedule(const Schedule& schedule);
    // What came due for an entry, run or given up; `stopped`: it came due
    // while the gateway did not run.
    void Handle(const ScheduleEntry& entry, const Due& due, bool stopped);
    RunOutcome RunEntry(const ScheduleEntry& entry);
    void WriteRuns();
    void TellSchedule();
    int64_t Now() const;
    const TimeZone& Zone() const;
    void StartLogFile();
    void StartListener(const ListenerKind& kind, const ListenSettings& settings);
    void StartListeners();
    // DNS-SD: a listener on an address other than loopback announced (again,
    // as it now is), or taken off the network; what became of it logged.
    void Announce(const RunningListener& running);
    void Withdraw(const RunningListener& running);
    void LogAnnounced(const AnnounceReport& report);
    // Writes the bytes to the port: the not-connected and not-sent lines,
    // a lost port closed; nothing recorded.
    CommandOutcome Send(const uint8_t* data, int length);
    // Feeds the bytes that went to the line to the record.
    void RecordSent(const uint8_t* data, int length);
    // The record after a command went out: the listeners told, the file
    // written when it changed.
    void Recorded(const MatrixCommand& command, const RoutingRecord& before);
    void WriteRecord();
    void SetLabels(const ChannelLabels& labels);
    // Opens the port again for a client when it was lost and [Port]
    // Reconnect= asks for it.
    void ReopenLostPort();
    // The line's watch: while the port is open, a look every 250 ms, so
    // that a link the server closed or a device pulled out shows at once;
    // while KeepPortOpen waits to try again, the tries.
    void Watch();
    void Tick();
    // The line as the listeners are told it; told when it changed.
    LineState Line() const;
    void TellLine();
    // The port lost (on a write or while idle): closed, to be opened again.
    void Lost();
    // KeepPortOpen's try; logs the state when it changed.
    void TryKeptPort();

    GatewayHost& m_host;
    GatewayPaths m_paths;
    Options m_options;
    uint8_t m_language = 0;
    // The port and the tables it looks its devices up in come first, so
    // that they go last.
    PortListRoots m_portRoots;        // where COM numbers lead on Linux
    NetworkPortTable m_networkPorts;  // the COM numbers that lead to serial device servers (ports.ini)
    TSerialPort m_port{m_portRoots, &m_networkPorts};
    std::map<int, std::string> m_portDevices;  // the device behind each COM number, at the last scan
    int m_lastPortNumber = 0;
    bool m_portLost = false;  // closed because its device went, not by the operator
    // KeepPortOpen: the port kept, the next try, the wait after it.
    int m_keptPort = 0;
    Ticker::Clock::time_point m_nextTry{};
    int m_retryMs = 0;
    int m_keptTries = 0;
    enum class KeptState { Unknown, Open, Closed } m_keptState = KeptState::Unknown;
    std::string m_keptFailure;  // why it last failed, as logged
    LineState m_toldLine;       // as the listeners were last told
    GatewaySettings m_settings;
    RoutingRecord m_record;
    ChannelLabels m_labels;
    RouterState m_router;
    bool m_recordWriteFailed = false;  // logged once until a write succeeds again
    std::deque<std::string> m_recent;
    Schedule m_schedule;
    std::string m_scheduleBytes;     // schedule.ini as read: an editor's change must not lose another's
    bool m_scheduleLeftOut = false;  // parts of schedule.ini were left out: the page may not rewrite it
    ScheduleRuns m_runs;
    int64_t m_scheduleSeen = 0;     // the clock at the schedule's last look
    int64_t m_scheduleStarted = 0;  // the clock at the start: runs due before it came while stopped
    bool m_runsWriteFailed = false;
    bool m_runsNeedSeen = false;  // until the first look after the start is kept
    ScheduleView m_toldSchedule;
    // Gone with the gateway: work posted to its thread finds it so.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<LogFile> m_logFile;        // every log line also on disk, when lcdwall.ini asks
    std::unique_ptr<Ticker> m_watch;           // while the port is open, or a try is due
    std::unique_ptr<Ticker> m_scheduleTicker;  // while the schedule has entries
    // Last: they stop before anything they reach goes.
    std::vector<RunningListener> m_listeners;
    // Made when the first listener is to be announced.
    std::unique_ptr<ServiceAnnouncer> m_announcer;
};

// A part of schedule.ini left out, as its log line says it (`path`: the
// file as the system writes it).
std::string ScheduleIssueText(const ScheduleIssue& issue, uint8_t languageIndex, const std::string& path);
