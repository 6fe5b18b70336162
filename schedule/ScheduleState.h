#pragma once

#include "Schedule.h"
#include "Scheduler.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What the schedule last did, kept in the state folder so that a start
// knows what came due while the gateway was not running, and a clock put
// back does not run a day again:
//
//   [Clock]
//   Seen=1799308800
//   [Runs]
//   Doors open=2027-01-04 Mon-Fri 08:00 sent 1799308830
//
// Seen is the last instant the schedule looked at the clock; each entry has
// its newest day run or given up, the days and time it had then, what came
// of it and when.

extern const char* const kScheduleRunsFile;  // "schedule-runs.ini"

// What came of an entry's run.
enum class RunOutcome { None, Sent, NotConnected, NotSent, Locked, Missed };
// "sent", "not-connected", "not-sent", "locked", "missed", "none".
const char* RunOutcomeWord(RunOutcome outcome);

struct EntryRun {
    std::string when;  // "Mon-Fri 08:00": a changed entry starts afresh
    int64_t doneDay = kNoDay;
    RunOutcome outcome = RunOutcome::None;
    int64_t at = 0;  // the instant it was run or given up

    bool operator==(const EntryRun& other) const {
        return when == other.when && doneDay == other.doneDay && outcome == other.outcome && at == other.at;
    }
};

// "Mon-Fri 08:00": what of an entry decides its days' instants.
std::string EntryWhen(const ScheduleEntry& entry);
// The key of an entry's name: its ASCII letters in lower case.
std::string EntryKey(const std::string& name);

struct ScheduleRuns {
    std::optional<int64_t> seen;
    std::map<std::string, EntryRun> entries;  // by EntryKey

    bool operator==(const ScheduleRuns& other) const {
        return seen == other.seen && entries == other.entries;
    }
};

// The file's text; and what a text holds, a line that breaks the rules
// left out (counted in `leftOut`).
std::string FormatScheduleRuns(const ScheduleRuns& runs, const std::vector<ScheduleEntry>& entries);
ScheduleRuns ParseScheduleRuns(const std::string& bytes, int* leftOut = nullptr);
