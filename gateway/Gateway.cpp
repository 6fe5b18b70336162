// The gateway: the line, the record, the names, the log and the listeners,
// whatever face runs it.

#include "Gateway.h"

#include "CommandEcho.h"
#include "Listeners.h"
#include "PortTexts.h"
#include "StateFiles.h"
#include "i18n/Texts.h"
#include "network/TcpListener.h"
#include "platform/Platform.h"
#include "protocol/Decoder.h"
#include "serial/PortDiscovery.h"
#include "settings/Settings.h"

#include <algorithm>

namespace {

constexpr int kBaudRate = 9600;

}  // namespace

int NextRetryMs(int previousMs, int firstMs, int longestMs) {
    if (previousMs <= 0) return std::min(firstMs, longestMs);
    return previousMs >= longestMs / 2 ? longestMs : previousMs * 2;
}

struct Gateway::RunningListener {
    const ListenerKind* kind;
    ListenSettings settings;
    std::unique_ptr<Listener> listener;
};

Gateway::Gateway(GatewayHost& host, GatewayPaths paths, Options options)
    : m_host(host), m_paths(std::move(paths)), m_options(options), m_portRoots(m_paths.ports) {}

Gateway::~Gateway() {
    // The records come off the network, and no report is made after.
    m_announcer.reset();
    // Clients go first: nothing of theirs runs on a gateway that is going.
    for (RunningListener& running : m_listeners) running.listener->Stop();
    m_listeners.clear();
    m_scheduleTicker.reset();
    m_watch.reset();
    m_logFile.reset();
}

void Gateway::Post(std::function<void()> work) {
    m_host.Post([alive = std::weak_ptr<bool>(m_alive), work = std::move(work)] {
        if (!alive.expired()) work();
    });
}

void Gateway::Start() {
    m_settings = ReadGatewaySettings(m_paths.config, ListenerKinds(), m_paths.logFolder);
    StartLogFile();
    LoadRecord();
    LoadLabels();
    LoadRouterState();
    if (m_settings.badPort) Warn(TextOf(Text::PortSettingBad, m_language, m_settings.portText));
    LoadSchedule(true);
    StartListeners();
}

// The log

void Gateway::Log(const std::string& text, LogLevel level) {
    const std::string line = LocalTimeText() + " " + text;
    m_recent.push_back(line);
    if (m_recent.size() > kRecentLines) m_recent.pop_front();
    m_host.LineLogged(line, level);
    for (RunningListener& running : m_listeners) running.listener->LineLogged(line);
    if (m_logFile) m_logFile->Append(line);
}

void Gateway::StartLogFile() {
    m_logFile.reset();
    if (m_settings.logFolder.empty()) return;
    LogFile::Options options;
    options.closeWaitMs = m_options.logCloseWaitMs;
    // Made on the writer's thread: in the language the log file started in.
    options.leftOutText = [language = m_language](uint64_t count) {
        return TextOf(Text::LogFileLinesLeftOut, language, std::to_string(count));
    };
    // Once when the file cannot be written, once when it can again: a log
    // line of the gateway's thread.
    options.report = [this](const std::string& file, bool writable) {
        Post([this, file, writable] {
            Log(TextOf(writable ? Text::LogFileWrittenAgain : Text::LogFileUnwritable, m_language,
                       NativePath(file)),
                writable ? LogLevel::Info : LogLevel::Warning);
        });
    };
    m_logFile = std::make_unique<LogFile>(m_settings.logFolder, std::move(options));
}

// The record and the names

void Gateway::LoadRecord() {
    std::vector<std::string> problems;
    m_record = ReadRecordFile(m_paths.state, m_language, problems);
    for (const std::string& problem : problems) Warn(problem);
}

void Gateway::WriteRecord() {
    const std::string path = m_paths.state + "/" + kRoutingRecordFile;
    const bool written = ReplaceFileContents(path, FormatRoutingFile(m_record));
    if (!written && !m_recordWriteFailed) {
        Warn(TextOf(Text::RoutingRecordUnwritable, m_language, NativePath(path)));
    }
    m_recordWriteFailed = !written;
}

