#pragma once

#include "ServiceRecord.h"

#include <functional>
#include <memory>
#include <string>

// What became of the announcements, as the system's DNS-SD service tells.
struct AnnounceReport {
    enum class Kind {
        Announced,     // `key`'s record is on the network as `name`
        NameTaken,     // `key`'s `name` is another's on the network; it is tried as the next
        Failed,        // `key`'s record cannot be announced: `detail`, the system's words
        NoService,     // no DNS-SD service runs (key empty): nothing is announced until one does
        NoSystemCalls  // this system has no DNS-SD calls (key empty): nothing will be announced
    };
    Kind kind;
    std::string key;
    std::string name;
    std::string detail;
};

// Announces services with the system's DNS-SD: Avahi on Linux, the DNS-SD
// calls of Windows 10 and later. Nothing waits on the network: the calls
// return at once and the outcome is reported to the function the announcer
// was made with, from a thread of the system's or the announcer's own, or
// from within Announce. That function must not call the announcer (it
// posts the report to its own thread). No report arrives once the announcer
// is destroyed.
class ServiceAnnouncer {
public:
    using Reporter = std::function<void(const AnnounceReport&)>;

    virtual ~ServiceAnnouncer() = default;
    // Announces `record` under `key` ("Videohub"), in place of the record
    // that key had.
    virtual void Announce(const std::string& key, const ServiceRecord& record) = 0;
    // Takes `key`'s record off the network; nothing when it has none.
    virtual void Withdraw(const std::string& key) = 0;
};

// The system's announcer. Made only when something is to be announced: it
// is what connects to the system's DNS-SD service.
std::unique_ptr<ServiceAnnouncer> MakeServiceAnnouncer(ServiceAnnouncer::Reporter report);
