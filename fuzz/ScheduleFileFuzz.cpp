// libFuzzer target for schedule.ini and the runs file, as the gateway reads
// them at its start and on each reload (any bytes may be there).
//
//   - every salvo and entry kept keeps the rules: a name IsScheduleName
//     takes, no two of the same name, within the limits; an entry's salvo is
//     one of the salvos; routes in range, each output once;
//   - what is kept writes a file that reads back as the same schedule, with
//     nothing left out;
//   - every issue names a line of the file or the file itself, and its
//     detail is one line;
//   - the runs file kept writes and reads back as the same runs.

#include "FuzzCheck.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleState.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace {

int Lines(const std::string& text) {
    int lines = 1;
    for (const char c : text) lines += c == '\n';
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const ScheduleRead read = ParseScheduleFile(input);
    const Schedule& schedule = read.schedule;
    FUZZ_CHECK(schedule.salvos.size() <= kSalvoLimit && schedule.entries.size() <= kScheduleEntryLimit,
               "input", input);
    std::set<std::string> names;
    for (const Salvo& salvo : schedule.salvos) {
        FUZZ_CHECK(IsScheduleName(salvo.name) && names.insert(EntryKey(salvo.name)).second, "input", input,
                   "salvo", salvo.name);
        std::set<int> outputs;
        FUZZ_CHECK(!salvo.routes.empty() && salvo.routes.size() <= kMatrixChannels, "input", input);
        for (const MatrixCommand& route : salvo.routes) {
            FUZZ_CHECK(route.kind == MatrixCommand::Kind::Route && route.input >= 1 &&
                           route.input <= kMatrixChannels && route.output >= 1 &&
                           route.output <= kMatrixChannels && outputs.insert(route.output).second,
                       "input", input, "salvo", salvo.name);
        }
    }
    names.clear();
    for (const ScheduleEntry& entry : schedule.entries) {
        FUZZ_CHECK(IsScheduleName(entry.name) && names.insert(EntryKey(entry.name)).second, "input", input,
                   "entry", entry.name);
        FUZZ_CHECK(entry.second >= 0 && entry.second < 86400 && entry.catchUpMinutes >= 0 &&
                       entry.catchUpMinutes <= kCatchUpLimitMinutes,
                   "input", input, "entry", entry.name);
        bool anyDay = false;
        for (const bool day : entry.days) anyDay = anyDay || day;
        FUZZ_CHECK(anyDay, "input", input, "entry", entry.name);
        if (entry.action.kind == ScheduleAction::Kind::Salvo) {
            const Salvo* salvo = schedule.FindSalvo(entry.action.salvo);
            FUZZ_CHECK(salvo && salvo->name == entry.action.salvo, "input", input, "entry", entry.name);
        }
    }
    const int lines = Lines(input);
    for (const ScheduleIssue& issue : read.issues) {
        FUZZ_CHECK(issue.problem != ScheduleProblem::None, "input", input, "name", issue.name);
        FUZZ_CHECK(issue.problem == ScheduleProblem::FileTooLarge || (issue.line >= 1 && issue.line <= lines),
                   "input", input, "name", issue.name);
        for (const std::string& shown : {issue.name, issue.detail}) {
            for (const char c : shown)
                FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "input", input, "shown",
                           shown);
        }
    }
    const ScheduleRead again = ParseScheduleFile(FormatScheduleFile(schedule));
    FUZZ_CHECK(again.schedule == schedule && again.issues.empty(), "input", input, "written",
               FormatScheduleFile(schedule));

    // The same bytes as the runs file.
    const ScheduleRuns runs = ParseScheduleRuns(input);
    std::vector<ScheduleEntry> entries;
    for (const auto& [key, run] : runs.entries) {
        ScheduleEntry entry;
        entry.name = key;
        entries.push_back(entry);
    }
    ScheduleRuns kept = runs;
    for (auto it = kept.entries.begin(); it != kept.entries.end();) {
        it = it->second.doneDay == kNoDay ? kept.entries.erase(it) : std::next(it);
    }
    FUZZ_CHECK(ParseScheduleRuns(FormatScheduleRuns(runs, entries)) == kept, "input", input);
    return 0;
}
