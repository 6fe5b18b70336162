#pragma once

#include "listeners/Listener.h"
#include "protocol/MatrixCommand.h"
#include "routing/Labels.h"
#include "routing/RoutingRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The control protocol's words, without any socket: one command a line,
// ASCII, ended by LF, CR or CRLF; one reply line each, ended by CRLF.
//
//   ROUTE <in> <out>   ROUTE <in> ALL   RECALL <k>   SAVE <k>   SALVO <name>
//   STATUS   NAMES   SCHEDULE   PING   WATCH ON|OFF   HELP
//
// in and out 1–32, k 1–9; verbs and ALL/ON/OFF in any case. "#tag " before a
// command comes back before its reply.

// The longest line taken, its end not counted.
constexpr size_t kControlLineLimit = 256;
// The longest tag, its '#' not counted.
constexpr size_t kControlTagLimit = 32;

// Each error a client can get, as "ERR <code> <text>".
enum class ControlError {
    UnknownVerb = 10,
    WrongWords = 11,
    LineTooLong = 12,
    OutOfRange = 13,
    NotText = 14,
    UnknownSalvo = 15,
    NotConnected = 20,
    NotSent = 21,
    Busy = 22,
    Locked = 23,
    TooManyClients = 30,
    NoCommandInTime = 31,
};
// "ERR 12 line too long".
std::string ErrorReply(ControlError error);

enum class ControlVerb {
    Route,
    RouteToAll,
    Recall,
    Save,
    Salvo,
    Status,
    Names,
    Schedule,
    Ping,
    WatchOn,
    WatchOff,
    Help
};

struct ControlRequest {
    ControlVerb verb = ControlVerb::Ping;
    int input = 0;      // Route, RouteToAll
    int output = 0;     // Route
    int scene = 0;      // Recall, Save
    std::string salvo;  // Salvo: its name, the words after SALVO with one blank between
};

// One line as the parser understood it.
struct ControlLine {
    bool blank = false;  // nothing but blanks: no reply
    std::string tag;     // "#7" as sent, or empty
    std::optional<ControlRequest> request;
    std::optional<ControlError> error;  // when request is empty and the line is not blank
};
ControlLine ParseControlLine(std::string_view line);

// The command as understood, in the protocol's own words: "ROUTE 3 12",
// "ROUTE 3 ALL", "RECALL 2", "WATCH ON".
std::string RequestText(const ControlRequest& request);
// The matrix command of a request that reaches the device; nullopt for the
// others (STATUS, NAMES, PING, WATCH, HELP).
std::optional<MatrixCommand> MatrixCommandOf(const ControlRequest& request);
// The reply to a command that reached the device, from what became of it:
// "OK ROUTE 3 12", or "ERR 20 not connected", "ERR 21 not sent", "ERR 23
// output locked".
std::string OutcomeReply(const ControlRequest& request, CommandOutcome outcome);

// The answer to SCHEDULE: a line per entry, its next run on the local clock
// (PAUSED for a paused one), its days and time, its name and its action:
//   ENTRY 2027-01-04T08:00:00 Mon-Fri 08:00 Doors open = SALVO Morning
// then "OK SCHEDULE"; each line with the tag and CRLF.
std::string ScheduleReply(const std::string& tag, const ScheduleView& schedule);

// "EVT ROUTE 3 12", "EVT ROUTE 3 ALL", "EVT RECALL 2", "EVT SAVE 2" for a
// routing or scene command that went to the device.
std::string EventText(const MatrixCommand& command);
// "ROUTES 1=3 2=? … 32=7".
std::string StatusText(const RoutingRecord::Routing& outputs);
// The answer to NAMES: a line "NAME IN 3 Camera 3" or "NAME OUT 12 Wall"
// per named channel, then "OK NAMES"; each line with the tag and CRLF.
std::string NamesReply(const std::string& tag, const ChannelLabels& labels);
// The one-line answer to HELP.
std::string HelpText();
// `body` as a reply line: the tag and a blank before it when there is one,
// CRLF after.
std::string ReplyLine(const std::string& tag, const std::string& body);

// Cuts a client's byte stream into lines. A line longer than the limit is
// reported once as too long and skipped to its end.
class ControlLineSplitter {
public:
    struct Piece {
        bool tooLong = false;
        std::string line;  // without its end
    };
    // The lines the bytes complete; a line that grows beyond the limit is
    // one piece marked too long, at once, and its rest is skipped.
    std::vector<Piece> Feed(const uint8_t* data, size_t size);
    // Whether part of a line waits for its end.
    bool Holding() const { return !m_line.empty() || m_skipping; }

private:
    std::string m_line;
    bool m_skipping = false;
};
