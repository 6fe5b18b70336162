#include "ControlProtocol.h"

#include "schedule/CivilTime.h"
#include "text/Words.h"

namespace {

// Understand checks against both bounds. HelpText spells the same ranges out as text, so a change
// here needs one there.
constexpr int kChannels = RoutingRecord::kChannels;
constexpr int kScenes = 9;

enum class Number { Ok, NotNumber, OutOfRange };

// Decimal digits only: no sign, no exponent, no hex; any length, so that a
// huge number is out of range rather than wrapped.
Number ReadNumber(std::string_view word, int low, int high, int& value) {
    if (!IsDecimalDigits(word)) return Number::NotNumber;
    const std::optional<uint32_t> number = DecimalNumber(word, static_cast<uint32_t>(high), kAnyDigitCount);
    if (!number || static_cast<int>(*number) < low) return Number::OutOfRange;
    value = static_cast<int>(*number);
    return Number::Ok;
}

// The request after the tag, or the error that refuses it.
ControlLine Understand(const std::vector<std::string_view>& words, size_t first) {
    ControlLine result;
    const size_t count = words.size() - first;
    const std::string_view verb = words[first];
    auto arg = [&](size_t k) { return words[first + k]; };
    auto fail = [&result](ControlError error) {
        result.error = error;
        return result;
    };
    ControlRequest request;
    if (SameWord(verb, "ROUTE")) {
        if (count != 3) return fail(ControlError::WrongWords);
        const Number input = ReadNumber(arg(1), 1, kChannels, request.input);
        Number output = Number::Ok;
        if (SameWord(arg(2), "ALL")) {
            request.verb = ControlVerb::RouteToAll;
        } else {
            request.verb = ControlVerb::Route;
            output = ReadNumber(arg(2), 1, kChannels, request.output);
        }
        if (input == Number::NotNumber || output == Number::NotNumber) return fail(ControlError::WrongWords);
        if (input == Number::OutOfRange || output == Number::OutOfRange)
            return fail(ControlError::OutOfRange);
    } else if (SameWord(verb, "RECALL") || SameWord(verb, "SAVE")) {
        if (count != 2) return fail(ControlError::WrongWords);
        request.verb = SameWord(verb, "SAVE") ? ControlVerb::Save : ControlVerb::Recall;
        const Number scene = ReadNumber(arg(1), 1, kScenes, request.scene);
        if (scene == Number::NotNumber) return fail(ControlError::WrongWords);
        if (scene == Number::OutOfRange) return fail(ControlError::OutOfRange);
    } else if (SameWord(verb, "SALVO")) {
        if (count < 2) return fail(ControlError::WrongWords);
        request.verb = ControlVerb::Salvo;
        for (size_t k = 1; k < count; ++k) request.salvo += (k > 1 ? " " : "") + std::string(arg(k));
        if (!IsScheduleName(request.salvo)) return fail(ControlError::WrongWords);
    } else if (SameWord(verb, "WATCH")) {
        if (count != 2) return fail(ControlError::WrongWords);
        if (SameWord(arg(1), "ON")) {
            request.verb = ControlVerb::WatchOn;
        } else if (SameWord(arg(1), "OFF")) {
            request.verb = ControlVerb::WatchOff;
        } else {
            return fail(ControlError::WrongWords);
        }
    } else if (SameWord(verb, "STATUS") || SameWord(verb, "NAMES") || SameWord(verb, "SCHEDULE") ||
               SameWord(verb, "PING") || SameWord(verb, "HELP")) {
        if (count != 1) return fail(ControlError::WrongWords);
        request.verb = SameWord(verb, "STATUS")     ? ControlVerb::Status
                       : SameWord(verb, "NAMES")    ? ControlVerb::Names
                       : SameWord(verb, "SCHEDULE") ? ControlVerb::Schedule
                       : SameWord(verb, "PING")     ? ControlVerb::Ping
                                                    : ControlVerb::Help;
    } else {
        return fail(ControlError::UnknownVerb);
    }
    result.request = request;
    return result;
}

const char* ErrorWords(ControlError error) {
    switch (error) {
        case ControlError::UnknownVerb:
            return "unknown command";
        case ControlError::WrongWords:
            return "wrong words";
        case ControlError::LineTooLong:
            return "line too long";
        case ControlError::OutOfRange:
            return "number out of range";
        case ControlError::NotText:
            return "not ASCII text";
        case ControlError::UnknownSalvo:
            return "unknown salvo";
        case ControlError::NotConnected:
            return "not connected";
        case ControlError::NotSent:
            return "not sent";
        case ControlError::Busy:
            return "busy";
        case ControlError::Locked:
            return "output locked";
        case ControlError::TooManyClients:
            return "too many clients";
        case ControlError::NoCommandInTime:
            return "no command in time";
    }
    return "error";
}

}  // namespace

std::string ErrorReply(ControlError error) {
    // The enum's value is the code the client gets, so renumbering ControlError changes the
    // protocol.
    return "ERR " + std::to_string(static_cast<int>(error)) + " " + ErrorWords(error);
}

ControlLine ParseControlLine(std::string_view line) {
    ControlLine result;
    // Printable ASCII and tabs only: a NUL, a control byte or a byte of
    // another encoding makes the whole line no command.
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte >= 0x7F) {
            result.error = ControlError::NotText;
            return result;
        }
    }
    const std::vector<std::string_view> words = SplitWords(line);
    if (words.empty()) {
        result.blank = true;
        return result;
    }
    size_t first = 0;
    std::string tag;
    if (words[0][0] == '#') {
        if (words[0].size() < 2 || words[0].size() > kControlTagLimit + 1) {
            result.error = ControlError::WrongWords;
            return result;
        }
        tag = std::string(words[0]);
        first = 1;
        if (words.size() == 1) {
            result.tag = tag;
            result.error = ControlError::WrongWords;
            return result;
        }
    }
    result = Understand(words, first);
    result.tag = tag;
    return result;
}

