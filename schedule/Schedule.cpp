#include "Schedule.h"

#include "CivilTime.h"

#include "routing/Labels.h"
#include "text/Lines.h"
#include "text/TextEncoding.h"
#include "text/Words.h"

#include <cstdio>

const char* const kScheduleFile = "schedule.ini";

namespace {

const char* const kDayNames[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                  "Friday", "Saturday", "Sunday"};

// A day by its name in full or its first two or three letters.
std::optional<int> DayOf(std::string_view word) {
    if (word.size() < 2) return std::nullopt;
    for (int day = 0; day < 7; ++day) {
        const std::string_view name = kDayNames[day];
        if (word.size() <= 3 ? SameWord(word, name.substr(0, word.size())) : SameWord(word, name)) return day;
    }
    return std::nullopt;
}

std::string ShortDay(int day) {
    return std::string(kDayNames[day]).substr(0, 3);
}

std::optional<int> Channel(std::string_view text) {
    const std::optional<uint32_t> number = DecimalNumber(text, kMatrixChannels, 2);
    if (!number || *number < 1) return std::nullopt;
    return static_cast<int>(*number);
}

// One pair of matching double quotes around a value taken off, as the
// profile functions do.
std::string Unquoted(std::string value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// A name or a text of the file as a log line may show it: at most 64
// bytes (then "…"), a control character or a byte of no UTF-8 as '?'.
std::string Shown(const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        size_t length = 0;
        const uint32_t code = NextUtf8Code(text, i, length);
        const bool shownAsIs = length > 0 && code >= 0x20 && !(code >= 0x7F && code < 0xA0) &&
                               !(code >= 0xD800 && code <= 0xDFFF);
        if (shown.size() + (shownAsIs ? length : 1) > kScheduleNameLimit) return shown + "…";
        if (shownAsIs) {
            shown.append(text, i, length);
        } else {
            shown += '?';
        }
        i += length > 0 ? length : 1;
    }
    return shown;
}

bool HasControlCharacter(const std::string& text) {
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return true;
    }
    return false;
}

bool IsSalvoSection(const std::string& name, std::string& salvoName) {
    if (name.size() < 6 || !SameWord(std::string_view(name).substr(0, 6), "Salvo ")) return false;
    salvoName = Trimmed(std::string_view(name).substr(6));
    return true;
}

}  // namespace

std::optional<Weekdays> ParseWeekdays(std::string_view text) {
    const std::string_view trimmed = TrimmedView(text);
    Weekdays days{};
    if (SameWord(trimmed, "daily") || SameWord(trimmed, "every day")) {
        days.fill(true);
        return days;
    }
    if (SameWord(trimmed, "weekdays")) {
        for (int day = 0; day < 5; ++day) days[day] = true;
        return days;
    }
    if (SameWord(trimmed, "weekends")) {
        days[5] = days[6] = true;
        return days;
    }
    const std::vector<std::string_view> parts = SplitWords(trimmed, true);
    if (parts.empty()) return std::nullopt;
    for (const std::string_view part : parts) {
        const size_t dash = part.find('-');
        if (dash == std::string_view::npos) {
            const std::optional<int> day = DayOf(part);
            if (!day) return std::nullopt;
            days[*day] = true;
            continue;
        }
        const std::optional<int> first = DayOf(part.substr(0, dash));
        const std::optional<int> last = DayOf(part.substr(dash + 1));
        if (!first || !last) return std::nullopt;
        // Fri-Mon runs over the week's end.
        for (int day = *first;; day = (day + 1) % 7) {
            days[day] = true;
            if (day == *last) break;
        }
    }
    return days;
}

std::string WeekdaysText(const Weekdays& days) {
    int count = 0;
    for (const bool on : days) count += on ? 1 : 0;
    if (count == 7) return "daily";
    if (count == 0) return "";
    // Runs of days, a run that ends on Sunday joined to one that starts on
    // Monday (Fri-Mon).
    int start = 0;
    while (days[start] && days[(start + 6) % 7]) start = (start + 6) % 7;
    while (!days[start]) start = (start + 1) % 7;
    std::string text;
    int day = start;
    for (int seen = 0; seen < 7;) {
        if (!days[day]) {
            day = (day + 1) % 7;
            ++seen;
            continue;
        }
        int last = day;
        int length = 1;
        while (seen + length < 7 && days[(last + 1) % 7]) {
            last = (last + 1) % 7;
            ++length;
        }
        if (!text.empty()) text += ",";
        text += ShortDay(day);
        if (length == 2) text += "," + ShortDay(last);
        if (length > 2) text += "-" + ShortDay(last);
        seen += length;
        day = (last + 1) % 7;
    }
    return text;
}