void Gateway::RecordSent(const uint8_t* data, int length) {
    Decoder decoder;
    std::vector<DecodedCommand> commands = decoder.Feed(data, static_cast<size_t>(length));
    for (DecodedCommand& c : decoder.Flush()) commands.push_back(std::move(c));
    const RoutingRecord before = m_record;
    for (const DecodedCommand& decoded : commands) {
        const std::optional<MatrixCommand> command = MatrixCommandOf(decoded);
        if (!command) continue;
        m_record.Apply(*command, RoutingRecord::UnknownScene::ForgetRouting);
        for (RunningListener& running : m_listeners)
            running.listener->RoutingChanged(*command, m_record.outputs);
    }
    if (!(m_record == before)) WriteRecord();
}

void Gateway::Recorded(const MatrixCommand& command, const RoutingRecord& before) {
    for (RunningListener& running : m_listeners) running.listener->RoutingChanged(command, m_record.outputs);
    if (!(m_record == before)) WriteRecord();
}

void Gateway::LoadLabels() {
    std::vector<std::string> problems;
    const ChannelLabels labels = ReadLabelsFile(m_paths.state, m_language, problems);
    for (const std::string& problem : problems) Warn(problem);
    SetLabels(labels);
}

void Gateway::SetLabels(const ChannelLabels& labels) {
    if (labels == m_labels) return;
    m_labels = labels;
    for (RunningListener& running : m_listeners) running.listener->NamesChanged(m_labels);
    m_host.NamesChanged();
}

bool Gateway::NameChannels(const std::string& client, bool inputs,
                           const std::vector<std::pair<int, std::string>>& names) {
    ChannelLabels labels = m_labels;
    for (const auto& [channel, name] : names) {
        (inputs ? labels.inputs : labels.outputs)[channel] = name;
        Log(TextOf(Text::ControlClientCommand, m_language, client,
                   std::string(inputs ? "INPUT " : "OUTPUT ") + std::to_string(channel + 1) + " NAME " +
                       (name.empty() ? "-" : name)));
    }
    const std::string path = m_paths.state + "/" + kLabelsFile;
    if (!ReplaceFileContents(path, FormatLabelsFile(labels))) {
        Warn(TextOf(Text::LabelsUnwritable, m_language, NativePath(path)));
        return false;
    }
    SetLabels(labels);
    return true;
}

// The port

PortScan ScanPortTables(const std::string& configFolder, PortListRoots roots) {
    // The machine's own ports and the network ports of ports.ini, which win
    // a number both name: the machine's devices are numbered around them.
    PortScan scan;
    scan.network = ReadNetworkPorts(configFolder + "/" + kNetworkPortsFile);
    for (const auto& entry : scan.network.ports) scan.reserved.insert(entry.first);
    roots.reserved = scan.reserved;
    scan.numbers = WithNetworkPorts(ReadSerialPortNumbers(roots), scan.network);
    scan.devices = PortDeviceNames(roots);
    for (const auto& [number, address] : scan.network.ports) scan.devices[number] = address.Text();
    return scan;
}

std::optional<std::vector<int>> Gateway::ScanPorts() {
    PortScan scan = ScanPortTables(m_paths.config, m_portRoots);
    m_networkPorts = std::move(scan.network);
    m_portRoots.reserved = std::move(scan.reserved);
    m_portDevices = std::move(scan.devices);
    return scan.numbers;
}

bool Gateway::OpenPort(int portNumber) {
    m_portLost = false;
    m_lastPortNumber = portNumber;
    // A network port may take up to 3 s: the face says it is waiting.
    m_host.SetBusy(true);
    const bool opened = m_port.Open(portNumber, kBaudRate);
    m_host.SetBusy(false);
    Watch();
    return opened;
}

void Gateway::ClosePort() {
    m_portLost = false;
    m_port.Close();
    Watch();
}

