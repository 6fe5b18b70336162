// The schedule's cost on the gateway's thread: one look at the clock (the
// timer's, every second) over a full schedule of 256 entries, and the next
// runs of all of them (each time the schedule is shown to a client), in
// Berlin's zone through the C library, on an ordinary day and on the day the
// clock goes forward.

#include "schedule/CivilTime.h"
#include "schedule/Schedule.h"
#include "schedule/Scheduler.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

std::vector<ScheduleEntry> FullSchedule() {
    std::vector<ScheduleEntry> entries;
    for (size_t k = 0; k < kScheduleEntryLimit; ++k) {
        ScheduleEntry entry;
        entry.name = "Entry " + std::to_string(k);
        entry.days = *ParseWeekdays(k % 2 ? "Mon-Fri" : "daily");
        entry.second = static_cast<int>((k * 337) % kSecondsPerDay);
        entry.action.command = MatrixCommand::Recall(1);
        entries.push_back(entry);
    }
    return entries;
}

int64_t Instant(const char* date, int second) {
    return *ParseDate(date) * kSecondsPerDay + second;
}

void Looks(benchmark::State& state, const char* date) {
    const std::vector<ScheduleEntry> entries = FullSchedule();
    const TimeZone& zone = SystemTimeZone();
    int64_t now = Instant(date, 0);
    std::vector<int64_t> done(entries.size(), kNoDay);
    for (auto _ : state) {
        for (size_t k = 0; k < entries.size(); ++k)
            benchmark::DoNotOptimize(Look(entries[k], zone, now, now + 1, done[k]));
        ++now;
    }
    state.SetLabel("256 entries, a second's look");
}

void NextRuns(benchmark::State& state, const char* date) {
    const std::vector<ScheduleEntry> entries = FullSchedule();
    const TimeZone& zone = SystemTimeZone();
    const int64_t now = Instant(date, 3600);
    for (auto _ : state) {
        for (const ScheduleEntry& entry : entries)
            benchmark::DoNotOptimize(NextRun(entry, zone, now, kNoDay));
    }
    state.SetLabel("256 entries");
}

}  // namespace

BENCHMARK_CAPTURE(Looks, OrdinaryDay, "2027-01-04");
BENCHMARK_CAPTURE(Looks, SpringForward, "2027-03-27");
BENCHMARK_CAPTURE(NextRuns, OrdinaryDay, "2027-01-04");
BENCHMARK_CAPTURE(NextRuns, SpringForward, "2027-03-27");

int main(int argc, char** argv) {
    // The zone of the cases, whatever the machine's.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