std::optional<int> ParseTimeOfDay(std::string_view text) {
    const std::string_view trimmed = TrimmedView(text);
    const size_t first = trimmed.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    const size_t second = trimmed.find(':', first + 1);
    const std::string_view hours = trimmed.substr(0, first);
    const std::string_view minutes = trimmed.substr(
        first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    const std::string_view seconds =
        second == std::string_view::npos ? std::string_view("00") : trimmed.substr(second + 1);
    if (hours.empty() || hours.size() > 2 || minutes.size() != 2 || seconds.size() != 2) return std::nullopt;
    const std::optional<uint32_t> h = DecimalNumber(hours, 23, 2);
    const std::optional<uint32_t> m = DecimalNumber(minutes, 59, 2);
    const std::optional<uint32_t> s = DecimalNumber(seconds, 59, 2);
    if (!h || !m || !s) return std::nullopt;
    return static_cast<int>(*h * 3600 + *m * 60 + *s);
}

std::optional<std::vector<MatrixCommand>> ParseRoutes(std::string_view text) {
    std::vector<MatrixCommand> routes;
    std::array<bool, kMatrixChannels> outputs{};
    for (const std::string_view word : SplitWords(text, true)) {
        const size_t arrow = word.find('>');
        if (arrow == std::string_view::npos) return std::nullopt;
        const std::optional<int> input = Channel(word.substr(0, arrow));
        const std::optional<int> output = Channel(word.substr(arrow + 1));
        if (!input || !output || outputs[*output - 1]) return std::nullopt;
        outputs[*output - 1] = true;
        routes.push_back(MatrixCommand::Route(*input, *output));
    }
    if (routes.empty()) return std::nullopt;
    return routes;
}

std::string RoutesText(const std::vector<MatrixCommand>& routes) {
    std::string text;
    for (const MatrixCommand& route : routes) {
        if (!text.empty()) text += " ";
        text += std::to_string(route.input) + ">" + std::to_string(route.output);
    }
    return text;
}

std::optional<ScheduleAction> ParseScheduleAction(std::string_view text) {
    const std::string_view trimmed = TrimmedView(text);
    const std::vector<std::string_view> words = SplitWords(trimmed);
    if (words.empty()) return std::nullopt;
    ScheduleAction action;
    if (SameWord(words[0], "SALVO")) {
        // The name is the rest of the line, as written.
        const std::string name = Trimmed(trimmed.substr(words[0].size()));
        if (!IsScheduleName(name)) return std::nullopt;
        action.kind = ScheduleAction::Kind::Salvo;
        action.salvo = name;
        return action;
    }
    if (SameWord(words[0], "ROUTE") && words.size() == 3) {
        const std::optional<int> input = Channel(words[1]);
        if (!input) return std::nullopt;
        if (SameWord(words[2], "ALL")) {
            action.command = MatrixCommand::RouteToAll(*input);
            return action;
        }
        const std::optional<int> output = Channel(words[2]);
        if (!output) return std::nullopt;
        action.command = MatrixCommand::Route(*input, *output);
        return action;
    }
    if ((SameWord(words[0], "RECALL") || SameWord(words[0], "SAVE")) && words.size() == 2) {
        const std::optional<uint32_t> scene = DecimalNumber(words[1], kMatrixScenes, 1);
        if (!scene || *scene < 1) return std::nullopt;
        const int k = static_cast<int>(*scene);
        action.command = SameWord(words[0], "RECALL") ? MatrixCommand::Recall(k) : MatrixCommand::Save(k);
        return action;
    }
    return std::nullopt;
}

std::string ActionText(const ScheduleAction& action) {
    if (action.kind == ScheduleAction::Kind::Salvo) return "SALVO " + action.salvo;
    return CommandText(action.command);
}

bool IsScheduleName(const std::string& name) {
    if (name.empty() || name.size() > kScheduleNameLimit || CheckLabel(name) != LabelProblem::None)
        return false;
    return name.find_first_of("=[];\"") == std::string::npos;
}

const Salvo* FindSalvo(const std::vector<Salvo>& salvos, std::string_view name) {
    for (const Salvo& salvo : salvos) {
        if (SameWord(salvo.name, name)) return &salvo;
    }
    return nullptr;
}

const Salvo* Schedule::FindSalvo(std::string_view name) const {
    return ::FindSalvo(salvos, name);
}

const ScheduleEntry* Schedule::FindEntry(std::string_view name) const {
    for (const ScheduleEntry& entry : entries) {
        if (SameWord(entry.name, name)) return &entry;
    }
    return nullptr;
}

ScheduleProblem ParseScheduleEntry(const ScheduleEntryText& text, const std::vector<Salvo>& salvos,
                                   ScheduleEntry& entry, std::string& detail) {
    entry = ScheduleEntry();
    auto fail = [&detail](ScheduleProblem problem, const std::string& what) {
        detail = Shown(what);
        return problem;
    };
    entry.name = Trimmed(text.name);
    // A section "[Salvo …]" is a salvo, never an entry.
    std::string salvoName;
    if (!IsScheduleName(entry.name) || IsSalvoSection(entry.name, salvoName))
        return fail(ScheduleProblem::BadName, text.name);
    const std::optional<Weekdays> days = ParseWeekdays(text.days);
    if (!days) return fail(ScheduleProblem::UnknownDay, text.days);
    entry.days = *days;
    const std::optional<int> second = ParseTimeOfDay(text.time);
    if (!second) return fail(ScheduleProblem::BadTime, text.time);
    entry.second = *second;
    const std::optional<ScheduleAction> action = ParseScheduleAction(text.action);
    if (!action) return fail(ScheduleProblem::UnknownAction, text.action);
    entry.action = *action;
    if (action->kind == ScheduleAction::Kind::Salvo) {
        const Salvo* found = FindSalvo(salvos, action->salvo);
        if (!found) return fail(ScheduleProblem::UnknownSalvo, action->salvo);
        entry.action.salvo = found->name;
    }
    const std::string catchUp = Trimmed(text.catchUp);
    if (!catchUp.empty()) {
        const std::optional<uint32_t> minutes = DecimalNumber(catchUp, kCatchUpLimitMinutes, 5);
        if (!minutes) return fail(ScheduleProblem::BadCatchUp, text.catchUp);
        entry.catchUpMinutes = static_cast<int>(*minutes);
    }
    entry.comment = Trimmed(text.comment);
    if (entry.comment.size() > kScheduleCommentLimit || HasControlCharacter(entry.comment) ||
        !IsValidUtf8(entry.comment))
        return fail(ScheduleProblem::BadComment, "");
    const std::string paused = Trimmed(text.paused);
    if (!paused.empty()) {
        if (YesWord(paused)) {
            entry.paused = true;
        } else if (!(SameWord(paused, "no") || SameWord(paused, "false") || SameWord(paused, "off") ||
                     paused == "0")) {
            return fail(ScheduleProblem::BadPaused, text.paused);
        }
    }
    detail.clear();
    return ScheduleProblem::None;
}

ScheduleEntryText EntryText(const ScheduleEntry& entry) {
    ScheduleEntryText text;
    text.name = entry.name;
    text.days = WeekdaysText(entry.days);
    text.time = TimeOfDayText(entry.second);
    text.action = ActionText(entry.action);
    text.catchUp = entry.catchUpMinutes > 0 ? std::to_string(entry.catchUpMinutes) : "";
    text.comment = entry.comment;
    text.paused = entry.paused ? "yes" : "";
    return text;
}

namespace {

// A section as the file has it: its name, where it starts, its keys.
struct Section {
    std::string name;
    int line = 0;
    std::vector<std::pair<std::string, std::string>> keys;
};

}  // namespace

ScheduleRead ParseScheduleFile(const std::string& bytes) {
    ScheduleRead read;
    if (bytes.size() > kScheduleFileLimit) {
        read.issues.push_back({false, "", 0, ScheduleProblem::FileTooLarge, ""});
        return read;
    }
    std::vector<Section> sections;
    IniFileLines lines(bytes);
    IniFileLines::Line line;
    while (lines.Next(line)) {
        if (line.section) {
            sections.push_back({Trimmed(line.name), line.number, {}});
            continue;
        }
        if (sections.empty() || !line.hasKey) {
            read.issues.push_back({false, sections.empty() ? "" : Shown(sections.back().name), line.number,
                                   ScheduleProblem::OutsideSection, Shown(std::string(line.text))});
            continue;
        }
        sections.back().keys.emplace_back(line.name, Unquoted(line.value));
    }
    auto leaveOut = [&read](const Section& section, bool salvo, const std::string& name,
                            ScheduleProblem problem, const std::string& detail) {
        read.issues.push_back({salvo, Shown(name), section.line, problem, Shown(detail)});
    };
    // The salvos first: an entry may name a salvo further down.
    for (const Section& section : sections) {
        std::string name;
        if (!IsSalvoSection(section.name, name)) continue;
        if (!IsScheduleName(name)) {
            leaveOut(section, true, section.name, ScheduleProblem::BadName, section.name);
            continue;
        }
        if (read.schedule.FindSalvo(name)) {
            leaveOut(section, true, name, ScheduleProblem::SameName, name);
            continue;
        }
        if (read.schedule.salvos.size() >= kSalvoLimit) {
            leaveOut(section, true, name, ScheduleProblem::TooMany, std::to_string(kSalvoLimit));
            continue;
        }
        std::optional<std::string> routes;
        std::string unknown;
        for (const auto& [key, value] : section.keys) {
            if (SameWord(key, "Routes") && !routes) {
                routes = value;
            } else if (unknown.empty()) {
                unknown = key;
            }
        }
        if (!unknown.empty()) {
            leaveOut(section, true, name, ScheduleProblem::UnknownKey, unknown);
            continue;
        }
        const std::optional<std::vector<MatrixCommand>> parsed = routes ? ParseRoutes(*routes) : std::nullopt;
        if (!parsed) {
            leaveOut(section, true, name, ScheduleProblem::BadRoutes, routes.value_or(""));
            continue;
        }
        read.schedule.salvos.push_back({name, *parsed});
    }
    for (const Section& section : sections) {
        std::string salvoName;
        if (IsSalvoSection(section.name, salvoName)) continue;
        ScheduleEntryText text;
        text.name = section.name;
        std::string unknown;
        for (const auto& [key, value] : section.keys) {
            std::string* field = SameWord(key, "Days")      ? &text.days
                                 : SameWord(key, "Time")    ? &text.time
                                 : SameWord(key, "Action")  ? &text.action
                                 : SameWord(key, "CatchUp") ? &text.catchUp
                                 : SameWord(key, "Comment") ? &text.comment
                                 : SameWord(key, "Paused")  ? &text.paused
                                                            : nullptr;
            if (field) {
                *field = value;
            } else if (unknown.empty()) {
                unknown = key;
            }
        }
        if (!unknown.empty()) {
            leaveOut(section, false, section.name, ScheduleProblem::UnknownKey, unknown);
            continue;
        }
        ScheduleEntry entry;
        std::string detail;
        const ScheduleProblem problem = ParseScheduleEntry(text, read.schedule.salvos, entry, detail);
        if (problem != ScheduleProblem::None) {
            leaveOut(section, false, section.name, problem, detail);
            continue;
        }
        if (read.schedule.FindEntry(entry.name)) {
            leaveOut(section, false, entry.name, ScheduleProblem::SameName, entry.name);
            continue;
        }
        if (read.schedule.entries.size() >= kScheduleEntryLimit) {
            leaveOut(section, false, entry.name, ScheduleProblem::TooMany,
                     std::to_string(kScheduleEntryLimit));
            continue;
        }
        read.schedule.entries.push_back(entry);
    }
    return read;
}

std::string ScheduleRevision(const std::string& bytes) {
    // FNV-1a, 64 bits: no secret, only a change to be seen.
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string FormatScheduleFile(const Schedule& schedule) {
    std::string text =
        "; LCD Wall Control: the wall's timetable. Salvos are sets of routes sent together;\r\n"
        "; each entry runs its action on its days at a time of the local clock.\r\n";
    for (const Salvo& salvo : schedule.salvos) {
        text += "\r\n[Salvo " + salvo.name + "]\r\n";
        text += "Routes=" + RoutesText(salvo.routes) + "\r\n";
    }
    for (const ScheduleEntry& entry : schedule.entries) {
        const ScheduleEntryText fields = EntryText(entry);
        text += "\r\n[" + fields.name + "]\r\n";
        text += "Days=" + fields.days + "\r\n";
        text += "Time=" + fields.time + "\r\n";
        text += "Action=" + fields.action + "\r\n";
        if (!fields.catchUp.empty()) text += "CatchUp=" + fields.catchUp + "\r\n";
        if (!fields.comment.empty()) text += "Comment=" + fields.comment + "\r\n";
        if (entry.paused) text += "Paused=yes\r\n";
    }
    return text;
}