void Gateway::ReopenLostPort() {
    // The kept port is tried at once, not only when its wait is over.
    if (m_keptPort != 0) {
        if (!m_port.IsOpened()) TryKeptPort();
        return;
    }
    if (!m_settings.reconnect || !m_portLost || m_port.IsOpened() || m_lastPortNumber <= 0) return;
    // Unattended: a port that does not open leaves the command to the
    // not-connected line, and the next client command tries again.
    Log(TextOf(Text::ControlReconnecting, m_language, "COM" + std::to_string(m_lastPortNumber)));
    // Still lost when it does not open: the next client command tries again.
    m_portLost = !OpenPort(m_lastPortNumber);
    m_host.PortChanged();
}

std::string Gateway::PortName(int portNumber) const {
    const auto device = m_portDevices.find(portNumber);
    return "COM" + std::to_string(portNumber) + (device == m_portDevices.end() ? "" : " = " + device->second);
}

bool Gateway::KeepPortOpen() {
    if (m_settings.port == 0) return false;
    m_keptPort = m_settings.port;
    m_keptState = KeptState::Unknown;
    m_retryMs = 0;
    TryKeptPort();
    return true;
}

void Gateway::TryKeptPort() {
    if (m_keptPort == 0 || m_port.IsOpened()) return;
    ++m_keptTries;
    if (m_lastPortNumber != m_keptPort || m_portDevices.empty()) ScanPorts();
    m_lastPortNumber = m_keptPort;
    const bool opened = m_port.Open(m_keptPort, kBaudRate);
    if (opened) {
        m_retryMs = 0;
        m_portLost = false;
        if (m_keptState != KeptState::Open)
            Log(TextOf(Text::KeptPortOpened, m_language, PortName(m_keptPort)));
        m_keptState = KeptState::Open;
        m_host.PortChanged();
    } else {
        // One line when it goes from open (or the start) to closed, not one
        // a try: the wait grows from the first to the longest.
        if (m_keptState != KeptState::Closed) {
            Warn(TextOf(Text::KeptPortCannotOpen, m_language, PortName(m_keptPort),
                        PortFailureText(m_port.LastFailure(), m_port.LastSystemError(), m_port.LastHolder(),
                                        m_language)));
        }
        m_keptState = KeptState::Closed;
        m_retryMs = NextRetryMs(m_retryMs, m_options.retryFirstMs, m_options.retryLongestMs);
        m_nextTry = Ticker::Clock::now() + std::chrono::milliseconds(m_retryMs);
    }
    Watch();
}

LineState Gateway::Line() const {
    LineState line;
    if (m_lastPortNumber > 0) line.port = PortName(m_lastPortNumber);
    line.open = m_port.IsOpened();
    if (!line.open && m_lastPortNumber > 0 && m_port.LastFailure() != PortFailure::None)
        line.reason =
            PortFailureText(m_port.LastFailure(), m_port.LastSystemError(), m_port.LastHolder(), m_language);
    return line;
}

void Gateway::TellSchedule() {
    const ScheduleView view = CurrentSchedule();
    if (view == m_toldSchedule) return;
    m_toldSchedule = view;
    for (RunningListener& running : m_listeners) running.listener->ScheduleChanged(view);
}

void Gateway::TellLine() {
    const LineState line = Line();
    if (line == m_toldLine) return;
    m_toldLine = line;
    for (RunningListener& running : m_listeners) running.listener->LineChanged(line);
}

void Gateway::Watch() {
    // Every change of the port's state comes through here.
    TellLine();
    const bool needed = m_port.IsOpened() || (m_keptPort != 0 && m_keptState == KeptState::Closed);
    if (needed && !m_watch) {
        m_watch = std::make_unique<Ticker>(m_options.watchMs, [this] { Post([this] { Tick(); }); });
    } else if (!needed) {
        m_watch.reset();
    }
}

void Gateway::Tick() {
    if (m_port.IsOpened()) {
        if (!m_port.Watch()) Lost();
        return;
    }
    if (m_keptPort != 0 && m_keptState == KeptState::Closed && Ticker::Clock::now() >= m_nextTry)
        TryKeptPort();
}

