// TForm1 on the control network: the routing record and the names of the
// channels, kept beside the program, and the two listeners of lcdwall.ini
// (the control server and the Videohub router), whose clients' requests run
// here as the window's buttons run theirs; and the log file lcdwall.ini may
// ask for, whose writer's thread reports here as the listeners do.

#include "Unit1.h"
#include "i18n/Texts.h"
#include "network/TcpListener.h"
#include "platform/Platform.h"
#include "protocol/Decoder.h"

namespace {

// The routing record's file, beside the program.
const char* const kRoutingRecordFile = "routing.txt";
// The Videohub protocol's own port.
constexpr uint16_t kVideohubPort = 9990;

}  // namespace

void TForm1::RecordSent(const uint8_t* data, int length) {
    Decoder decoder;
    std::vector<DecodedCommand> commands = decoder.Feed(data, static_cast<size_t>(length));
    for (DecodedCommand& c : decoder.Flush()) commands.push_back(std::move(c));
    const RoutingRecord before = m_record;
    for (const DecodedCommand& c : commands) {
        if (m_record.Apply(c, RoutingRecord::UnknownScene::ForgetRouting) ==
            RoutingRecord::Change::NotRouting)
            continue;
        if (m_control) m_control->Announce(EventText(c), m_record.outputs);
        if (m_videohub) m_videohub->Announce(m_record.outputs);
    }
    if (m_record == before) return;
    const std::string path = m_paths.programFolder + "/" + kRoutingRecordFile;
    const bool written = ReplaceFileContents(path, FormatRoutingFile(m_record));
    if (!written && !m_recordWriteFailed) {
        AppendLogLine(TextOf(Text::RoutingRecordUnwritable, m_language, NativePath(path)));
    }
    m_recordWriteFailed = !written;
}

// Call this before StartListeners, which hands m_record.outputs to the servers as their starting
// state. Any failure leaves m_record as it was, since it is assigned only after the whole file has
// parsed.
void TForm1::LoadRecord() {
    const std::string path = m_paths.programFolder + "/" + kRoutingRecordFile;
    bool exists = false;
    const std::optional<std::string> bytes = ReadSmallFile(path, kRoutingFileLimit, &exists);
    if (!bytes) {
        // None yet is no problem; one that cannot be read is said.
        if (exists) {
            AppendLogLine(TextOf(Text::RoutingRecordUnreadable, m_language, NativePath(path),
                                 "not a readable file of at most 64 KiB"));
        }
        return;
    }
    std::string problem;
    const std::optional<RoutingRecord> record = ParseRoutingFile(*bytes, &problem);
    if (!record) {
        AppendLogLine(TextOf(Text::RoutingRecordUnreadable, m_language, NativePath(path), problem));
        return;
    }
    m_record = *record;
}

// Unlike the routing record, a labels file with problems is not refused: the labels that
// ParseLabelsFile returns are used and each problem gets its own log line.
void TForm1::LoadLabels() {
    const std::string path = m_paths.programFolder + "/" + kLabelsFile;
    bool exists = false;
    const std::optional<std::string> bytes = ReadSmallFile(path, kLabelsFileLimit, &exists);
    std::vector<std::string> problems;
    if (bytes) {
        m_labels = ParseLabelsFile(*bytes, &problems);
    } else if (exists) {
        problems.push_back("not a readable file of at most 64 KiB");
    }
    for (const std::string& problem : problems) {
        AppendLogLine(TextOf(Text::LabelsLeftOut, m_language, NativePath(path), problem));
    }
    ShowLabelsInLists();
}

void TForm1::ShowLabelsInLists() {
    // Without names the lists stay the form's own ("1" … "32"), untouched.
    if (m_labels.Empty() && !m_listsNamed) return;
    const struct {
        Control list;
        const std::array<std::string, ChannelLabels::kChannels>* names;
    } lists[] = {{Control::ComboBox2, &m_labels.inputs}, {Control::ComboBox3, &m_labels.outputs}};
    for (const auto& l : lists) {
        std::vector<std::string> entries;
        for (int k = 0; k < ChannelLabels::kChannels; ++k)
            entries.push_back(ChannelEntry(k + 1, (*l.names)[k]));
        const int selected = m_view.SelectedIndex(l.list);
        m_view.FillList(l.list, entries);
        m_view.Select(l.list, selected);
    }
    m_listsNamed = !m_labels.Empty();
}

bool TForm1::NameChannels(const std::string& client, bool inputs,
                          const std::vector<std::pair<int, std::string>>& names) {
    ChannelLabels labels = m_labels;
    for (const auto& [channel, name] : names) {
        (inputs ? labels.inputs : labels.outputs)[channel] = name;
        AppendLogLine(TextOf(Text::ControlClientCommand, m_language, client,
                             std::string(inputs ? "INPUT " : "OUTPUT ") + std::to_string(channel + 1) +
                                 " NAME " + (name.empty() ? "-" : name)));
    }
    const std::string path = m_paths.programFolder + "/" + kLabelsFile;
    if (!ReplaceFileContents(path, FormatLabelsFile(labels))) {
        AppendLogLine(TextOf(Text::LabelsUnwritable, m_language, NativePath(path)));
        return false;
    }
    m_labels = labels;
    ShowLabelsInLists();
    if (m_control) m_control->SetLabels(m_labels);
    if (m_videohub) m_videohub->SetLabels(m_labels);
    return true;
}

std::string TForm1::RunClientCommand(const std::string& client, const ControlRequest& request) {
    AppendLogLine(TextOf(Text::ControlClientCommand, m_language, client, RequestText(request)));
    ReopenLostPort();
    switch (SendAndEcho(DeviceCommand(request), PauseAfter(request))) {
        case SendOutcome::Sent:
            return "OK " + RequestText(request);
        case SendOutcome::NotConnected:
            return ErrorReply(ControlError::NotConnected);
        case SendOutcome::NotSent:
            return ErrorReply(ControlError::NotSent);
    }
    return ErrorReply(ControlError::NotSent);
}

