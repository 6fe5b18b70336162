// The schedule: schedule.ini's entries and salvos, the local clock's days,
// and when each entry runs, in zones the tests choose.

#include "schedule/CivilTime.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleState.h"
#include "schedule/Scheduler.h"
#include "support/TestZone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "2027-03-28 01:00:00" read as UTC: the instant.
int64_t Utc(const std::string& text) {
    const int64_t day = *ParseDate(text.substr(0, 10));
    return day * kSecondsPerDay + *ParseTimeOfDay(text.substr(11));
}

std::string LocalText(int64_t instant) {
    return LocalTimeText(SystemTimeZone().Local(instant));
}

ScheduleEntry Entry(const std::string& days, const std::string& time, int catchUp = 0) {
    ScheduleEntryText text;
    text.name = "Test";
    text.days = days;
    text.time = time;
    text.action = "RECALL 3";
    text.catchUp = catchUp ? std::to_string(catchUp) : "";
    ScheduleEntry entry;
    std::string detail;
    EXPECT_EQ(ParseScheduleEntry(text, {}, entry, detail), ScheduleProblem::None) << detail;
    return entry;
}

// Each zone's offsets in January and July 2027 (seconds east of UTC): a
// system zone with other offsets is not the zone a case needs.
struct ZoneOffsets {
    const char* name;
    int january;
    int july;
};
constexpr ZoneOffsets kZones[] = {
    {"Europe/Berlin", 3600, 7200},
    {"America/New_York", -5 * 3600, -4 * 3600},
    {"Asia/Shanghai", 8 * 3600, 8 * 3600},
    {"Australia/Lord_Howe", 11 * 3600, 37800},
};

// Whether the system's zone now is `name`: always on POSIX (TZ set);
// elsewhere only when the system was started in it.
bool InZone(const std::string& name) {
    for (const ZoneOffsets& zone : kZones) {
        if (name != zone.name) continue;
        const int64_t january = Utc("2027-01-15 12:00:00");
        const int64_t july = Utc("2027-07-15 12:00:00");
        return SystemTimeZone().Local(january).Seconds() - january == zone.january &&
               SystemTimeZone().Local(july).Seconds() - july == zone.july;
    }
    return false;
}

#define IN_ZONE(name)                                                                          \
    TestZone zone_(name);                                                                      \
    if (!InZone(name)) {                                                                       \
        if (TestZone::CanChoose()) FAIL() << "no zone " << name << " on this system (tzdata)"; \
        GTEST_SKIP() << "the system's zone is not " << name;                                   \
    }
// A row of a table in its zone: left out where the system's zone is
// another (counted in `rows`, so that a table with none run is skipped).
#define ZONE_ROW(name, rows)                                                                          \
    TestZone zone_(name);                                                                             \
    if (!InZone(name)) {                                                                              \
        if (TestZone::CanChoose()) ADD_FAILURE() << "no zone " << name << " on this system (tzdata)"; \
        continue;                                                                                     \
    }                                                                                                 \
    ++rows

}  // namespace

// The calendar

TEST(CivilTime, DaysAndWeekdaysOfTheCalendar) {
    EXPECT_EQ(DaysFromCivil({1970, 1, 1}), 0);
    EXPECT_EQ(DaysFromCivil({2000, 3, 1}), 11017);
    EXPECT_EQ(DateText(DaysFromCivil({2028, 2, 29})), "2028-02-29");
    EXPECT_EQ(WeekdayOf(0), 3);                              // a Thursday
    EXPECT_EQ(WeekdayOf(DaysFromCivil({2027, 1, 4})), 0);    // a Monday
    EXPECT_EQ(WeekdayOf(DaysFromCivil({1969, 12, 28})), 6);  // a Sunday, before 1970
    for (int64_t day = -800000; day < 800000; day += 997) EXPECT_EQ(DaysFromCivil(CivilFromDays(day)), day);
    EXPECT_FALSE(ParseDate("2027-02-29"));
    EXPECT_FALSE(ParseDate("2027-13-01"));
    EXPECT_FALSE(ParseDate("27-01-01"));
}