void Gateway::Lost() {
    m_port.Close();
    m_portLost = true;
    if (m_keptPort != 0) {
        const bool network = m_networkPorts.ports.count(m_keptPort) > 0;
        Warn(TextOf(Text::KeptPortLost, m_language, PortName(m_keptPort),
                    TextOf(network ? Text::FailureConnectionLost : Text::FailureGone, m_language)));
        m_keptState = KeptState::Closed;
        m_retryMs = 0;
    }
    m_host.PortChanged();
    // Tried again at once; then after the waits.
    if (m_keptPort != 0) {
        TryKeptPort();
    } else {
        Watch();
    }
}

// Sending

CommandOutcome Gateway::Send(const uint8_t* data, int length) {
    if (!m_port.IsOpened()) {
        Warn(TextOf(Text::NotConnected, m_language));
        return CommandOutcome::NotConnected;
    }
    const int sent = m_port.SendData(reinterpret_cast<const char*>(data), length);
    if (m_port.DeviceLost()) {
        // The adapter is gone: the command did not go out, and the port must
        // be opened again.
        Warn(TextOf(Text::NotConnected, m_language));
        Lost();
        return CommandOutcome::NotConnected;
    }
    if (sent < length) {
        Warn(TextOf(Text::NotSent, m_language));
        return CommandOutcome::NotSent;
    }
    return CommandOutcome::Sent;
}

CommandOutcome Gateway::SendCommand(const uint8_t* data, int length) {
    const CommandOutcome outcome = Send(data, length);
    if (outcome == CommandOutcome::Sent) RecordSent(data, length);
    return outcome;
}

void Gateway::LogCommandBytes(const uint8_t* data, int length) {
    Log(CommandEcho(data, length));
}

CommandOutcome Gateway::SendAndEcho(const Bytes& command, int pauseMs) {
    const CommandOutcome outcome = SendCommand(command.data(), static_cast<int>(command.size()));
    if (pauseMs > 0) m_host.Pause(pauseMs);
    // A command the line did not take is not echoed as if it had gone out.
    if (outcome != CommandOutcome::NotSent) LogCommandBytes(command.data(), static_cast<int>(command.size()));
    return outcome;
}

CommandOutcome Gateway::Run(const std::string& client, const MatrixCommand& command) {
    return RunOne(Actor{client, false}, command);
}

CommandOutcome Gateway::RunAll(const std::string& client, const std::vector<MatrixCommand>& commands) {
    return RunEach(Actor{client, false}, commands);
}

std::string Gateway::ActorLine(const Actor& actor, const std::string& what) const {
    return TextOf(actor.schedule ? Text::ScheduleCommand : Text::ControlClientCommand, m_language, actor.name,
                  what);
}

CommandOutcome Gateway::RunOne(const Actor& actor, const MatrixCommand& command) {
    Log(ActorLine(actor, CommandText(command)));
    if (const int output = LockedOutput(actor, command)) {
        Warn(TextOf(Text::CommandLocked, m_language, std::to_string(output), m_router.locks[output - 1]));
        return CommandOutcome::Locked;
    }
    ReopenLostPort();
    const Bytes bytes = CommandBytes(command);
    const CommandOutcome outcome = Send(bytes.data(), static_cast<int>(bytes.size()));
    if (outcome == CommandOutcome::Sent) {
        const RoutingRecord before = m_record;
        m_record.Apply(command, RoutingRecord::UnknownScene::ForgetRouting);
        Recorded(command, before);
    }
    if (PauseAfter(command) > 0) m_host.Pause(PauseAfter(command));
    if (outcome != CommandOutcome::NotSent) LogCommandBytes(bytes.data(), static_cast<int>(bytes.size()));
    return outcome;
}

