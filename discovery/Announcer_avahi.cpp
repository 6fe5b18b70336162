// Announcing through Avahi, the system's mDNS daemon, over D-Bus. The
// client runs on a thread of its own (Avahi's threaded poll); the gateway's
// calls take that thread's lock. Without a daemon the client waits for one
// (AVAHI_CLIENT_NO_FAIL) and announces once it appears, so a gateway
// started before Avahi at boot is found all the same.

#include "Announcer.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

// The interface that has the address `where` names: that is where its
// clients are. Any interface for the any address, or when none has it.
AvahiIfIndex InterfaceOf(const IpEndpoint& where) {
    if (IsAnyAddress(where)) return AVAHI_IF_UNSPEC;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return AVAHI_IF_UNSPEC;
    AvahiIfIndex found = AVAHI_IF_UNSPEC;
    for (const ifaddrs* a = list; a && found == AVAHI_IF_UNSPEC; a = a->ifa_next) {
        if (!a->ifa_addr) continue;
        if (a->ifa_addr->sa_family == AF_INET && where.ip.size() == 4) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            if (std::memcmp(&in->sin_addr, where.ip.data(), 4) == 0)
                found = static_cast<int>(if_nametoindex(a->ifa_name));
        } else if (a->ifa_addr->sa_family == AF_INET6 && where.ip.size() == 16) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            if (std::memcmp(&in6->sin6_addr, where.ip.data(), 16) == 0)
                found = static_cast<int>(if_nametoindex(a->ifa_name));
        }
    }
    freeifaddrs(list);
    return found == 0 ? AVAHI_IF_UNSPEC : found;
}

// The address family its records go out on: IPv4 for an IPv4 listener, both
// for an IPv6 one on the any address (it takes IPv4 clients too), IPv6 for
// an IPv6 address.
AvahiProtocol ProtocolOf(const IpEndpoint& where) {
    if (where.ip.size() == 4) return AVAHI_PROTO_INET;
    return IsAnyAddress(where) ? AVAHI_PROTO_UNSPEC : AVAHI_PROTO_INET6;
}

class AvahiAnnouncer : public ServiceAnnouncer {
public:
    explicit AvahiAnnouncer(Reporter report) : m_report(std::move(report)) {
        m_poll = avahi_threaded_poll_new();
        if (!m_poll) return;
        NewClient();
        avahi_threaded_poll_start(m_poll);
    }

    ~AvahiAnnouncer() override {
        if (!m_poll) return;
        // Once the thread stops no callback runs; the client and its groups
        // go with it (freeing a group takes its records off the network).
        avahi_threaded_poll_stop(m_poll);
        if (m_client) avahi_client_free(m_client);
        avahi_threaded_poll_free(m_poll);
    }

    void Announce(const std::string& key, const ServiceRecord& record) override {
        if (!m_poll) return;
        Locked([&] {
            Entry& entry = m_entries[key];
            entry.key = key;
            entry.owner = this;
            entry.record = record;
            entry.name = InstanceName(record.name);
            FreeGroup(entry);
            if (m_client && avahi_client_get_state(m_client) == AVAHI_CLIENT_S_RUNNING) Register(entry);
        });
    }

    void Withdraw(const std::string& key) override {
        if (!m_poll) return;
        Locked([&] {
            const auto entry = m_entries.find(key);
            if (entry == m_entries.end()) return;
            FreeGroup(entry->second);
            m_entries.erase(entry);
        });
    }

private:
    struct Entry {
        AvahiAnnouncer* owner = nullptr;
        std::string key;
        ServiceRecord record;
        std::string name;  // the name tried now: the record's, or the next after a collision
        AvahiEntryGroup* group = nullptr;
    };

    template <typename Work>
    void Locked(Work work) {
        avahi_threaded_poll_lock(m_poll);
        work();
        avahi_threaded_poll_unlock(m_poll);
    }

    // On Avahi's thread, or under its lock.
    void Report(AnnounceReport report) { m_report(report); }

    void NewClient() {
        int error = 0;
        m_client = avahi_client_new(avahi_threaded_poll_get(m_poll), AVAHI_CLIENT_NO_FAIL, ClientChanged,
                                    this, &error);
        if (!m_client) Report({AnnounceReport::Kind::Failed, "", "", avahi_strerror(error)});
    }

    static void ClientChanged(AvahiClient* client, AvahiClientState state, void* self) {
        static_cast<AvahiAnnouncer*>(self)->OnClient(client, state);
    }