// Sends the routes in order and stops at the first failure. Those before it stay in force, so
// false can mean that part of the list was carried out; an empty list gives true.
bool TForm1::RunClientRoutes(const std::string& client, const std::vector<std::pair<int, int>>& routes) {
    ReopenLostPort();
    // A closed port takes none of them: the first says so in the log, as a
    // control client's command would, and the rest are not tried.
    for (const auto& [input, output] : routes) {
        ControlRequest request;
        request.verb = ControlVerb::Route;
        request.input = input;
        request.output = output;
        // rfind with position 0 looks at the start of the reply only, so it is a "begins with"
        // test.
        if (RunClientCommand(client, request).rfind("OK ", 0) != 0) return false;
    }
    return true;
}

std::function<void(std::function<void()>)> TForm1::FormThreadPost() {
    // Each client request runs on the window's thread, after the handler
    // that runs now; while a message box is open it waits for the box.
    return [this, alive = std::weak_ptr<bool>(m_alive)](std::function<void()> work) {
        m_view.CallSoon([this, alive, work = std::move(work)] {
            // Must come before any member is read: the work may run after the form is gone, and
            // the weak pointer tells so without touching the form.
            if (alive.expired()) return;
            if (m_boxesOpen > 0) {
                m_heldWork.push_back(work);
            } else {
                work();
            }
        });
    };
}

bool TForm1::ListenerSettings(const char* section, Text notStarted, uint16_t defaultPort,
                              ListenSettings& settings) {
    const uint8_t language = m_language;
    settings = ReadListenSettings(m_paths.programFolder + "/" + kPanelNetworkFile, section, defaultPort);
    std::string problem;
    switch (settings.problem) {
        case ListenSettings::Problem::None:
            break;
        case ListenSettings::Problem::BadListen:
            problem = TextOf(Text::ControlBadListen, language, settings.detail);
            break;
        case ListenSettings::Problem::NeedsAllow:
            problem = TextOf(Text::ControlNeedsAllow, language, settings.detail);
            break;
        case ListenSettings::Problem::BadAllow:
            problem = TextOf(Text::ControlBadAllow, language, settings.detail);
            break;
    }
    if (!problem.empty()) AppendLogLine(TextOf(notStarted, language, problem));
    return settings.enabled;
}

bool TForm1::Listening(SocketStatus status, const ListenSettings& settings, Text listening, Text notStarted,
                       const std::string& where) {
    const uint8_t language = m_language;
    if (!status.ok()) {
        // The reason, with the endpoint and the system's error number, is set inside the
        // listener's own "not started" text, so one log line says both.
        AppendLogLine(TextOf(notStarted, language,
                             TextOf(Text::ControlCannotListen, language, EndpointText(settings.where),
                                    std::to_string(status.systemError))));
        return false;
    }
    AppendLogLine(TextOf(listening, language, where));
    return true;
}

void TForm1::StartLogFile() {
    const std::string folder =
        LogFolderSetting(m_paths.programFolder + "/" + kPanelNetworkFile, m_paths.programFolder);
    if (folder.empty()) return;
    LogFile::Options options;
    // Made on the writer's thread: in the language the panel started in.
    options.leftOutText = [language = m_language](uint64_t count) {
        return TextOf(Text::LogFileLinesLeftOut, language, std::to_string(count));
    };
    // Once when the file cannot be written, once when it can again: a log
    // line of the window's thread.
    options.report = [this, post = FormThreadPost()](const std::string& file, bool writable) {
        post([this, file, writable] {
            AppendLogLine(TextOf(writable ? Text::LogFileWrittenAgain : Text::LogFileUnwritable, m_language,
                                 NativePath(file)));
        });
    };
    m_logFile = std::make_unique<LogFile>(folder, std::move(options));
}

void TForm1::StartListeners() {
    ListenSettings settings;
    if (ListenerSettings("Control", Text::ControlNotStarted, 0, settings)) {
        m_reconnect = settings.reconnect;
        ControlServer::Panel panel;
        panel.post = FormThreadPost();
        panel.run = [this](const std::string& client, const ControlRequest& request) {
            return RunClientCommand(client, request);
        };
        auto server = std::make_unique<ControlServer>(std::move(panel));
        server->SetOutputs(m_record.outputs);
        server->SetLabels(m_labels);
        const SocketStatus status = server->Start(settings);
        if (Listening(status, settings, Text::ControlListening, Text::ControlNotStarted, server->Where())) {
            m_control = std::move(server);
        }
    }
    if (ListenerSettings("Videohub", Text::VideohubNotStarted, kVideohubPort, settings)) {
        m_reconnect = m_reconnect || settings.reconnect;
        VideohubServer::Panel panel;
        panel.post = FormThreadPost();
        panel.route = [this](const std::string& client, const std::vector<std::pair<int, int>>& routes) {
            return RunClientRoutes(client, routes);
        };
        panel.name = [this](const std::string& client, bool inputs,
                            const std::vector<std::pair<int, std::string>>& names) {
            return NameChannels(client, inputs, names);
        };
        auto server = std::make_unique<VideohubServer>(
            std::move(panel), VideohubUniqueId(MachineName() + "|" + m_paths.programFolder));
        server->Preset(m_record.outputs, m_labels);
        const SocketStatus status = server->Start(settings);
        if (Listening(status, settings, Text::VideohubListening, Text::VideohubNotStarted, server->Where())) {
            m_videohub = std::move(server);
        }
    }
}