CommandOutcome Gateway::RunEach(const Actor& actor, const std::vector<MatrixCommand>& commands) {
    // All or none: a command another address's lock refuses stops the
    // others before any goes out.
    for (const MatrixCommand& command : commands) {
        if (const int output = LockedOutput(actor, command)) {
            Log(ActorLine(actor, CommandText(command)));
            Warn(TextOf(Text::CommandLocked, m_language, std::to_string(output), m_router.locks[output - 1]));
            return CommandOutcome::Locked;
        }
    }
    ReopenLostPort();
    // A closed port takes none of them: the first says so in the log, and
    // the rest are not tried.
    for (const MatrixCommand& command : commands) {
        const CommandOutcome outcome = RunOne(actor, command);
        if (outcome != CommandOutcome::Sent) return outcome;
    }
    return CommandOutcome::Sent;
}

std::optional<CommandOutcome> Gateway::RunSalvo(const std::string& client, const std::string& name) {
    const Salvo* salvo = m_schedule.FindSalvo(name);
    if (!salvo) {
        Warn(TextOf(Text::ClientUnknownSalvo, m_language, client, name));
        return std::nullopt;
    }
    const Actor actor{client, false};
    Log(ActorLine(actor, "SALVO " + salvo->name));
    // A copy: a reload while it runs cannot take the routes away.
    const std::vector<MatrixCommand> routes = salvo->routes;
    return RunEach(actor, routes);
}

// Locks and the router's name

int Gateway::LockedOutput(const Actor& actor, const MatrixCommand& command) const {
    // The schedule holds no address: every lock refuses it.
    const std::string ip = actor.schedule ? std::string() : ClientIp(actor.name);
    auto lockedByOther = [&](int output) {
        const std::string& owner = m_router.locks[output - 1];
        return !owner.empty() && owner != ip;
    };
    switch (command.kind) {
        case MatrixCommand::Kind::Route:
            return command.output >= 1 && command.output <= kMatrixChannels && lockedByOther(command.output)
                       ? command.output
                       : 0;
        case MatrixCommand::Kind::RouteToAll:
        case MatrixCommand::Kind::Recall:
            // Both may change every output.
            for (int output = 1; output <= kMatrixChannels; ++output) {
                if (lockedByOther(output)) return output;
            }
            return 0;
        case MatrixCommand::Kind::Save:
            return 0;
    }
    return 0;
}

void Gateway::LoadRouterState() {
    std::vector<std::string> problems;
    m_router = ReadRouterFile(m_paths.state, m_language, problems);
    for (const std::string& problem : problems) Warn(problem);
}

bool Gateway::SetRouterState(const RouterState& state) {
    const std::string path = m_paths.state + "/" + kRouterStateFile;
    if (!ReplaceFileContents(path, FormatRouterFile(state))) {
        Warn(TextOf(Text::RouterFileUnwritable, m_language, NativePath(path)));
        return false;
    }
    const RouterState before = m_router;
    m_router = state;
    for (RunningListener& running : m_listeners) {
        if (m_router.locks != before.locks) running.listener->LocksChanged(m_router.locks);
        if (m_router.deviceName != before.deviceName) {
            running.listener->DeviceNameChanged(m_router.deviceName);
            Announce(running);  // found by its new name
        }
    }
    return true;
}

bool Gateway::Lock(const std::string& client, const std::vector<std::pair<int, char>>& locks) {
    const std::string ip = ClientIp(client);
    // Taking or releasing another address's lock is refused whole; only 'F'
    // takes it away.
    for (const auto& [output, what] : locks) {
        const std::string& owner = m_router.locks[output];
        if ((what == 'O' || what == 'U') && !owner.empty() && owner != ip) {
            Refused(client, "VIDEO OUTPUT LOCKS " + std::to_string(output + 1) + " " + what,
                    Refusal::LockedOut);
            return false;
        }
    }
    RouterState state = m_router;
    for (const auto& [output, what] : locks) {
        const std::string now = what == 'O' ? ip : std::string();
        if (state.locks[output] == now) continue;
        const char* verb = what == 'O' ? "LOCK" : what == 'U' ? "UNLOCK" : "FORCE UNLOCK";
        Log(TextOf(Text::ControlClientCommand, m_language, client,
                   std::string(verb) + " OUTPUT " + std::to_string(output + 1)));
        state.locks[output] = now;
    }
    return state == m_router || SetRouterState(state);
}