    void OnClient(AvahiClient* client, AvahiClientState state) {
        m_client = client;
        switch (state) {
            case AVAHI_CLIENT_S_RUNNING:
                m_saidNoService = false;
                // Each record not on the network yet (new, or reset while the
                // host's name was settled).
                for (auto& [key, entry] : m_entries) {
                    if (!entry.group || avahi_entry_group_is_empty(entry.group)) Register(entry);
                }
                break;
            case AVAHI_CLIENT_S_COLLISION:
            case AVAHI_CLIENT_S_REGISTERING:
                // The host's own name is being settled: the records wait for it.
                for (auto& [key, entry] : m_entries) {
                    if (entry.group) avahi_entry_group_reset(entry.group);
                }
                break;
            case AVAHI_CLIENT_CONNECTING:
                NoService();
                break;
            case AVAHI_CLIENT_FAILURE:
                if (avahi_client_errno(client) == AVAHI_ERR_DISCONNECTED) {
                    // The daemon went away: its groups went with it; a new
                    // client waits for the next daemon.
                    for (auto& [key, entry] : m_entries) entry.group = nullptr;
                    avahi_client_free(client);
                    m_client = nullptr;
                    NewClient();
                } else {
                    Report(
                        {AnnounceReport::Kind::Failed, "", "", avahi_strerror(avahi_client_errno(client))});
                }
                break;
        }
    }

    void NoService() {
        if (m_saidNoService) return;
        m_saidNoService = true;
        Report({AnnounceReport::Kind::NoService, "", "", ""});
    }

    void FreeGroup(Entry& entry) {
        if (entry.group) avahi_entry_group_free(entry.group);
        entry.group = nullptr;
    }

    void Register(Entry& entry) {
        if (!entry.group) entry.group = avahi_entry_group_new(m_client, GroupChanged, &entry);
        if (!entry.group) {
            Report({AnnounceReport::Kind::Failed, entry.key, entry.name,
                    avahi_strerror(avahi_client_errno(m_client))});
            return;
        }
        AvahiStringList* txt = nullptr;
        for (auto it = entry.record.txt.rbegin(); it != entry.record.txt.rend(); ++it)
            txt = avahi_string_list_add_pair(txt, it->first.c_str(), it->second.c_str());
        int error = avahi_entry_group_add_service_strlst(entry.group, InterfaceOf(entry.record.where),
                                                         ProtocolOf(entry.record.where), AvahiPublishFlags(0),
                                                         entry.name.c_str(), entry.record.type.c_str(),
                                                         nullptr, nullptr, entry.record.where.port, txt);
        avahi_string_list_free(txt);
        if (error == AVAHI_ERR_COLLISION) {
            NextName(entry);
            return;
        }
        if (error == 0) error = avahi_entry_group_commit(entry.group);
        if (error != 0) Report({AnnounceReport::Kind::Failed, entry.key, entry.name, avahi_strerror(error)});
    }

    // The name is another's on the network: "Wall A" is tried as "Wall A #2".
    void NextName(Entry& entry) {
        char* next = avahi_alternative_service_name(entry.name.c_str());
        Report({AnnounceReport::Kind::NameTaken, entry.key, entry.name, next ? next : ""});
        if (!next) return;
        entry.name = next;
        avahi_free(next);
        avahi_entry_group_reset(entry.group);
        Register(entry);
    }

    static void GroupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* data) {
        auto& entry = *static_cast<Entry*>(data);
        AvahiAnnouncer& self = *entry.owner;
        switch (state) {
            case AVAHI_ENTRY_GROUP_ESTABLISHED:
                self.Report({AnnounceReport::Kind::Announced, entry.key, entry.name, ""});
                break;
            case AVAHI_ENTRY_GROUP_COLLISION:
                entry.group = group;
                self.NextName(entry);
                break;
            case AVAHI_ENTRY_GROUP_FAILURE:
                self.Report({AnnounceReport::Kind::Failed, entry.key, entry.name,
                             avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group)))});
                break;
            default:
                break;
        }
    }

    Reporter m_report;
    AvahiThreadedPoll* m_poll = nullptr;
    AvahiClient* m_client = nullptr;
    std::map<std::string, Entry> m_entries;  // a map's entries stay where they are: the groups point at them
    bool m_saidNoService = false;
};

}  // namespace

std::unique_ptr<ServiceAnnouncer> MakeServiceAnnouncer(ServiceAnnouncer::Reporter report) {
    return std::make_unique<AvahiAnnouncer>(std::move(report));
}
