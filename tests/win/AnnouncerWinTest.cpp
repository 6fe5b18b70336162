// The Windows announcer where dnsapi.dll has no DNS-SD calls (Windows 7 and
// 8, Wine): it says so once and announces nothing. Where the calls are, a
// test would announce on the machine's real network, so it is skipped.

#include "discovery/Announcer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

bool SystemHasDnsServiceCalls() {
    const HMODULE dnsapi = LoadLibraryExW(L"dnsapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const bool has = dnsapi && GetProcAddress(dnsapi, "DnsServiceRegister") != nullptr;
    if (dnsapi) FreeLibrary(dnsapi);
    return has;
}

ServiceRecord Record(const std::string& name) {
    ServiceRecord record;
    record.type = "_blackmagic._tcp";
    record.name = name;
    record.where = IpEndpoint{{192, 168, 1, 20}, 9990};
    record.txt = {{"txtvers", "1"}, {"name", name}};
    return record;
}

TEST(AnnouncerWin, WithoutTheSystemCallsSaysSoOnceForItsLifeAndDoesNothing) {
    if (SystemHasDnsServiceCalls())
        GTEST_SKIP() << "dnsapi.dll has the DNS-SD calls: would announce for real";
    std::mutex mutex;
    std::vector<AnnounceReport> reports;
    std::unique_ptr<ServiceAnnouncer> announcer;
    // The report function calls back in, as one that announces anew on a
    // report would: the announcer must not hold its lock while reporting.
    announcer = MakeServiceAnnouncer([&](const AnnounceReport& report) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            reports.push_back(report);
        }
        announcer->Announce("Videohub", Record("Wall B"));
        announcer->Withdraw("Control");
    });
    announcer->Withdraw("Videohub");  // nothing announced yet
    announcer->Announce("Videohub", Record("Wall A"));
    announcer->Announce("Videohub", Record("Wall A"));
    announcer->Announce("Control", Record("Wall A control"));
    announcer->Withdraw("Videohub");
    announcer->Announce("Videohub", Record("Wall A"));
    announcer.reset();

    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, AnnounceReport::Kind::NoSystemCalls);
    EXPECT_EQ(reports[0].key, "");
}

}  // namespace