bool Gateway::SetDeviceName(const std::string& client, const std::string& name) {
    if (CheckLabel(name) != LabelProblem::None) {
        Refused(client, "VIDEOHUB DEVICE Friendly name", Refusal::Malformed);
        return false;
    }
    Log(TextOf(Text::ControlClientCommand, m_language, client, "DEVICE NAME " + name));
    RouterState state = m_router;
    state.deviceName = name;
    return state == m_router || SetRouterState(state);
}

void Gateway::Refused(const std::string& client, const std::string& what, Refusal why) {
    // From the listeners' thread too: the line is logged on the gateway's.
    Post([this, client, what, why] {
        Text text = Text::ClientRefusedLockedOut;
        switch (why) {
            case Refusal::Malformed:
                text = Text::ClientRefusedMalformed;
                break;
            case Refusal::Unknown:
                text = Text::ClientRefusedUnknown;
                break;
            case Refusal::Busy:
                text = Text::ClientRefusedBusy;
                break;
            case Refusal::LockedOut:
                break;
            case Refusal::NotAllowed:
                text = Text::ClientRefusedNotAllowed;
                break;
            case Refusal::WrongPassword:
                text = Text::ClientRefusedWrongPassword;
                break;
        }
        Warn(TextOf(text, m_language, client, what));
    });
}

// The listeners

const Listener* Gateway::ListenerOf(const std::string& section) const {
    for (const RunningListener& running : m_listeners) {
        if (running.kind->section == section) return running.listener.get();
    }
    return nullptr;
}

bool Gateway::AllListening() const {
    for (const ListenerKind& kind : ListenerKinds()) {
        const auto settings = m_settings.listeners.find(kind.section);
        if (settings != m_settings.listeners.end() && settings->second.enabled && !ListenerOf(kind.section))
            return false;
    }
    return true;
}

void Gateway::StartListener(const ListenerKind& kind, const ListenSettings& settings) {
    const std::string problem = ListenProblemText(settings, m_language);
    if (!problem.empty()) Warn(TextOf(kind.notStarted, m_language, problem));
    if (!settings.enabled) return;
    std::unique_ptr<Listener> listener = kind.make(*this, MachineName() + "|" + m_paths.config);
    MatrixState state;
    state.outputs = m_record.outputs;
    state.labels = m_labels;
    state.locks = m_router.locks;
    state.deviceName = m_router.deviceName;
    for (const auto& [character, routing] : m_record.scenes) state.scenes.push_back(SceneNumber(character));
    state.line = m_toldLine = Line();
    state.language = m_language;
    state.log = RecentLines();
    state.schedule = m_toldSchedule;
    const SocketStatus status = listener->Start(settings, state);
    if (!status.ok()) {
        Warn(TextOf(kind.notStarted, m_language,
                    TextOf(Text::ControlCannotListen, m_language, EndpointText(settings.where),
                           std::to_string(status.systemError))));
        return;
    }
    const std::string where = listener->Where();
    m_listeners.push_back(RunningListener{&kind, settings, std::move(listener)});
    // After it joined the list: the listener gets its own line too.
    Log(TextOf(kind.listening, m_language, where));
    Announce(m_listeners.back());
}

void Gateway::Announce(const RunningListener& running) {
    ServiceRecord record = running.listener->Announcement();
    // Loopback serves this machine only: nothing to find on the network.
    if (record.type.empty() || !IsAnnounced(running.settings.where)) return;
    record.where = running.settings.where;
    record.where.port = running.listener->Port();
    if (!m_announcer) {
        // The reports come from the announcer's thread: logged on ours.
        m_announcer = MakeServiceAnnouncer(
            [this](const AnnounceReport& report) { Post([this, report] { LogAnnounced(report); }); });
    }
    m_announcer->Announce(running.kind->section, record);
}

void Gateway::Withdraw(const RunningListener& running) {
    if (m_announcer) m_announcer->Withdraw(running.kind->section);
}

