#pragma once

#include "ListenSettings.h"

#include "protocol/MatrixCommand.h"
#include "routing/Labels.h"
#include "routing/RoutingRecord.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// What became of a command a client (or the window) gave.
enum class CommandOutcome {
    Sent,          // every byte went to the port
    NotConnected,  // the port was closed, or the device turned out to be gone
    NotSent,       // the line did not take a byte in time; the rest was not tried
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
};

// What the core knows when a listener starts.
struct MatrixState {
    RoutingRecord::Routing outputs{};
    ChannelLabels labels;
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
    // Closes every connection and stops listening; nothing of it runs after.
    virtual void Stop() = 0;
};
