#include "GatewaySettings.h"

#include "Listeners.h"
#include "i18n/Texts.h"
#include "log/LogFile.h"
#include "settings/Profile.h"
#include "settings/Settings.h"
#include "text/Words.h"

bool GatewaySettings::HasProblem() const {
    if (badPort) return true;
    for (const auto& entry : listeners) {
        if (entry.second.problem != ListenSettings::Problem::None) return true;
    }
    return false;
}

std::string ListenProblemText(const ListenSettings& settings, uint8_t languageIndex) {
    switch (settings.problem) {
        case ListenSettings::Problem::None:
            return {};
        case ListenSettings::Problem::BadListen:
            return TextOf(Text::ControlBadListen, languageIndex, settings.detail);
        case ListenSettings::Problem::NeedsAllow:
            return TextOf(Text::ControlNeedsAllow, languageIndex, settings.detail);
        case ListenSettings::Problem::BadAllow:
            return TextOf(Text::ControlBadAllow, languageIndex, settings.detail);
        case ListenSettings::Problem::BadPassword:
            return TextOf(Text::WebBadPassword, languageIndex, settings.detail);
    }
    return {};
}

int PortNumberOf(const std::string& given) {
    std::string_view text = TrimmedView(given);
    if (text.size() > 3 && SameWord(text.substr(0, 3), "COM")) text.remove_prefix(3);
    // No leading zero: "COM09" is no name the port list shows.
    if (text.empty() || text[0] == '0') return 0;
    const std::optional<uint32_t> number = DecimalNumber(text, 256, 3);
    return number ? static_cast<int>(*number) : 0;
}

GatewaySettings ReadGatewaySettings(const std::string& configFolder, const std::vector<ListenerKind>& kinds,
                                    const std::string& logFolder) {
    const std::string path = configFolder + "/" + kPanelIniFile;
    GatewaySettings settings;
    bool utf8 = false;
    const std::vector<std::string> port =
        ProfileReadStrings(path, "Port", {"Port", "Reconnect"}, {"", ""}, utf8);
    const std::string portText = Trimmed(port[0]);
    if (!portText.empty()) {
        settings.port = PortNumberOf(portText);
        settings.badPort = settings.port == 0;
        settings.portText = ShownSetting(portText);
    }
    settings.reconnect = YesWord(port[1]);
    settings.logFolder = LogFolderSetting(path, configFolder);
    if (settings.logFolder.empty()) settings.logFolder = logFolder;
    for (const ListenerKind& kind : kinds) {
        const ListenSettings listen = ReadListenSettings(path, kind.section, kind.defaultPort);
        settings.reconnect = settings.reconnect || (listen.enabled && listen.reconnect);
        settings.listeners[kind.section] = listen;
    }
    return settings;
}