void Gateway::LogAnnounced(const AnnounceReport& report) {
    using Kind = AnnounceReport::Kind;
    if (report.kind == Kind::NoService) return Log(TextOf(Text::AnnounceNoService, m_language));
    if (report.kind == Kind::NoSystemCalls) return Log(TextOf(Text::AnnounceNoSystemCalls, m_language));
    // What the report is about: one listener's record, or every one.
    std::string types;
    for (const RunningListener& running : m_listeners) {
        if (!report.key.empty() && running.kind->section != report.key) continue;
        const std::string type = running.listener->Announcement().type;
        if (type.empty() || !IsAnnounced(running.settings.where)) continue;
        types += (types.empty() ? "" : ", ") + type;
    }
    if (types.empty()) return;  // the listener has stopped since
    switch (report.kind) {
        case Kind::Announced:
            Log(TextOf(Text::Announced, m_language, types, report.name));
            break;
        case Kind::NameTaken:
            Warn(TextOf(Text::AnnounceNameTaken, m_language, report.name, report.detail));
            break;
        default:
            Warn(TextOf(Text::AnnounceFailed, m_language, types, report.detail));
            break;
    }
}

void Gateway::StartListeners() {
    for (const ListenerKind& kind : ListenerKinds()) {
        const auto settings = m_settings.listeners.find(kind.section);
        if (settings != m_settings.listeners.end()) StartListener(kind, settings->second);
    }
}

// Reloading

bool Gateway::Reload() {
    // The schedule's own file: taken whatever lcdwall.ini holds.
    LoadSchedule(false);
    GatewaySettings settings = ReadGatewaySettings(m_paths.config, ListenerKinds(), m_paths.logFolder);
    if (settings.HasProblem()) {
        // The first problem names what was wrong; nothing of the file is taken.
        std::string problem =
            settings.badPort ? TextOf(Text::PortSettingBad, m_language, settings.portText) : "";
        for (const ListenerKind& kind : ListenerKinds()) {
            if (!problem.empty()) break;
            problem = ListenProblemText(settings.listeners[kind.section], m_language);
            if (!problem.empty()) problem = std::string("[") + kind.section + "] " + problem;
        }
        Warn(TextOf(Text::ReloadRefused, m_language, NativePath(m_paths.config + "/" + kPanelIniFile),
                    problem));
        return false;
    }
    const GatewaySettings before = m_settings;
    const NetworkPortTable portsBefore = m_networkPorts;
    m_settings = settings;
    if (m_settings.logFolder != before.logFolder) StartLogFile();
    ScanPorts();
    LoadLabels();
    // A listener whose settings are the same keeps its clients; another
    // stops, and starts again as its section now says.
    for (const ListenerKind& kind : ListenerKinds()) {
        const ListenSettings& now = m_settings.listeners[kind.section];
        const auto running = std::find_if(m_listeners.begin(), m_listeners.end(),
                                          [&kind](const RunningListener& r) { return r.kind == &kind; });
        if (running != m_listeners.end()) {
            if (running->settings.SameListener(now)) continue;
            Withdraw(*running);
            running->listener->Stop();
            m_listeners.erase(running);
        } else if (before.listeners.count(kind.section) &&
                   before.listeners.at(kind.section).SameListener(now)) {
            continue;  // it could not listen before, and nothing changed
        }
        StartListener(kind, now);
    }
    // The kept port: another number, or another address behind the same
    // number, is opened anew.
    if (m_keptPort != 0) {
        const auto address = [](const NetworkPortTable& table, int number) {
            const auto entry = table.ports.find(number);
            return entry == table.ports.end() ? std::string() : entry->second.Text();
        };
        const bool changed = m_settings.port != m_keptPort ||
                             address(portsBefore, m_keptPort) != address(m_networkPorts, m_keptPort);
        if (changed) {
            if (m_port.IsOpened()) m_port.Close();
            m_keptPort = 0;
            m_host.PortChanged();
            KeepPortOpen();
        }
    }
    Log(TextOf(Text::Reloaded, m_language));
    return true;
}
