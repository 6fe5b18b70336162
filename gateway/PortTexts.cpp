#include "PortTexts.h"

#include "i18n/Texts.h"

std::string PortFailureText(PortFailure failure, int systemError, const PortHolder& holder,
                            uint8_t languageIndex) {
    if (failure == PortFailure::Busy && holder.pid > 0) {
        return holder.program.empty()
                   ? TextOf(Text::FailureHeldByProcess, languageIndex, std::to_string(holder.pid))
                   : TextOf(Text::FailureHeldBy, languageIndex, holder.program, std::to_string(holder.pid));
    }
    switch (failure) {
        case PortFailure::None:
            return "";
        case PortFailure::NoSuchPort:
            return TextOf(Text::FailureNoSuchDevice, languageIndex);
        case PortFailure::Busy:
            return TextOf(Text::FailureBusy, languageIndex);
        case PortFailure::NoPermission:
            return TextOf(Text::FailureNoPermission, languageIndex);
        case PortFailure::NotSerial:
            return TextOf(Text::FailureNotSerial, languageIndex);
        case PortFailure::Gone:
            return TextOf(Text::FailureGone, languageIndex);
        case PortFailure::Stalled:
            return TextOf(Text::FailureStalled, languageIndex);
        case PortFailure::Refused:
            return TextOf(Text::FailureRefused, languageIndex);
        case PortFailure::NoAnswer:
            return TextOf(Text::FailureNoAnswer, languageIndex);
        case PortFailure::UnknownHost:
            return TextOf(Text::FailureUnknownHost, languageIndex);
        case PortFailure::NameServerSilent:
            return TextOf(Text::FailureNameServerSilent, languageIndex);
        case PortFailure::HostUnreachable:
            return TextOf(Text::FailureHostUnreachable, languageIndex);
        case PortFailure::SettingsRefused:
            return TextOf(Text::FailureSettingsRefused, languageIndex);
        case PortFailure::ServerBusy:
            return TextOf(Text::FailureServerBusy, languageIndex);
        case PortFailure::Other:
            break;
    }
    return TextOf(Text::FailureSystemError, languageIndex, std::to_string(systemError));
}

std::string NetworkPortLeftOutText(const RejectedNetworkPort& rejected, uint8_t languageIndex) {
    static const Text kReasons[] = {
        Text::NetworkPortBadName,   Text::NetworkPortNumberOutside, Text::NetworkPortRepeated,
        Text::NetworkPortNoAddress, Text::NetworkPortUnknownScheme, Text::NetworkPortNoPort,
        Text::NetworkPortBadPort,   Text::NetworkPortBadHost,
    };
    return TextOf(Text::NetworkPortLeftOut, languageIndex, kNetworkPortsFile, rejected.line) +
           TextOf(kReasons[static_cast<size_t>(rejected.problem)], languageIndex);
}
