#include "ScheduleState.h"

#include "text/Lines.h"
#include "text/Words.h"

#include <cstdlib>

const char* const kScheduleRunsFile = "schedule-runs.ini";

namespace {

constexpr RunOutcome kOutcomes[] = {RunOutcome::None,    RunOutcome::Sent,   RunOutcome::NotConnected,
                                    RunOutcome::NotSent, RunOutcome::Locked, RunOutcome::Missed};

std::optional<int64_t> Instant(std::string_view text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size() || !IsDecimalDigits(text.substr(i))) return std::nullopt;
    return std::strtoll(std::string(text).c_str(), nullptr, 10);
}

}  // namespace

const char* RunOutcomeWord(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::None:
            return "none";
        case RunOutcome::Sent:
            return "sent";
        case RunOutcome::NotConnected:
            return "not-connected";
        case RunOutcome::NotSent:
            return "not-sent";
        case RunOutcome::Locked:
            return "locked";
        case RunOutcome::Missed:
            return "missed";
    }
    return "none";
}

std::string EntryWhen(const ScheduleEntry& entry) {
    return WeekdaysText(entry.days) + " " + TimeOfDayText(entry.second);
}

std::string EntryKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

std::string FormatScheduleRuns(const ScheduleRuns& runs, const std::vector<ScheduleEntry>& entries) {
    std::string text =
        "; LCD Wall Control: what the schedule ran last, so that a start knows what it missed\r\n";
    text += "[Clock]\r\n";
    if (runs.seen) text += "Seen=" + std::to_string(*runs.seen) + "\r\n";
    text += "[Runs]\r\n";
    // In the schedule's order, under the entries' names as they are now.
    for (const ScheduleEntry& entry : entries) {
        const auto run = runs.entries.find(EntryKey(entry.name));
        if (run == runs.entries.end() || run->second.doneDay == kNoDay) continue;
        text += entry.name + "=" + DateText(run->second.doneDay) + " " + run->second.when + " " +
                RunOutcomeWord(run->second.outcome) + " " + std::to_string(run->second.at) + "\r\n";
    }
    return text;
}

ScheduleRuns ParseScheduleRuns(const std::string& bytes, int* leftOut) {
    ScheduleRuns runs;
    int bad = 0;
    IniFileLines lines(bytes);
    IniFileLines::Line line;
    std::string section;
    while (bytes.size() <= kScheduleFileLimit && lines.Next(line)) {
        if (line.section) {
            section = line.name;
            continue;
        }
        if (!line.hasKey) {
            ++bad;
            continue;
        }
        const std::string& key = line.name;
        const std::string_view value = line.value;
        if (SameWord(section, "Clock") && SameWord(key, "Seen")) {
            runs.seen = Instant(value);
            if (!runs.seen) ++bad;
            continue;
        }
        const std::vector<std::string_view> words = SplitWords(value);
        std::optional<int64_t> day = words.size() == 5 ? ParseDate(std::string(words[0])) : std::nullopt;
        const std::optional<int64_t> at = words.size() == 5 ? Instant(words[4]) : std::nullopt;
        const std::optional<Weekdays> days = words.size() == 5 ? ParseWeekdays(words[1]) : std::nullopt;
        const std::optional<int> second = words.size() == 5 ? ParseTimeOfDay(words[2]) : std::nullopt;
        std::optional<RunOutcome> outcome;
        for (const RunOutcome o : kOutcomes) {
            if (words.size() == 5 && words[3] == RunOutcomeWord(o)) outcome = o;
        }
        if (!SameWord(section, "Runs") || !IsScheduleName(key) || !day || !at || !days || !second ||
            !outcome) {
            ++bad;
            continue;
        }
        EntryRun run;
        run.when = WeekdaysText(*days) + " " + TimeOfDayText(*second);
        run.doneDay = *day;
        run.outcome = *outcome;
        run.at = *at;
        runs.entries[EntryKey(key)] = run;
    }
    if (bytes.size() > kScheduleFileLimit) ++bad;
    if (leftOut) *leftOut = bad;
    return runs;
}