// The instant a day's time falls on, in the zones that change their clocks
// and one that does not.
TEST(CivilTime, FirstInstantAtAtEveryKindOfChange) {
    struct Case {
        const char* zone;
        const char* date;
        const char* time;
        const char* utc;    // the instant it falls on
        const char* local;  // what the clock shows then
    };
    const Case cases[] = {
        {"Europe/Berlin", "2027-01-04", "08:00", "2027-01-04 07:00:00", "2027-01-04 08:00:00"},
        // 02:00 becomes 03:00: the first minute there is.
        {"Europe/Berlin", "2027-03-28", "02:30", "2027-03-28 01:00:00", "2027-03-28 03:00:00"},
        {"Europe/Berlin", "2027-03-28", "02:00", "2027-03-28 01:00:00", "2027-03-28 03:00:00"},
        {"Europe/Berlin", "2027-03-28", "01:59:59", "2027-03-28 00:59:59", "2027-03-28 01:59:59"},
        {"Europe/Berlin", "2027-03-28", "03:00", "2027-03-28 01:00:00", "2027-03-28 03:00:00"},
        // 03:00 becomes 02:00: the first 02:30, in summer time.
        {"Europe/Berlin", "2027-10-31", "02:30", "2027-10-31 00:30:00", "2027-10-31 02:30:00"},
        {"Europe/Berlin", "2027-10-31", "03:00", "2027-10-31 02:00:00", "2027-10-31 03:00:00"},
        {"America/New_York", "2027-03-14", "02:30", "2027-03-14 07:00:00", "2027-03-14 03:00:00"},
        {"America/New_York", "2027-11-07", "01:30", "2027-11-07 05:30:00", "2027-11-07 01:30:00"},
        {"Asia/Shanghai", "2027-03-28", "02:30", "2027-03-27 18:30:00", "2027-03-28 02:30:00"},
        {"Asia/Shanghai", "2027-10-31", "02:30", "2027-10-30 18:30:00", "2027-10-31 02:30:00"},
        // Half an hour: 02:00 becomes 02:30, and 02:00 becomes 01:30.
        {"Australia/Lord_Howe", "2027-10-03", "02:15", "2027-10-02 15:30:00", "2027-10-03 02:30:00"},
        {"Australia/Lord_Howe", "2027-04-04", "01:45", "2027-04-03 14:45:00", "2027-04-04 01:45:00"},
    };
    int rows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.date + " " + c.time);
        ZONE_ROW(c.zone, rows);
        const int64_t instant = FirstInstantAt(SystemTimeZone(), *ParseDate(c.date), *ParseTimeOfDay(c.time));
        EXPECT_EQ(instant, Utc(c.utc));
        EXPECT_EQ(LocalText(instant), c.local);
    }
    if (rows == 0) GTEST_SKIP() << "the system's zone is none of the table's";
}

// The file's words

