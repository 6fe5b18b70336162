// The machine's zone on Windows: the system's time zone, with the rules it
// keeps for each year (dynamic daylight saving time).

#include "CivilTime.h"

#include <windows.h>

#include <mutex>

namespace {

// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr int64_t kFileTimeEpoch = 116444736000000000LL;

class WindowsZone : public TimeZone {
public:
    LocalTime Local(int64_t instant) const override {
        DYNAMIC_TIME_ZONE_INFORMATION zone;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_read) ReadLocked();
            zone = m_zone;
        }
        const uint64_t ticks = static_cast<uint64_t>(instant * 10000000LL + kFileTimeEpoch);
        FILETIME fileTime;
        fileTime.dwLowDateTime = static_cast<DWORD>(ticks);
        fileTime.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        SYSTEMTIME utc;
        SYSTEMTIME local;
        // SystemTimeToTzSpecificLocalTimeEx: the local time by the zone's
        // rules for that year; fails only for a time before 1601 or a zone
        // it cannot read, when UTC is all there is.
        if (!FileTimeToSystemTime(&fileTime, &utc) || !SystemTimeToTzSpecificLocalTimeEx(&zone, &utc, &local))
            return LocalTime{instant / kSecondsPerDay, static_cast<int>(instant % kSecondsPerDay)};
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
    void ReadLocked() const {
        // GetDynamicTimeZoneInformation: the zone set in the system's
        // settings, TIME_ZONE_ID_INVALID when it cannot be read.
        if (GetDynamicTimeZoneInformation(&m_zone) == TIME_ZONE_ID_INVALID) m_zone = {};
        m_read = true;
    }

    mutable std::mutex m_mutex;
    mutable DYNAMIC_TIME_ZONE_INFORMATION m_zone{};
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
