// TForm1's frame: the start-up sequence, the activity log, and the dispatch
// of the faces' control events to the handlers.

#include "Unit1.h"

#include "Logo.h"
#include "i18n/Texts.h"
#include "platform/Platform.h"
#include "settings/Settings.h"

namespace {

const char* const kLogoFile = "UserLogo/default.jpg";
// Image1's size: the logo is decoded near it and stretched to it.
constexpr int kLogoBoxWidth = 153;
constexpr int kLogoBoxHeight = 105;

}  // namespace

TForm1::TForm1(PanelView& view, const AppPaths& paths)
    : m_view(view),
      m_paths(paths),
      m_gateway(*m_host, GatewayPaths{paths.programFolder, paths.programFolder, paths.ports, {}}) {
    // 1. The serial ports present, with the overrides beside the program.
    Button_reflashClick();
    // 2. The program's folder becomes the working directory; a failure
    //    leaves relative paths on the folder the program was started in.
    SetWorkingDirectory(paths.programFolder);
    // 3.-5. Settings, captions, and the LED panel (disabled until ticked).
    ReadSettings();
    ApplyCaptions();
    UpdateLedPanelState();
    // 6. The logo; without it the window is not shown.
    LoadLogo();
    // Then what the panel adds: the log file, the routing as last commanded,
    // the names, and the listeners lcdwall.ini asks for.
    m_gateway.Start();
}

TForm1::~TForm1() = default;

namespace {

// The window as the gateway's host: each call goes to the window or to the
// form through the functions it was given.
class WindowHost : public GatewayHost {
public:
    WindowHost(PanelView& view, std::function<void(std::function<void()>)> post,
               std::function<void()> portChanged, std::function<void()> namesChanged)
        : m_view(view),
          m_post(std::move(post)),
          m_portChanged(std::move(portChanged)),
          m_namesChanged(std::move(namesChanged)) {}
    void Post(std::function<void()> work) override { m_post(std::move(work)); }
    void LineLogged(const std::string& line, LogLevel) override { m_view.AppendLogLine(line); }
    void PortChanged() override { m_portChanged(); }
    void NamesChanged() override { m_namesChanged(); }
    void Pause(int milliseconds) override { m_view.Pause(milliseconds); }
    void SetBusy(bool busy) override { m_view.SetBusy(busy); }

private:
    PanelView& m_view;
    std::function<void(std::function<void()>)> m_post;
    std::function<void()> m_portChanged, m_namesChanged;
};

}  // namespace

std::unique_ptr<GatewayHost> TForm1::MakeGatewayHost() {
    return std::make_unique<WindowHost>(
        m_view, [this](std::function<void()> work) { RunOnWindowThread(std::move(work)); },
        [this] { ApplyCaptions(); }, [this] { ShowLabelsInLists(); });
}

void TForm1::RunOnWindowThread(std::function<void()> work) {
    // After the handler that runs now; while a message box is open, once it
    // is closed.
    m_view.CallSoon([this, alive = std::weak_ptr<bool>(m_alive), work = std::move(work)] {
        if (alive.expired()) return;
        if (m_boxesOpen > 0) {
            m_heldWork.push_back(work);
        } else {
            work();
        }
    });
}

void TForm1::ShowBox(PanelHost::BoxIcon icon, const std::string& title, const std::string& text) {
    ++m_boxesOpen;
    m_view.ShowMessageBox(icon, title, text);
    --m_boxesOpen;
    if (m_boxesOpen > 0) return;
    while (!m_heldWork.empty()) {
        const std::function<void()> work = std::move(m_heldWork.front());
        m_heldWork.pop_front();
        work();
    }
}

void TForm1::ReadSettings() {
    const PanelSettings settings = ReadPanelSettings(kSettingsFile);
    m_language = settings.languageIndex;
    m_gateway.SetLanguage(m_language);
    m_captions[CaptionEntry(kPairWindowTitle, 0)] = settings.titleChinese;
    m_captions[CaptionEntry(kPairWindowTitle, 1)] = settings.titleEnglish;
}

AppPaths CopyPaths(const std::string& executable, const std::string& programFolder,
                   const std::string& userFolder) {
    AppPaths paths{executable, programFolder, {}, {}};
    if (userFolder.empty() || !PathExists(programFolder + "/" + kInstalledMarker)) return paths;
    // Installed: the program's folder is not the user's to write in.
    MakeFolders(userFolder);
    paths.programFolder = userFolder;
    paths.defaultsFolder = programFolder;
    return paths;
}

AppPaths ProgramAppPaths() {
    AppPaths paths = CopyPaths(ProgramFile(), ProgramFolder(), UserFilesFolder());
    paths.ports = ProgramPortListRoots(paths.programFolder);
    return paths;
}

void TForm1::LoadLogo() {
    // The user's own logo, or the shipped one of an installed copy.
    std::string file = kLogoFile;
    if (!m_paths.defaultsFolder.empty() && !PathExists(file)) file = m_paths.defaultsFolder + "/" + kLogoFile;
    const LogoResult logo = ::LoadLogo(file, kLogoBoxWidth, kLogoBoxHeight);
    if (!logo.error.empty()) throw PanelError(logo.error);
    m_view.ShowLogo(logo.picture);
}

void TForm1::Dispatch(Control control, Event event) {
    for (const FormEventBinding& binding : FormEventBindings()) {
        if (binding.control == control && binding.event == event) {
            (this->*binding.handler)();
            return;
        }
    }
}
