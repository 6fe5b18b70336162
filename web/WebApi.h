#pragma once

#include "listeners/Listener.h"
#include "protocol/MatrixCommand.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// The web page's API as plain functions: the state as JSON, a change's body
// read into what the core runs, the errors, and the checks every request
// passes (Host, Origin, token). The server (WebServer) only moves bytes.

// The newest log lines the page is given.
constexpr size_t kWebLogLines = 100;
// The body of PUT /api/v1/schedule: the whole list, 256 entries with their
// names and comments at full length, every character beyond ASCII written
// as \uXXXX, and the run times of the state should a client send those back.
constexpr size_t kWebScheduleBodyLimit = 256 * 1024;

// What the page shows, as the core last told the listener (the schedule
// in matrix.schedule).
struct WebState {
    MatrixState matrix;
    std::deque<std::string> log;  // at most kWebLogLines, oldest first
};

enum class WebRole { None, Operator, Admin };

// GET /api/v1/state for a client at `viewerIp` (its locks are "own").
std::string StateJson(const WebState& state, const std::string& viewerIp, WebRole role, bool signIn);
// The WebSocket's messages: the whole state, new log lines.
std::string StateMessage(const WebState& state, const std::string& viewerIp, WebRole role, bool signIn);
std::string LogMessage(const std::vector<std::string>& lines);
// The state's "schedule": {"editable": …, "entries": [{…, "next", "last",
// "lastOutcome"}]}, also the answer to a change of it.
std::string ScheduleJson(const ScheduleView& schedule);

// An answer that is an error: its HTTP status and the protocol's code.
struct WebError {
    using Fields = std::vector<std::pair<std::string, std::string>>;

    WebError(int s = 400, int c = 10, std::string t = {}, Fields f = {})
        : status(s), code(c), text(std::move(t)), fields(std::move(f)) {}

    int status;
    int code;
    std::string text;
    // More of the error, as strings beside code and text: a refused
    // schedule entry's "entry", "problem" and "detail".
    Fields fields;

    bool operator==(const WebError& other) const {
        return status == other.status && code == other.code && text == other.text && fields == other.fields;
    }
};
namespace WebErrors {
WebError BadRequest();      // 10, 400
WebError OutOfRange();      // 13, 400
WebError UnknownSalvo();    // 15, 404
WebError NotConnected();    // 20, 503
WebError NotSent();         // 21, 504
WebError Busy();            // 22, 503
WebError Locked();          // 23, 409
WebError SignInNeeded();    // 40, 401
WebError NotAllowed();      // 41, 403
WebError WrongPassword();   // 42, 401
WebError TooManySignIns();  // 43, 429
WebError NotFound();        // 44, 404
}  // namespace WebErrors
// {"error":{"code":20,"text":"not connected"}}, and the error's fields.
std::string ErrorJson(const WebError& error);
// The error of a command's outcome; nullopt for Sent.
std::optional<WebError> OutcomeError(CommandOutcome outcome);
// The error of a change of the schedule (50–53); nullopt for Done.
std::optional<WebError> ScheduleChangeError(const ScheduleChange& change);
// "bad-time", "unknown-salvo", …: a refused entry's problem in one word.
const char* ScheduleProblemWord(ScheduleProblem problem);

// A change the API asks for, as the core runs it (channels from 1 in the
// commands, from 0 in names and locks, as ListenerHost takes them).
struct WebChange {
    // Commands; a salvo of schedule.ini by its name; names; a lock; the
    // schedule's entries in place of its own, or schedule.ini read again
    // (those two an admin's).
    enum class Kind { Commands, Salvo, Names, Lock, Schedule, ScheduleReload };
    Kind kind = Kind::Commands;
    std::vector<MatrixCommand> commands;  // one route, a salvo's routes, a recall or a save
    bool save = false;                    // commands is one save (an admin's)
    std::string salvo;                    // Salvo: its name
    std::vector<std::pair<int, std::string>> inputNames, outputNames;
    int output = 0;                          // Lock: 0-based
    char lock = 'U';                         // 'O' take, 'U' release, 'F' break another's (an admin's)
    std::vector<ScheduleEntryText> entries;  // Schedule: the whole list, in order
    std::string revision;                    // Schedule: the revision it edits, "" none given
};
// The change `method` `path` with `body` asks for, or why it is refused.
// `path` is one of the change paths (IsChangePath).
std::variant<WebChange, WebError> ParseChange(const std::string& path, const std::string& body);
// POST /api/v1/route, /salvo, /recall, /save, /lock, /schedule/reload;
// PUT /api/v1/names, /schedule.
bool IsChangePath(const std::string& method, const std::string& path);
// The most a request's body to `method` `path` may hold: `body`, or
// `scheduleBody` for PUT /api/v1/schedule.
size_t BodyLimit(const std::string& method, const std::string& path, size_t body, size_t scheduleBody);

// What a request's target names: its path without the query, "" when it is
// not a plain absolute path.
std::string TargetPath(const std::string& target);

// Whether the Host header `host` names this server: the address the
// client connected to (`local`, with the listening port), `localhost`, or a
// name of `hosts` (lcdwall.ini's Hosts=), each with the port or, for port
// 80, without.
bool HostAllowed(const std::string& host, const IpEndpoint& local, const std::vector<std::string>& hosts);
// Whether an Origin header is the page's own: absent (a script), or
// "http://" and the request's Host.
bool OriginAllowed(const std::string& origin, const std::string& host);

// A token of 32 hex digits from the system's random source.
std::string NewWebToken();
// Equal without a time that tells how much of it matched.
bool SameToken(const std::string& given, const std::string& token);
