#pragma once

#include <cstdint>
#include <string>

// Every text the operator reads beyond the window's captions (which are
// the caption table's, in Captions.h): log lines, tooltips, the reasons a port
// fails, message-box texts and the default window titles. Each entry holds
// its Chinese and its English text; the texts themselves are in Texts.cpp,
// one line per entry, so that a translator or a reviewer sees them together.
// "%1" and "%2" stand for what TextOf fills in.
enum class Text : uint8_t {
    // The window titles when the settings file gives none.
    DefaultTitle,
    // Log lines.
    NotConnected,  // a command while the port is closed, or when it was lost
    NotSent,       // the line took no byte of a command in time
    CommandEcho,   // the echo of a routing or scene command, before its bytes in hex
    // The connect button's tooltip: %1 names the port ("COM3 = /dev/ttyS2").
    PortHeldByPanel,
    PortClosed,
    PortCannotBeOpened,  // %2: one of the reasons below
    PortLost,            // %2: FailureConnectionLost or FailureGone: it had been open
    // Why a port could not be opened or was lost.
    FailureNoSuchDevice,
    FailureBusy,
    FailureHeldBy,         // %1: the program, %2: its process id
    FailureHeldByProcess,  // %1: the process id, when the program's name is unknown
    FailureNoPermission,
    FailureNotSerial,
    FailureGone,            // a serial device: removed while open
    FailureConnectionLost,  // a network port: the server closed or reset the open link
    FailureStalled,
    FailureSystemError,  // %1: the system's own error code
    FailureRefused,
    FailureNoAnswer,
    FailureUnknownHost,
    FailureNameServerSilent,  // the name server did not answer within the bound
    FailureHostUnreachable,
    FailureSettingsRefused,
    FailureServerBusy,
    // The port list's tooltip: a line of ports.ini that names no port. %1:
    // the file, %2: the line; then one of the reasons after it.
    NetworkPortLeftOut,
    NetworkPortBadName,
    NetworkPortNumberOutside,
    NetworkPortRepeated,
    NetworkPortNoAddress,
    NetworkPortUnknownScheme,
    NetworkPortNoPort,
    NetworkPortBadPort,
    NetworkPortBadHost,
    // Error-box texts, as the platform words them in every language.
    CannotWriteFile,  // %1: the file
    CannotOpenFile,   // %1: the file
    JpegError,        // %1: libjpeg's message number
    // The routing record's file (%1) and why it was not read (%2).
    RoutingRecordUnreadable,
    RoutingRecordUnwritable,
    // The control server: where it listens, why it does not (%1: one of the
    // reasons after it), and a client's command (%1: the client's address
    // and port, %2: the command as understood).
    ControlListening,
    ControlNotStarted,
    ControlBadListen,     // %1: the setting
    ControlNeedsAllow,    // %1: the address
    ControlBadAllow,      // %1: the entry
    ControlCannotListen,  // %1: the address, %2: the system's error code
    ControlClientCommand,
    ControlReconnecting,  // %1: the port's name
    // The Videohub router: where it listens, why it does not.
    VideohubListening,
    VideohubNotStarted,
    // labels.ini (%1) and what of it was left out (%2); or that it cannot
    // be written.
    LabelsLeftOut,
    LabelsUnwritable,
    // The log's context menu on Windows (the Qt face has Qt's own words).
    LogMenuCopy,
    LogMenuSelectAll,
    // The log file of lcdwall.ini's [Log] (%1: the file): it cannot be
    // written, it is written again; and, in the file, the lines (%1: how
    // many) it could not keep up with.
    LogFileUnwritable,
    LogFileWrittenAgain,
    LogFileLinesLeftOut,
    // The port the gateway keeps open ([Port] Port=; %1: its name and
    // device, %2: why): opened, cannot be opened (tried again), lost (tried
    // again); a Port= that names no port (%1: the setting).
    KeptPortOpened,
    KeptPortCannotOpen,
    KeptPortLost,
    PortSettingBad,
    NoPortSetting,
    // A reload: done; or lcdwall.ini (%1: the file) not taken, the settings
    // before kept (%2: the first problem).
    Reloaded,
    ReloadRefused,
    // A client's request refused (%1: the client, %2: what it asked for):
    // a line not understood, nothing of the kind, too many waiting, another
    // address's lock; a command not sent for a lock (%1: the output, %2: the
    // address holding it).
    ClientRefusedMalformed,
    ClientRefusedUnknown,
    ClientRefusedBusy,
    ClientRefusedLockedOut,
    CommandLocked,
    // router.ini (%1) and what of it was left out (%2); or that it cannot
    // be written.
    RouterFileLeftOut,
    RouterFileUnwritable,
    // DNS-SD: a listener's service announced on the network (%1 the
    // service type, %2 the name it is found by), its name taken by another
    // there (%1) and tried as %2, not announced (%1 type, %2 the system's
    // words); no DNS-SD service runs (Avahi), or the system has none.
    Announced,
    AnnounceNameTaken,
    AnnounceFailed,
    AnnounceNoService,
    AnnounceNoSystemCalls,
    // The web page's listener: listening on %1; not started, %1 why.
    WebListening,
    WebNotStarted,
    // %1 ("AdminPassword=") holds no password hash.
    WebBadPassword,
    // Client %1: %2 refused, the role may not; a sign-in with a wrong password.
    ClientRefusedNotAllowed,
    ClientRefusedWrongPassword,
    // The schedule: an entry's action (%1 the entry, %2 the command) and
    // what came of it; a run late within its CatchUp, missed later than it,
    // missed while the gateway did not run (%2 when it was due), and how many
    // runs before it were missed too (%2).
    ScheduleCommand,
    ScheduleSent,
    ScheduleNotConnected,
    ScheduleNotSent,
    ScheduleLocked,
    ScheduleLate,
    ScheduleMissed,
    ScheduleMissedStopped,
    ScheduleMissedEarlier,
    // schedule.ini (%1 the file): what was read (%1 entries, %2 salvos);
    // an entry or a salvo (%1) left out and why (%2, one of the reasons
    // after them, each with %1 the text at fault); a line outside any (%1
    // its number, %2 its text); the file cannot be read or written; nor the
    // runs file.
    ScheduleRead,
    ScheduleEntryLeftOut,
    ScheduleSalvoLeftOut,
    ScheduleLineLeftOut,
    ScheduleBadName,
    ScheduleSameName,
    ScheduleTooMany,
    ScheduleUnknownKey,
    ScheduleUnknownDay,
    ScheduleBadTime,
    ScheduleUnknownAction,
    ScheduleUnknownSalvo,
    ScheduleBadCatchUp,
    ScheduleBadPaused,
    ScheduleBadComment,
    ScheduleBadRoutes,
    ScheduleTooLarge,
    ScheduleUnreadable,
    ScheduleUnwritable,
    ScheduleRunsUnwritable,
    // A client changed the schedule (%2: how many entries it has now), read
    // it again; asked for a salvo (%2) there is none of.
    ScheduleChangedBy,
    ScheduleReloadedBy,
    ClientUnknownSalvo,
};

// The text of `name` in the language of `languageIndex` (0 Chinese, any
// other English), with "%1" and "%2" replaced by `first` and `second`.
std::string TextOf(Text name, uint8_t languageIndex, const std::string& first = {},
                   const std::string& second = {});