std::string RequestText(const ControlRequest& r) {
    if (const std::optional<MatrixCommand> command = MatrixCommandOf(r)) return CommandText(*command);
    switch (r.verb) {
        case ControlVerb::Status:
            return "STATUS";
        case ControlVerb::Names:
            return "NAMES";
        case ControlVerb::Salvo:
            return "SALVO " + r.salvo;
        case ControlVerb::Schedule:
            return "SCHEDULE";
        case ControlVerb::Ping:
            return "PING";
        case ControlVerb::WatchOn:
            return "WATCH ON";
        case ControlVerb::WatchOff:
            return "WATCH OFF";
        case ControlVerb::Help:
            return "HELP";
        default:
            return {};
    }
}

std::optional<MatrixCommand> MatrixCommandOf(const ControlRequest& r) {
    switch (r.verb) {
        case ControlVerb::Route:
            return MatrixCommand::Route(r.input, r.output);
        case ControlVerb::RouteToAll:
            return MatrixCommand::RouteToAll(r.input);
        case ControlVerb::Recall:
            return MatrixCommand::Recall(r.scene);
        case ControlVerb::Save:
            return MatrixCommand::Save(r.scene);
        default:
            return std::nullopt;
    }
}

std::string OutcomeReply(const ControlRequest& request, CommandOutcome outcome) {
    switch (outcome) {
        case CommandOutcome::Sent:
            return "OK " + RequestText(request);
        case CommandOutcome::NotConnected:
            return ErrorReply(ControlError::NotConnected);
        case CommandOutcome::Locked:
            return ErrorReply(ControlError::Locked);
        case CommandOutcome::NotSent:
            break;
    }
    return ErrorReply(ControlError::NotSent);
}

std::string EventText(const MatrixCommand& command) {
    return "EVT " + CommandText(command);
}

std::string StatusText(const RoutingRecord::Routing& outputs) {
    std::string text = "ROUTES";
    for (size_t k = 0; k < outputs.size(); ++k) {
        text += " " + std::to_string(k + 1) + "=" +
                (outputs[k] == 0 ? std::string("?") : std::to_string(outputs[k]));
    }
    return text;
}

std::string NamesReply(const std::string& tag, const ChannelLabels& labels) {
    std::string reply;
    for (int k = 0; k < ChannelLabels::kChannels; ++k) {
        if (!labels.inputs[k].empty())
            reply += ReplyLine(tag, "NAME IN " + std::to_string(k + 1) + " " + labels.inputs[k]);
    }
    for (int k = 0; k < ChannelLabels::kChannels; ++k) {
        if (!labels.outputs[k].empty()) {
            reply += ReplyLine(tag, "NAME OUT " + std::to_string(k + 1) + " " + labels.outputs[k]);
        }
    }
    return reply + ReplyLine(tag, "OK NAMES");
}

std::string ScheduleReply(const std::string& tag, const ScheduleView& schedule) {
    std::string reply;
    for (const ScheduleEntryView& shown : schedule.entries) {
        std::string next = "PAUSED";
        if (!shown.entry.paused) {
            next = shown.next.empty() ? "NEVER" : shown.next;
            if (next.size() > 10 && next[10] == ' ') next[10] = 'T';
        }
        reply += ReplyLine(tag, "ENTRY " + next + " " + WeekdaysText(shown.entry.days) + " " +
                                    TimeOfDayText(shown.entry.second) + " " + shown.entry.name + " = " +
                                    ActionText(shown.entry.action));
    }
    return reply + ReplyLine(tag, "OK SCHEDULE");
}

std::string HelpText() {
    return "HELP ROUTE <in> <out> | ROUTE <in> ALL | RECALL <k> | SAVE <k> | SALVO <name> | STATUS | NAMES | "
           "SCHEDULE | PING | WATCH ON|OFF | HELP"
           " (in, out 1-32; k 1-9)";
}

std::string ReplyLine(const std::string& tag, const std::string& body) {
    return (tag.empty() ? body : tag + " " + body) + "\r\n";
}

// An unfinished line waits in m_line for the next call: "PI" gives nothing, then "NG" with CR LF
// gives "PING" and an empty piece.
std::vector<ControlLineSplitter::Piece> ControlLineSplitter::Feed(const uint8_t* data, size_t size) {
    std::vector<Piece> pieces;
    for (size_t k = 0; k < size; ++k) {
        const char c = static_cast<char>(data[k]);
        if (c == '\n' || c == '\r') {
            // CR LF gives an empty line between, which is no command.
            if (!m_skipping) pieces.push_back({false, std::move(m_line)});
            // A moved-from string has no promised content, so it is emptied before the next line.
            m_line.clear();
            // The line's end also ends the skipping, without a second piece for the overlong line.
            m_skipping = false;
        } else if (!m_skipping) {
            // 256 characters fit; a 257th that is no line end makes the line too long. This bounds
            // what m_line can hold for a client that never ends its line.
            if (m_line.size() == kControlLineLimit) {
                // Said at once, not at the line's end, which may never come.
                pieces.push_back({true, {}});
                m_skipping = true;
                m_line.clear();
            } else {
                m_line += c;
            }
        }
    }
    return pieces;
}
