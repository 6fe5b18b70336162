// The machine's zone on Windows: the system's time zone, with the rules it
// keeps for each year (dynamic daylight saving time).

#include "CivilTime.h"

#include <windows.h>

#include <map>
#include <mutex>

namespace {

// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr int64_t kFileTimeEpoch = 116444736000000000LL;

class WindowsZone : public TimeZone {
public:
    LocalTime Local(int64_t instant) const override {
        const uint64_t ticks = static_cast<uint64_t>(instant * 10000000LL + kFileTimeEpoch);
        FILETIME fileTime;
        fileTime.dwLowDateTime = static_cast<DWORD>(ticks);
        fileTime.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        SYSTEMTIME utc;
        SYSTEMTIME local;
        const LocalTime asUtc{instant / kSecondsPerDay, static_cast<int>(instant % kSecondsPerDay)};
        if (!FileTimeToSystemTime(&fileTime, &utc)) return asUtc;
        // The zone's rules for that year (its bias and daylight saving
        // time), then the local time by them. SystemTimeToTzSpecificLocalTime
        // fails only for a zone it cannot use, when UTC is all there is.
        const TIME_ZONE_INFORMATION rules = RulesOf(utc.wYear);
        if (!SystemTimeToTzSpecificLocalTime(&rules, &utc, &local)) return asUtc;
        LocalTime time;
        time.day = DaysFromCivil(CivilDate{local.wYear, local.wMonth, local.wDay});
        time.second = local.wHour * 3600 + local.wMinute * 60 + local.wSecond;
        return time;
    }

    // The zone as the system has it now: a changed zone is taken.
    void Read() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ReadLocked();
    }

private:
    TIME_ZONE_INFORMATION RulesOf(WORD year) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_read) ReadLocked();
        const auto known = m_years.find(year);
        if (known != m_years.end()) return known->second;
        // GetTimeZoneInformationForYear: the dynamic zone's rules for one
        // year, as the registry keeps them; the current rules when it has
        // none for that year.
        TIME_ZONE_INFORMATION rules{};
        if (!GetTimeZoneInformationForYear(year, &m_zone, &rules)) GetTimeZoneInformation(&rules);
        if (m_years.size() > 64) m_years.clear();
        m_years[year] = rules;
        return rules;
    }
    void ReadLocked() const {
        // GetDynamicTimeZoneInformation: the zone set in the system's
        // settings, TIME_ZONE_ID_INVALID when it cannot be read.
        if (GetDynamicTimeZoneInformation(&m_zone) == TIME_ZONE_ID_INVALID) m_zone = {};
        m_years.clear();
        m_read = true;
    }

    mutable std::mutex m_mutex;
    mutable DYNAMIC_TIME_ZONE_INFORMATION m_zone{};
    mutable std::map<WORD, TIME_ZONE_INFORMATION> m_years;
    mutable bool m_read = false;
};

WindowsZone& Zone() {
    static WindowsZone zone;
    return zone;
}

}  // namespace

const TimeZone& SystemTimeZone() {
    return Zone();
}

int64_t SystemNow() {
    Zone().Read();
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const int64_t ticks = (static_cast<int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return (ticks - kFileTimeEpoch) / 10000000LL;
}
