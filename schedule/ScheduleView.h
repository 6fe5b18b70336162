#pragma once

#include "Schedule.h"
#include "ScheduleState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The schedule as its clients see it: each entry with its next run and what
// came of its last one, in local time, and the salvos.
struct ScheduleEntryView {
    ScheduleEntry entry;
    std::string next;  // "2027-01-04 08:00:00" on the local clock; "" when paused
    RunOutcome lastOutcome = RunOutcome::None;
    std::string last;  // when it was last run or given up, local; "" never

    bool operator==(const ScheduleEntryView& other) const {
        return entry == other.entry && next == other.next && lastOutcome == other.lastOutcome &&
               last == other.last;
    }
};

struct ScheduleView {
    std::vector<Salvo> salvos;
    std::vector<ScheduleEntryView> entries;
    bool editable = false;  // whether schedule.ini can be written
    std::string revision;   // the file as read (ScheduleRevision): a change names the one it edits

    bool operator==(const ScheduleView& other) const {
        return salvos == other.salvos && entries == other.entries && editable == other.editable &&
               revision == other.revision;
    }
};

// What became of a client's change to the schedule.
struct ScheduleChange {
    enum class Result {
        Done,
        Refused,      // an entry breaks the rules: `issue` says which and why
        Unwritable,   // schedule.ini cannot be written: nothing changed
        FileChanged,  // schedule.ini changed since it was read: read it again first
        LeftOut,      // parts of schedule.ini were left out: mend the file first
    };
    Result result = Result::Done;
    ScheduleIssue issue;
};
