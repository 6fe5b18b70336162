#include "Scheduler.h"

#include <algorithm>

std::optional<int64_t> RunInstant(const ScheduleEntry& entry, const TimeZone& zone, int64_t day) {
    if (!entry.days[WeekdayOf(day)]) return std::nullopt;
    return FirstInstantAt(zone, day, entry.second);
}

std::vector<Occurrence> RunsBetween(const ScheduleEntry& entry, const TimeZone& zone, int64_t from,
                                    int64_t to, int64_t doneDay) {
    std::vector<Occurrence> runs;
    if (to <= from) return runs;
    // A day's run may fall on the day after it (a gap at the day's end), so
    // one day more is looked at on either side.
    const int64_t lastDay = zone.Local(to).day + 1;
    int64_t firstDay = std::max(zone.Local(from).day - 1, lastDay - kLookBackDays);
    if (doneDay != kNoDay) firstDay = std::max(firstDay, doneDay + 1);
    for (int64_t day = firstDay; day <= lastDay; ++day) {
        const std::optional<int64_t> instant = RunInstant(entry, zone, day);
        if (instant && *instant > from && *instant <= to) runs.push_back({day, *instant});
    }
    return runs;
}

std::optional<Occurrence> NextRun(const ScheduleEntry& entry, const TimeZone& zone, int64_t after,
                                  int64_t doneDay) {
    int64_t day = zone.Local(after).day - 1;
    if (doneDay != kNoDay) day = std::max(day, doneDay + 1);
    // Every weekday comes within eight days of any start.
    for (const int64_t last = day + 9; day <= last; ++day) {
        const std::optional<int64_t> instant = RunInstant(entry, zone, day);
        if (instant && *instant > after) return Occurrence{day, *instant};
    }
    return std::nullopt;
}

std::optional<Due> DueBetween(const ScheduleEntry& entry, const TimeZone& zone, int64_t from, int64_t now,
                              int64_t doneDay) {
    const std::vector<Occurrence> runs = RunsBetween(entry, zone, from, now, doneDay);
    if (runs.empty()) return std::nullopt;
    Due due;
    due.occurrence = runs.back();
    due.missedBefore = static_cast<int>(runs.size()) - 1;
    due.lateSeconds = now - due.occurrence.instant;
    const int64_t allowed = std::max<int64_t>(kOnTimeSeconds, int64_t{entry.catchUpMinutes} * 60);
    due.kind = due.lateSeconds <= allowed ? Due::Kind::Run : Due::Kind::Missed;
    return due;
}

std::optional<Due> Look(const ScheduleEntry& entry, const TimeZone& zone, int64_t from, int64_t now,
                        int64_t& doneDay) {
    const std::optional<Due> due = DueBetween(entry, zone, from, now, doneDay);
    if (due) doneDay = due->occurrence.day;
    return due;
}
