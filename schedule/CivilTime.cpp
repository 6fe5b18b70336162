#include "CivilTime.h"

#include <cstdio>

// The calendar arithmetic follows Howard Hinnant's public-domain
// days_from_civil and civil_from_days: eras of 400 years, each 146097 days,
// counted from 0000-03-01 so that the leap day ends a year.

int64_t DaysFromCivil(const CivilDate& date) {
    const int64_t y = date.month <= 2 ? date.year - 1 : date.year;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear =
        (153 * (date.month > 2 ? date.month - 3 : date.month + 9) + 2) / 5 + date.day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

CivilDate CivilFromDays(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

int WeekdayOf(int64_t days) {
    // 1970-01-01 was a Thursday (3).
    const int64_t weekday = (days + 3) % 7;
    return static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
}

int64_t FirstInstantAt(const TimeZone& zone, int64_t day, int second) {
    const int64_t wanted = day * kSecondsPerDay + second;
    // The zone's offset lies within -12 h … +14 h (a little more for old
    // local mean times), so the instant lies within this window; a zone
    // changes its offset at most once in it, save for rare years.
    const int64_t earliest = wanted - 15 * 3600;
    const int64_t latest = wanted + 13 * 3600;
    auto offsetAt = [&zone](int64_t instant) { return zone.Local(instant).Seconds() - instant; };
    const int64_t offsets[] = {offsetAt(earliest), offsetAt(wanted - offsetAt(wanted)), offsetAt(latest)};
    std::optional<int64_t> first;
    for (const int64_t offset : offsets) {
        const int64_t instant = wanted - offset;
        if (zone.Local(instant).Seconds() == wanted && (!first || instant < *first)) first = instant;
    }
    if (first) return *first;
    // The time does not exist that day: the first instant whose local time
    // is past it, found by halving the window (the local time only grows in
    // it, since the zone went forward there).
    int64_t low = earliest;
    int64_t high = latest;
    if (zone.Local(low).Seconds() >= wanted) return low;
    while (high - low > 1) {
        const int64_t middle = low + (high - low) / 2;
        if (zone.Local(middle).Seconds() >= wanted) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return high;
}

std::string DateText(int64_t day) {
    const CivilDate date = CivilFromDays(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::string LocalTimeText(const LocalTime& time) {
    char text[48];
    std::snprintf(text, sizeof text, " %02d:%02d:%02d", time.second / 3600, time.second / 60 % 60,
                  time.second % 60);
    return DateText(time.day) + text;
}

std::string TimeOfDayText(int second) {
    char text[48];
    if (second % 60 == 0) {
        std::snprintf(text, sizeof text, "%02d:%02d", second / 3600, second / 60 % 60);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
    }
    return text;
}

std::optional<int64_t> ParseDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const size_t starts[3] = {0, 5, 8};
    const size_t lengths[3] = {4, 2, 2};
    for (int k = 0; k < 3; ++k) {
        for (size_t i = starts[k]; i < starts[k] + lengths[k]; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            parts[k] = parts[k] * 10 + (text[i] - '0');
        }
    }
    CivilDate date{parts[0], parts[1], parts[2]};
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return std::nullopt;
    const int64_t days = DaysFromCivil(date);
    if (!(CivilFromDays(days) == date)) return std::nullopt;  // 02-30 and the like
    return days;
}