TEST(ScheduleWords, WeekdaySets) {
    struct Case {
        const char* text;
        const char* days;  // Monday first; "" when refused
        const char* written;
    };
    const Case cases[] = {
        {"Mon-Fri", "1111100", "Mon-Fri"},
        {"sat,sun", "0000011", "Sat,Sun"},
        {"daily", "1111111", "daily"},
        {"Mon-Sun", "1111111", "daily"},
        {"Fri-Mon", "1000111", "Fri-Mon"},
        {"Sun-Mon", "1000001", "Sun,Mon"},
        {"Monday, Wed-Fri", "1011100", "Mon,Wed-Fri"},
        {"tu th", "0101000", "Tue,Thu"},
        {"weekdays", "1111100", "Mon-Fri"},
        {"Wed", "0010000", "Wed"},
        {"Mox", "", ""},
        {"Mon-", "", ""},
        {"", "", ""},
        {"M", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Weekdays> days = ParseWeekdays(c.text);
        ASSERT_EQ(days.has_value(), *c.days != '\0');
        if (!days) continue;
        std::string bits;
        for (const bool on : *days) bits += on ? '1' : '0';
        EXPECT_EQ(bits, c.days);
        EXPECT_EQ(WeekdaysText(*days), c.written);
        EXPECT_EQ(ParseWeekdays(WeekdaysText(*days)), days);
    }
}

TEST(ScheduleWords, TimesActionsAndRoutes) {
    EXPECT_EQ(ParseTimeOfDay("08:00"), 8 * 3600);
    EXPECT_EQ(ParseTimeOfDay("8:05"), 8 * 3600 + 300);
    EXPECT_EQ(ParseTimeOfDay("23:59:59"), 86399);
    for (const char* bad : {"24:00", "08:60", "08:0", "0800", "08:00:", "-1:00", "08:00:60", ""}) {
        EXPECT_FALSE(ParseTimeOfDay(bad)) << bad;
    }
    EXPECT_EQ(TimeOfDayText(8 * 3600 + 30), "08:00:30");

    struct Case {
        const char* text;
        const char* written;  // "" when refused
    };
    const Case actions[] = {
        {"RECALL 3", "RECALL 3"},
        {"route 5 all", "ROUTE 5 ALL"},
        {"ROUTE 3 12", "ROUTE 3 12"},
        {"SAVE 9", "SAVE 9"},
        {"SALVO  Morning ", "SALVO Morning"},
        {"SALVO 大厅 早上", "SALVO 大厅 早上"},
        {"RECALL 10", ""},
        {"ROUTE 33 1", ""},
        {"ROUTE 3", ""},
        {"SALVO", ""},
        {"SALVO a=b", ""},
        {"STATUS", ""},
        {"RECALL 3 4", ""},
    };
    for (const Case& c : actions) {
        SCOPED_TRACE(c.text);
        const std::optional<ScheduleAction> action = ParseScheduleAction(c.text);
        ASSERT_EQ(action.has_value(), *c.written != '\0');
        if (action) {
            EXPECT_EQ(ActionText(*action), c.written);
        }
    }

    const std::optional<std::vector<MatrixCommand>> routes = ParseRoutes("3>1 3>2, 7>12");
    ASSERT_TRUE(routes);
    EXPECT_EQ(*routes, (std::vector<MatrixCommand>{MatrixCommand::Route(3, 1), MatrixCommand::Route(3, 2),
                                                   MatrixCommand::Route(7, 12)}));
    EXPECT_EQ(RoutesText(*routes), "3>1 3>2 7>12");
    for (const char* bad : {"", "3>1 4>1", "0>1", "3>33", "3-1", "3>"}) {
        EXPECT_FALSE(ParseRoutes(bad)) << bad;
    }
}

// A file with good and bad parts: each bad one is left out and named, the
// rest are kept.
TEST(ScheduleFile, BadPartsAreLeftOutAndNamed) {
    const std::string file =
        "; the wall\r\n"
        "[Salvo Morning]\r\nRoutes=3>1 3>2 7>12\r\n"
        "[Salvo Broken]\r\nRoutes=3>1 4>1\r\n"
        "[Salvo morning]\r\nRoutes=1>1\r\n"
        "[Doors open]\nDays=Mon-Fri\nTime=08:00\nAction=SALVO morning\nCatchUp=30\nComment=\"Before the "
        "doors\"\n"
        "[Night]\nDays=daily\nTime=22:30\nAction=RECALL 2\nPaused=yes\n"
        "[Typo day]\nDays=Mox\nTime=08:00\nAction=RECALL 1\n"
        "[Late]\nDays=daily\nTime=25:00\nAction=RECALL 1\n"
        "[What]\nDays=daily\nTime=08:00\nAction=DANCE\n"
        "[No salvo]\nDays=daily\nTime=08:00\nAction=SALVO Evening\n"
        "[Catch]\nDays=daily\nTime=08:00\nAction=RECALL 1\nCatchUp=soon\n"
        "[Key]\nDays=daily\nTime=08:00\nAction=RECALL 1\nColour=red\n"
        "[night]\nDays=daily\nTime=23:00\nAction=RECALL 1\n"
        "[Salvo Routes]\nRoute=1>1\n";
    const ScheduleRead read = ParseScheduleFile(file);
    ASSERT_EQ(read.schedule.salvos.size(), 1u);
    EXPECT_EQ(read.schedule.salvos[0].name, "Morning");
    ASSERT_EQ(read.schedule.entries.size(), 2u);
    const ScheduleEntry& doors = read.schedule.entries[0];
    EXPECT_EQ(doors.name, "Doors open");
    EXPECT_EQ(doors.action.salvo, "Morning");  // as the salvo spells it
    EXPECT_EQ(doors.catchUpMinutes, 30);
    EXPECT_EQ(doors.comment, "Before the doors");
    EXPECT_TRUE(read.schedule.entries[1].paused);

    struct Expected {
        const char* name;
        ScheduleProblem problem;
        const char* detail;
    };
    const Expected expected[] = {
        {"Broken", ScheduleProblem::BadRoutes, "3>1 4>1"},
        {"morning", ScheduleProblem::SameName, "morning"},
        {"Routes", ScheduleProblem::UnknownKey, "Route"},
        {"Typo day", ScheduleProblem::UnknownDay, "Mox"},
        {"Late", ScheduleProblem::BadTime, "25:00"},
        {"What", ScheduleProblem::UnknownAction, "DANCE"},
        {"No salvo", ScheduleProblem::UnknownSalvo, "Evening"},
        {"Catch", ScheduleProblem::BadCatchUp, "soon"},
        {"Key", ScheduleProblem::UnknownKey, "Colour"},
        {"night", ScheduleProblem::SameName, "night"},
    };
    ASSERT_EQ(read.issues.size(), std::size(expected));
    for (size_t i = 0; i < read.issues.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(read.issues[i].name, expected[i].name);
        EXPECT_EQ(read.issues[i].problem, expected[i].problem);
        EXPECT_EQ(read.issues[i].detail, expected[i].detail);
        EXPECT_GT(read.issues[i].line, 0);
    }

    // Written again, it reads as the same schedule.
    EXPECT_EQ(ParseScheduleFile(FormatScheduleFile(read.schedule)).schedule, read.schedule);
    EXPECT_TRUE(ParseScheduleFile(FormatScheduleFile(read.schedule)).issues.empty());
    EXPECT_EQ(ParseScheduleFile(std::string(kScheduleFileLimit + 1, ';')).issues[0].problem,
              ScheduleProblem::FileTooLarge);
}

TEST(ScheduleFile, RunsFileKeepsEachEntrysDay) {
    const std::vector<ScheduleEntry> entries = {Entry("Mon-Fri", "08:00"), Entry("daily", "22:30:15")};
    std::vector<ScheduleEntry> named = entries;
    named[0].name = "Doors open";
    named[1].name = "夜间";
    ScheduleRuns runs;
    runs.seen = 1799308800;
    runs.entries[EntryKey("Doors open")] = {EntryWhen(named[0]), *ParseDate("2027-01-04"), RunOutcome::Sent,
                                            1799308830};
    runs.entries[EntryKey("夜间")] = {EntryWhen(named[1]), *ParseDate("2027-01-03"), RunOutcome::Missed,
                                      1799308000};
    const std::string text = FormatScheduleRuns(runs, named);
    EXPECT_NE(text.find("Doors open=2027-01-04 Mon-Fri 08:00 sent 1799308830\r\n"), std::string::npos);
    int leftOut = -1;
    EXPECT_EQ(ParseScheduleRuns(text, &leftOut), runs);
    EXPECT_EQ(leftOut, 0);
    ParseScheduleRuns("[Runs]\nX=2027-01-04 Mon-Fri 08:00 exploded 1\nY=yesterday\n[Clock]\nSeen=soon\n",
                      &leftOut);
    EXPECT_EQ(leftOut, 3);
}

// When entries run: the clock looked at as the gateway looks at it, with
// the jumps of each case.

namespace {

struct Seen {
    std::string local;  // when it came due, on the local clock
    Due::Kind kind;
    int missedBefore;
};

// Looks at the clock at each of `times`, from `from` on, as the gateway does.
std::vector<Seen> Looks(const ScheduleEntry& entry, int64_t from, const std::vector<int64_t>& times,
                        int64_t doneDay = kNoDay) {
    std::vector<Seen> looks;
    int64_t before = from;
    for (const int64_t now : times) {
        if (const std::optional<Due> due = ::Look(entry, SystemTimeZone(), before, now, doneDay))
            looks.push_back({LocalText(due->occurrence.instant), due->kind, due->missedBefore});
        before = now;
    }
    return looks;
}

// Every `step` seconds from `first` up to `last`.
std::vector<int64_t> Every(int64_t first, int64_t last, int step) {
    std::vector<int64_t> times;
    for (int64_t t = first; t <= last; t += step) times.push_back(t);
    return times;
}

std::vector<int64_t> Then(std::vector<int64_t> a, const std::vector<int64_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string Shown(const std::vector<Seen>& looks) {
    std::string text;
    for (const Seen& look : looks) {
        text += look.local + (look.kind == Due::Kind::Run ? " run" : " missed");
        if (look.missedBefore) text += " after " + std::to_string(look.missedBefore) + " missed";
        text += "; ";
    }
    return text;
}

}  // namespace

TEST(Scheduler, ADayRunsOnceAcrossEachClockChange) {
    struct Case {
        const char* zone;
        const char* days;
        const char* time;
        const char* fromUtc;
        const char* toUtc;
        const char* runs;
    };
    const Case cases[] = {
        {"Europe/Berlin", "daily", "02:30", "2027-03-27 23:00:00", "2027-03-28 03:00:00",
         "2027-03-28 03:00:00 run; "},
        {"Europe/Berlin", "daily", "02:30", "2027-10-30 23:00:00", "2027-10-31 03:00:00",
         "2027-10-31 02:30:00 run; "},
        {"America/New_York", "daily", "02:30", "2027-03-14 05:00:00", "2027-03-14 09:00:00",
         "2027-03-14 03:00:00 run; "},
        {"America/New_York", "daily", "01:30", "2027-11-07 04:00:00", "2027-11-07 08:00:00",
         "2027-11-07 01:30:00 run; "},
        {"Australia/Lord_Howe", "daily", "02:15", "2027-10-02 14:00:00", "2027-10-02 17:00:00",
         "2027-10-03 02:30:00 run; "},
        {"Australia/Lord_Howe", "daily", "01:45", "2027-04-03 14:00:00", "2027-04-03 16:00:00",
         "2027-04-04 01:45:00 run; "},
        {"Asia/Shanghai", "daily", "02:30", "2027-03-27 17:00:00", "2027-03-27 20:00:00",
         "2027-03-28 02:30:00 run; "},
        // The local weekday decides, not UTC's: Monday 07:00 in Shanghai is
        // still Sunday in UTC.
        {"Asia/Shanghai", "Mon-Fri", "07:00", "2027-01-03 22:00:00", "2027-01-04 00:00:00",
         "2027-01-04 07:00:00 run; "},
        {"Asia/Shanghai", "Sat,Sun", "07:00", "2027-01-03 22:00:00", "2027-01-04 00:00:00", ""},
        // Across midnight: Friday's 23:59:30 runs, Saturday's 00:00:15 does
        // not; Monday's does, Sunday's does not.
        {"Europe/Berlin", "Mon-Fri", "23:59:30", "2027-01-08 22:50:00", "2027-01-08 23:10:00",
         "2027-01-08 23:59:30 run; "},
        {"Europe/Berlin", "Mon-Fri", "00:00:15", "2027-01-08 22:50:00", "2027-01-08 23:10:00", ""},
        {"Europe/Berlin", "Mon-Fri", "23:59:30", "2027-01-10 22:50:00", "2027-01-10 23:10:00", ""},
        {"Europe/Berlin", "Fri-Mon", "00:00:15", "2027-01-10 22:50:00", "2027-01-10 23:10:00",
         "2027-01-11 00:00:15 run; "},
        {"Europe/Berlin", "Sat,Sun", "00:00:15", "2027-01-10 22:50:00", "2027-01-10 23:10:00", ""},
        // A week of looks: each weekday once.
        {"Europe/Berlin", "Mon,Wed", "12:00", "2027-01-03 00:00:00", "2027-01-09 23:00:00",
         "2027-01-04 12:00:00 run; 2027-01-06 12:00:00 run; "},
    };
    int rows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.days + " " + c.time + " from " + c.fromUtc);
        ZONE_ROW(c.zone, rows);
        const int64_t from = Utc(c.fromUtc);
        EXPECT_EQ(Shown(Looks(Entry(c.days, c.time), from, Every(from + 20, Utc(c.toUtc), 20))), c.runs);
    }
    if (rows == 0) GTEST_SKIP() << "the system's zone is none of the table's";
}

