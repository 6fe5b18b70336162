// The machine's zone on POSIX systems: the C library's, from TZ or
// /etc/localtime.

#include "CivilTime.h"

#include <ctime>

namespace {

class PosixZone : public TimeZone {
public:
    LocalTime Local(int64_t instant) const override {
        const time_t t = static_cast<time_t>(instant);
        struct tm local {};
        // localtime_r: thread-safe, but it need not read TZ again; SystemNow
        // calls tzset for that.
        if (!localtime_r(&t, &local)) return LocalTime{instant / kSecondsPerDay, 0};
        LocalTime time;
        time.day = DaysFromCivil(CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
        // A leap second (tm_sec 60) counts as the last second of its minute.
        time.second = local.tm_hour * 3600 + local.tm_min * 60 + (local.tm_sec > 59 ? 59 : local.tm_sec);
        return time;
    }
};

}  // namespace

const TimeZone& SystemTimeZone() {
    static const PosixZone zone;
    return zone;
}

int64_t SystemNow() {
    // The zone as it is now: a changed TZ or /etc/localtime is taken.
    tzset();
    return static_cast<int64_t>(std::time(nullptr));
}
