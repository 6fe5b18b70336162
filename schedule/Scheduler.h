#pragma once

#include "CivilTime.h"
#include "Schedule.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

// When the entries of a schedule run, as plain functions of the zone and
// of instants the caller gives: the gateway its clock, a test any.
//
// An entry runs once on each of its days, at the first instant that day's
// local clock shows its time: when the clock is put back over it, the first
// time; when the clock is put forward over it, the first instant after the
// gap. A day is run at most once: `doneDay`, the newest day of the entry
// that was run or given up, keeps a clock put back from running it again.

// No day of the entry run or given up yet.
constexpr int64_t kNoDay = std::numeric_limits<int64_t>::min();
// A run this late or less is on time, whatever its CatchUp: the gateway's
// thread may be busy with another command when it comes due.
constexpr int kOnTimeSeconds = 60;
// The days looked back at after a long time away; runs before them are not
// counted.
constexpr int kLookBackDays = 400;

// One day's run of an entry: the local day and the instant.
struct Occurrence {
    int64_t day = 0;
    int64_t instant = 0;

    bool operator==(const Occurrence& other) const { return day == other.day && instant == other.instant; }
};

// The instant the entry runs on local day `day`; nullopt when that is not
// one of its weekdays.
std::optional<int64_t> RunInstant(const ScheduleEntry& entry, const TimeZone& zone, int64_t day);
// The entry's runs after `from` up to `to` (from < instant <= to), on days
// after `doneDay`, oldest first.
std::vector<Occurrence> RunsBetween(const ScheduleEntry& entry, const TimeZone& zone, int64_t from,
                                    int64_t to, int64_t doneDay);
// The entry's first run after `after` on a day after `doneDay`, paused or
// not; nullopt for an entry with no day.
std::optional<Occurrence> NextRun(const ScheduleEntry& entry, const TimeZone& zone, int64_t after,
                                  int64_t doneDay);

// What came due for an entry while the clock went from `from` to `now`.
struct Due {
    enum class Kind {
        Run,     // the newest run that came due: on time, or late within its CatchUp
        Missed,  // the newest run that came due, later than its CatchUp
    };
    Kind kind = Kind::Run;
    Occurrence occurrence;  // the newest that came due
    int missedBefore = 0;   // runs that came due before it, all given up
    int64_t lateSeconds = 0;
};
// nullopt when none came due (a clock put back brings none).
std::optional<Due> DueBetween(const ScheduleEntry& entry, const TimeZone& zone, int64_t from, int64_t now,
                              int64_t doneDay);

// One look at the clock for an entry, as the gateway takes it: what came
// due from `from` to `now` (DueBetween), and `doneDay` moved on to its day.
std::optional<Due> Look(const ScheduleEntry& entry, const TimeZone& zone, int64_t from, int64_t now,
                        int64_t& doneDay);
