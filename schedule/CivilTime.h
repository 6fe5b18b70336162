#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Dates and times of day as the machine's clock shows them, and the instants
// (seconds since 1970-01-01 00:00 UTC) they fall on. A day is counted as
// days since 1970-01-01 in the proleptic Gregorian calendar.

constexpr int kSecondsPerDay = 86400;

struct CivilDate {
    int year = 1970;
    int month = 1;  // 1–12
    int day = 1;    // 1–31

    bool operator==(const CivilDate& other) const {
        return year == other.year && month == other.month && day == other.day;
    }
};

int64_t DaysFromCivil(const CivilDate& date);
CivilDate CivilFromDays(int64_t days);
// 0 Monday … 6 Sunday.
int WeekdayOf(int64_t days);

// Where an instant falls on the local clock: its day and the second of that
// day (0–86399).
struct LocalTime {
    int64_t day = 0;
    int second = 0;

    // The local time as a count of seconds, for ordering and differences.
    int64_t Seconds() const { return day * kSecondsPerDay + second; }
};

// A time zone: where each instant falls on its clock.
class TimeZone {
public:
    virtual ~TimeZone() = default;
    virtual LocalTime Local(int64_t instant) const = 0;
};

// The machine's own zone as the system keeps it (POSIX: localtime_r after
// tzset, so TZ and /etc/localtime; Windows: the system's time zone with its
// rules for each year).
const TimeZone& SystemTimeZone();
// The instant now by the system's clock.
int64_t SystemNow();

// The instant at which day `day` of `zone` first reaches `second` on its
// clock: when that time comes twice (the clock put back), the first time;
// when it does not come at all (the clock put forward over it), the first
// instant after the gap, e.g. 03:00 for 02:30.
int64_t FirstInstantAt(const TimeZone& zone, int64_t day, int second);

// "2027-03-28 03:00:00" and "2027-03-28".
std::string LocalTimeText(const LocalTime& time);
std::string DateText(int64_t day);
// "08:00" when the seconds are 0, else "08:00:30".
std::string TimeOfDayText(int second);
// "2027-03-28": the day; nullopt for anything else.
std::optional<int64_t> ParseDate(const std::string& text);
