#pragma once

#include "ListenSettings.h"

#include "discovery/ServiceRecord.h"

#include "protocol/MatrixCommand.h"
#include "routing/Labels.h"
#include "routing/RoutingRecord.h"
#include "schedule/ScheduleView.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What became of a command a client (or the window) gave.
enum class CommandOutcome {
    Sent,          // every byte went to the port
    NotConnected,  // the port was closed, or the device turned out to be gone
    NotSent,       // the line did not take a byte in time; the rest was not tried
    Locked,        // an output it would change is locked by another client's address: not sent
};

// Each output's lock: the address of the client that holds it ("10.0.0.7",
// "::1"), empty when none does. A lock belongs to an address, not to one
// connection: every connection from that machine holds it alike.
using LockOwners = std::array<std::string, kMatrixChannels>;

// The address part of a client's "127.0.0.1:50312" or "[::1]:50312" (also
// after a word naming its listener: "web 127.0.0.1:50312").
std::string ClientIp(const std::string& client);

// Why a client's request was refused, for the log.
enum class Refusal {
    Malformed,      // a line of it is not understood or out of range
    Unknown,        // a kind of request the panel has nothing for
    Busy,           // too many requests of all clients wait
    LockedOut,      // it would take or release another address's lock
    NotAllowed,     // the signed-in role may not do it
    WrongPassword,  // a sign-in with a password of no role
};

// What a listener asks of the core that owns it. Post may be called from any
// thread; everything else only on the core's thread, from work it posted.
class ListenerHost {
public:
    virtual ~ListenerHost() = default;
    // Runs `work` on the core's thread soon, in the order of the calls;
    // never waits for it.
    virtual void Post(std::function<void()> work) = 0;
    // A client's command, run as the window's buttons run theirs: a log line
    // naming the client, then the bytes, the pause and the echo.
    virtual CommandOutcome Run(const std::string& client, const MatrixCommand& command) = 0;
    // A client's commands in order, each as Run runs it, until one does not
    // go out (its outcome then; the rest are not tried).
    virtual CommandOutcome RunAll(const std::string& client, const std::vector<MatrixCommand>& commands) = 0;
    // A client's names for inputs or outputs (0-based channels, "": none),
    // kept in labels.ini; false, with nothing changed, when they cannot be.
    virtual bool NameChannels(const std::string& client, bool inputs,
                              const std::vector<std::pair<int, std::string>>& names) = 0;
    // A client's locks (0-based outputs; 'O' take, 'U' release, 'F' force
    // open): false, with none changed, when it would take or release a lock
    // another address holds ('F' takes any away).
    virtual bool Lock(const std::string& client, const std::vector<std::pair<int, char>>& locks) = 0;
    // The router's friendly name, set by a client: false when it is refused
    // (see CheckLabel) or cannot be kept.
    virtual bool SetDeviceName(const std::string& client, const std::string& name) = 0;
    // The salvo of schedule.ini called `name` (any case), its routes run as
    // RunAll runs them: none sent when a lock refuses one. nullopt, with a
    // log line, when there is no salvo of that name.
    virtual std::optional<CommandOutcome> RunSalvo(const std::string& client, const std::string& name) = 0;
    // The schedule now: the next runs, the last outcomes, the salvos.
    virtual ScheduleView CurrentSchedule() = 0;
    // A client's entries in place of the schedule's (the salvos stay):
    // schedule.ini rewritten in one step and taken, or nothing changed.
    // `revision` is the schedule's the client edited (ScheduleView): another
    // is FileChanged; empty, it is not checked.
    virtual ScheduleChange ChangeSchedule(const std::string& client,
                                          const std::vector<ScheduleEntryText>& entries,
                                          const std::string& revision) = 0;
    // schedule.ini read again, as a reload does.
    virtual void ReloadSchedule(const std::string& client) = 0;
    // A request of `client` was refused: a log line naming it, what it asked
    // for (`what`, in the protocol's words) and why. From any thread.
    virtual void Refused(const std::string& client, const std::string& what, Refusal why) = 0;
};

// The matrix's line as the core has it: the port ("COM9 = /dev/ttyUSB0",
// empty when none was opened), whether it is open, and why not.
struct LineState {
    std::string port;
    bool open = false;
    std::string reason;

    bool operator==(const LineState& other) const {
        return port == other.port && open == other.open && reason == other.reason;
    }
};

// What the core knows when a listener starts.
struct MatrixState {
    RoutingRecord::Routing outputs{};
    ChannelLabels labels;
    LockOwners locks;
    std::string deviceName;   // empty: the router's own name
    std::vector<int> scenes;  // the scenes (1–9) the core saw saved
    LineState line;
    uint8_t language = 0;          // the log's and the panel's: 0 Chinese, 1 English
    std::vector<std::string> log;  // the newest log lines, oldest first
    ScheduleView schedule;
};

// One protocol's listener. The core keeps them in a list and calls them on
// its thread only.
class Listener {
public:
    virtual ~Listener() = default;
    // Listens as `settings` say and starts serving, knowing `state`; the
    // system's refusal otherwise (nothing listens then).
    virtual SocketStatus Start(const ListenSettings& settings, const MatrixState& state) = 0;
    // Where it listens: "127.0.0.1:4001".
    virtual std::string Where() const = 0;
    virtual uint16_t Port() const = 0;
    // A routing or scene command went to the device; the record's outputs
    // are now `outputs`.
    virtual void RoutingChanged(const MatrixCommand& command, const RoutingRecord::Routing& outputs) = 0;
    // The names are now `labels`.
    virtual void NamesChanged(const ChannelLabels& labels) = 0;
    // The locks are now `locks`; the router's friendly name is now `name`.
    virtual void LocksChanged(const LockOwners&) {}
    virtual void DeviceNameChanged(const std::string&) {}
    // The line opened, closed or lost; a new line of the core's log.
    virtual void LineChanged(const LineState&) {}
    virtual void LineLogged(const std::string&) {}
    // The schedule changed: read again, edited, or an entry ran.
    virtual void ScheduleChanged(const ScheduleView&) {}
    // How DNS-SD makes it known, as it is now (its type, name and TXT
    // records; `where` is the core's to fill): an empty type when it is not
    // announced.
    virtual ServiceRecord Announcement() const { return {}; }
    // Closes every connection and stops listening; nothing of it runs after.
    virtual void Stop() = 0;
};