TEST(Scheduler, AClockPutForwardRunsWithinCatchUpElseMisses) {
    IN_ZONE("Europe/Berlin");
    const int64_t before = Utc("2027-01-04 06:50:00");  // 07:50 local
    struct Case {
        const char* name;
        int catchUp;
        const char* jumpToUtc;
        const char* runs;
    };
    const Case cases[] = {
        {"20 minutes on, CatchUp=30", 30, "2027-01-04 07:20:00", "2027-01-04 08:00:00 run; "},
        {"45 minutes on, CatchUp=30", 30, "2027-01-04 07:45:00", "2027-01-04 08:00:00 missed; "},
        {"40 s late without CatchUp: on time", 0, "2027-01-04 07:00:40", "2027-01-04 08:00:00 run; "},
        {"2 minutes late without CatchUp", 0, "2027-01-04 07:02:00", "2027-01-04 08:00:00 missed; "},
        // Three days on: the newest runs within its CatchUp, the three before
        // are given up.
        {"three days on", 30, "2027-01-07 07:10:00", "2027-01-07 08:00:00 run after 3 missed; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t after = Utc(c.jumpToUtc);
        // Looks every 10 s up to the jump, then on after it.
        const std::vector<int64_t> times =
            Then(Every(before, before + 60, 10), Every(after, after + 3600, 10));
        EXPECT_EQ(Shown(Looks(Entry("daily", "08:00", c.catchUp), before, times)), c.runs);
    }
}

TEST(Scheduler, AClockPutBackNeverRunsADayTwice) {
    IN_ZONE("Europe/Berlin");
    const ScheduleEntry entry = Entry("daily", "08:00");
    // Run at 08:00, then at 08:30 the clock goes back to 07:30, and once a
    // whole day back; the days after run as before.
    const int64_t start = Utc("2027-01-04 06:55:00");
    const int64_t halfPast = Utc("2027-01-04 07:30:00");
    const std::vector<int64_t> hourBack =
        Then(Every(start, halfPast, 30), Every(halfPast - 3600, Utc("2027-01-05 07:10:00"), 30));
    EXPECT_EQ(Shown(Looks(entry, start, hourBack)), "2027-01-04 08:00:00 run; 2027-01-05 08:00:00 run; ");
    const std::vector<int64_t> dayBack =
        Then(Every(start, halfPast, 30), Every(halfPast - 86400, Utc("2027-01-05 07:10:00"), 30));
    EXPECT_EQ(Shown(Looks(entry, start, dayBack)), "2027-01-04 08:00:00 run; 2027-01-05 08:00:00 run; ");
}

// A start after the gateway was not running: what came due since it last
// looked (kept in the runs file) is run within CatchUp, or missed.
TEST(Scheduler, AStartFindsWhatCameDueWhileStopped) {
    IN_ZONE("America/New_York");
    const int64_t seen = Utc("2027-01-04 23:00:00");   // 18:00 local, Monday
    const int64_t start = Utc("2027-01-05 13:10:00");  // 08:10 local, Tuesday
    EXPECT_EQ(Shown(Looks(Entry("daily", "08:00", 15), seen, {start})), "2027-01-05 08:00:00 run; ");
    EXPECT_EQ(Shown(Looks(Entry("daily", "08:00"), seen, {start})), "2027-01-05 08:00:00 missed; ");
    EXPECT_EQ(Shown(Looks(Entry("daily", "08:00", 15), seen, {start + 2 * 86400})),
              "2027-01-07 08:00:00 run after 2 missed; ");
    // A day already run (the runs file says so) is not run again.
    EXPECT_EQ(Shown(Looks(Entry("daily", "08:00", 15), seen, {start}, *ParseDate("2027-01-05"))), "");
    // Not a weekday of it: nothing.
    EXPECT_EQ(Shown(Looks(Entry("Sat,Sun", "08:00", 15), seen, {start})), "");
}

TEST(Scheduler, NextRunInLocalTime) {
    IN_ZONE("Europe/Berlin");
    const ScheduleEntry weekdays = Entry("Mon-Fri", "08:00");
    const int64_t fridayNine = Utc("2027-01-08 08:00:00");
    EXPECT_EQ(LocalText(NextRun(weekdays, SystemTimeZone(), fridayNine, kNoDay)->instant),
              "2027-01-11 08:00:00");
    const int64_t fridaySeven = Utc("2027-01-08 06:00:00");
    EXPECT_EQ(LocalText(NextRun(weekdays, SystemTimeZone(), fridaySeven, kNoDay)->instant),
              "2027-01-08 08:00:00");
    // Friday already run (a clock put back): Monday.
    EXPECT_EQ(LocalText(NextRun(weekdays, SystemTimeZone(), fridaySeven, *ParseDate("2027-01-08"))->instant),
              "2027-01-11 08:00:00");
    EXPECT_EQ(
        LocalText(
            NextRun(Entry("daily", "02:30"), SystemTimeZone(), Utc("2027-03-27 12:00:00"), kNoDay)->instant),
        "2027-03-28 03:00:00");
}
