// The announcer of Windows: the DNS-SD calls of dnsapi.dll, there since
// Windows 10 1809. They are looked up when the program runs, so that it
// still starts on the Windows that lack them (7, 8), where nothing is
// announced.

#include "Announcer.h"

#include "platform/Wide.h"

#include <winsock2.h>
#include <ws2tcpip.h>

// After winsock2.h and the windows.h it includes, whose types they use.
#include <iphlpapi.h>
#include <windns.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// What DnsServiceRegister and DnsServiceDeRegister return once they have
// started: the outcome comes to the completion callback (winerror.h's
// DNS_REQUEST_PENDING, which mingw-w64's headers lack).
constexpr DWORD kRequestPending = 9506;

using ConstructInstanceFunction = PDNS_SERVICE_INSTANCE(WINAPI*)(PCWSTR, PCWSTR, PIP4_ADDRESS, PIP6_ADDRESS,
                                                                 WORD, WORD, WORD, DWORD, PCWSTR*, PCWSTR*);
using RegisterFunction = DWORD(WINAPI*)(PDNS_SERVICE_REGISTER_REQUEST, PDNS_SERVICE_CANCEL);
using FreeInstanceFunction = VOID(WINAPI*)(PDNS_SERVICE_INSTANCE);
using GetAdaptersAddressesFunction = ULONG(WINAPI*)(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES, PULONG);

template <class Function>
Function LookUp(HMODULE module, const char* name) {
    const FARPROC found = GetProcAddress(module, name);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// A DLL of the system folder only, never one of the program's folder or of
// the current one. Windows 7 without its update KB2533623 refuses the flag;
// it has no DNS-SD calls either.
HMODULE LoadSystemDll(const wchar_t* name) {
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

struct DnsCalls {
    ConstructInstanceFunction construct = nullptr;
    RegisterFunction registerService = nullptr;
    RegisterFunction deregister = nullptr;
    FreeInstanceFunction freeInstance = nullptr;

    bool Present() const { return construct && registerService && deregister && freeInstance; }
};

// The calls, all of them or none. dnsapi.dll then stays loaded for good:
// its threads call back into the program, even late.
DnsCalls LookUpDnsCalls() {
    const HMODULE dnsapi = LoadSystemDll(L"dnsapi.dll");
    if (!dnsapi) return {};
    DnsCalls calls;
    calls.construct = LookUp<ConstructInstanceFunction>(dnsapi, "DnsServiceConstructInstance");
    calls.registerService = LookUp<RegisterFunction>(dnsapi, "DnsServiceRegister");
    calls.deregister = LookUp<RegisterFunction>(dnsapi, "DnsServiceDeRegister");
    calls.freeInstance = LookUp<FreeInstanceFunction>(dnsapi, "DnsServiceFreeInstance");
    if (!calls.Present()) {
        FreeLibrary(dnsapi);
        return {};
    }
    return calls;
}

// "<computer>.local": the host the record names, as multicast DNS knows it.
std::wstring HostName() {
    wchar_t name[256];
    DWORD size = 256;
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return L"localhost.local";
    return std::wstring(name, size) + L".local";
}

// The index of the interface that has `ip`, so that the record is announced
// there only; 0 (every interface) when none has it. iphlpapi.dll is looked
// up like dnsapi.dll, so that the programs import nothing more.
DWORD InterfaceOf(const std::vector<uint8_t>& ip) {
    static const auto getAdapters = [] {
        const HMODULE iphlpapi = LoadSystemDll(L"iphlpapi.dll");
        return iphlpapi ? LookUp<GetAdaptersAddressesFunction>(iphlpapi, "GetAdaptersAddresses") : nullptr;
    }();
    if (!getAdapters) return 0;
    const ULONG family = ip.size() == 4 ? AF_INET : AF_INET6;
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The list grows while we ask when an interface comes up: a few tries.
    std::vector<uint64_t> buffer;  // 8-byte aligned, as the list's structures need
    ULONG size = 16 * 1024;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size / sizeof(uint64_t) + 1);
        result = getAdapters(family, flags, nullptr, reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()),
                             &size);
    }
    if (result != NO_ERROR) return 0;
    for (auto* adapter = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()); adapter;
         adapter = adapter->Next) {
        for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(unicast->Address.lpSockaddr);
            const SocketAddress address{
                unicast->Address.lpSockaddr->sa_family,
                std::vector<uint8_t>(bytes, bytes + unicast->Address.iSockaddrLength)};
            if (EndpointOf(address).ip == ip)
                return family == AF_INET ? adapter->IfIndex : adapter->Ipv6IfIndex;
        }
    }
    return 0;
}

// What the announcer shares with the system's threads that call back. A
// registration the system still owes a completion keeps it alive, so that
// a completion that comes after the announcer is gone finds it `closing`
// and reports nothing.
struct Shared {
    DnsCalls calls;
    ServiceAnnouncer::Reporter report;
    std::mutex mutex;
    std::condition_variable changed;
    bool closing = false;
    int owed = 0;       // completions the system still owes, all registrations together
    int reporting = 0;  // reports under way on the system's threads
};

// One DnsServiceRegister call. Its request and instance stay where the
// system was given them until its last completion: DnsServiceDeRegister
// takes the same request, and each completion gets it as its context.
struct Registration {
    std::shared_ptr<Shared> shared;
    std::string key;
    std::string name;
    PDNS_SERVICE_INSTANCE instance = nullptr;
    DNS_SERVICE_REGISTER_REQUEST request{};
    int owed = 0;            // completions the system still owes this one
    bool withdrawn = false;  // deregistered: nothing more to report; deleted at its last completion
};

// The shared state whose report is under way on this thread: an announcer
// destroyed from within its own report function does not wait for itself.
thread_local const Shared* t_reporting = nullptr;

void Delete(Registration* registration) {
    registration->shared->calls.freeInstance(registration->instance);
    delete registration;
}

// The completion of DnsServiceRegister and of DnsServiceDeRegister alike,
// on a thread of the system's. Until a registration is withdrawn its one
// completion is that of DnsServiceRegister.
void WINAPI Completed(DWORD status, PVOID context, PDNS_SERVICE_INSTANCE copy) {
    auto* registration = static_cast<Registration*>(context);
    const std::shared_ptr<Shared> shared = registration->shared;
    // The instance that comes along is a copy, ours to free.
    if (copy && copy != registration->instance) shared->calls.freeInstance(copy);
    std::unique_lock<std::mutex> lock(shared->mutex);
    --registration->owed;
    --shared->owed;
    shared->changed.notify_all();
    const bool finished = registration->withdrawn && registration->owed == 0;
    const bool report = !registration->withdrawn && !shared->closing;
    AnnounceReport outcome{AnnounceReport::Kind::Announced, registration->key, registration->name, ""};
    if (status != ERROR_SUCCESS) {
        outcome.kind = AnnounceReport::Kind::Failed;
        outcome.detail = std::to_string(status);
    }
    if (report) ++shared->reporting;
    lock.unlock();
    if (finished) Delete(registration);
    if (!report) return;
    t_reporting = shared.get();
    shared->report(outcome);
    t_reporting = nullptr;
    lock.lock();
    --shared->reporting;
    shared->changed.notify_all();
}

class WindowsAnnouncer : public ServiceAnnouncer {
public:
    explicit WindowsAnnouncer(Reporter report) : m_shared(std::make_shared<Shared>()) {
        m_shared->calls = LookUpDnsCalls();
        m_shared->report = std::move(report);
    }

    ~WindowsAnnouncer() override {
        {
            std::lock_guard<std::mutex> calls(m_calls);
            {
                std::lock_guard<std::mutex> lock(m_shared->mutex);
                m_shared->closing = true;
            }
            while (!m_registered.empty()) Deregister(m_registered.begin()->first);
        }
        // m_calls is free again: a report under way may still call Announce,
        // which then does nothing.
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        // The completions mostly come at once; one that comes later finds
        // the shared state (kept by its registration) closing.
        m_shared->changed.wait_for(lock, std::chrono::seconds(2), [&] { return m_shared->owed == 0; });
        const int own = t_reporting == m_shared.get() ? 1 : 0;
        m_shared->changed.wait(lock, [&] { return m_shared->reporting <= own; });
    }

    void Announce(const std::string& key, const ServiceRecord& record) override {
        const std::shared_ptr<Shared> shared = m_shared;  // in case the report ends the announcer
        AnnounceReport outcome{};
        {
            std::lock_guard<std::mutex> calls(m_calls);
            if (Closing()) return;
            if (!shared->calls.Present()) {
                if (m_toldNoCalls) return;
                m_toldNoCalls = true;
                outcome = {AnnounceReport::Kind::NoSystemCalls, "", "", ""};
            } else {
                Deregister(key);
                if (record.type.empty()) return;
                const DWORD status = Register(key, record);
                if (status == kRequestPending) return;
                outcome = {AnnounceReport::Kind::Failed, key, record.name, std::to_string(status)};
            }
        }
        // Outside the lock: the report function may call Announce again.
        shared->report(outcome);
    }

    void Withdraw(const std::string& key) override {
        std::lock_guard<std::mutex> calls(m_calls);
        Deregister(key);
    }

private:
    bool Closing() {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        return m_shared->closing;
    }

    // DnsServiceRegister's status: kRequestPending when it has started.
    DWORD Register(const std::string& key, const ServiceRecord& record) {
        const DnsCalls& dns = m_shared->calls;
        const std::wstring instanceName = Widen(record.name + "." + record.type + ".local");
        const std::wstring hostName = HostName();
        std::vector<std::wstring> keys, values;
        for (const auto& [txtKey, txtValue] : record.txt) {
            keys.push_back(Widen(txtKey));
            values.push_back(Widen(txtValue));
        }
        std::vector<PCWSTR> keyPointers, valuePointers;
        for (size_t i = 0; i < keys.size(); ++i) {
            keyPointers.push_back(keys[i].c_str());
            valuePointers.push_back(values[i].c_str());
        }
        // A record of one address names it (network byte order, as the
        // bytes come); one of the any address names none and goes on every
        // interface.
        const std::vector<uint8_t>& ip = record.where.ip;
        const bool oneAddress = !IsAnyAddress(record.where) && (ip.size() == 4 || ip.size() == 16);
        IP4_ADDRESS ip4 = 0;
        IP6_ADDRESS ip6{};
        if (oneAddress && ip.size() == 4) std::memcpy(&ip4, ip.data(), 4);
        if (oneAddress && ip.size() == 16) std::memcpy(ip6.IP6Byte, ip.data(), 16);

        auto* registration = new Registration;
        registration->shared = m_shared;
        registration->key = key;
        registration->name = record.name;
        registration->instance = dns.construct(
            instanceName.c_str(), hostName.c_str(), oneAddress && ip.size() == 4 ? &ip4 : nullptr,
            oneAddress && ip.size() == 16 ? &ip6 : nullptr, record.where.port, 0, 0,
            static_cast<DWORD>(keys.size()), keyPointers.data(), valuePointers.data());
        if (!registration->instance) {
            delete registration;
            return ERROR_OUTOFMEMORY;
        }
        DNS_SERVICE_REGISTER_REQUEST& request = registration->request;
        request.Version = DNS_QUERY_REQUEST_VERSION1;
        request.InterfaceIndex = oneAddress ? InterfaceOf(ip) : 0;
        request.pServiceInstance = registration->instance;
        request.pRegisterCompletionCallback = Completed;
        request.pQueryContext = registration;
        request.unicastEnabled = FALSE;  // multicast DNS

        // Owed before the call: the completion may come before it returns.
        Owe(registration, 1);
        const DWORD status = dns.registerService(&request, nullptr);
        if (status == kRequestPending) {
            m_registered[key] = registration;
        } else {
            Owe(registration, -1);
            Delete(registration);
        }
        return status;
    }

    // Takes `key`'s registration off the network; nothing when it has none.
    void Deregister(const std::string& key) {
        const auto found = m_registered.find(key);
        if (found == m_registered.end()) return;
        Registration* registration = found->second;
        m_registered.erase(found);
        {
            // Both at once: a completion in between would find it withdrawn
            // and owed nothing, and delete it.
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            registration->withdrawn = true;
            ++registration->owed;
            ++m_shared->owed;
        }
        if (m_shared->calls.deregister(&registration->request, nullptr) == kRequestPending) return;
        // Refused: no completion comes for it. The registration's own may
        // still be owed; then that one deletes it.
        if (Owe(registration, -1) == 0) Delete(registration);
    }

    // Counts completions owed; what `registration` is owed now.
    int Owe(Registration* registration, int count) {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        registration->owed += count;
        m_shared->owed += count;
        m_shared->changed.notify_all();
        return registration->owed;
    }

    std::shared_ptr<Shared> m_shared;
    std::mutex
        m_calls;  // one Announce, Withdraw or destruction at a time; the system's threads never take it
    std::map<std::string, Registration*> m_registered;  // under m_calls
    bool m_toldNoCalls = false;
};

}  // namespace

std::unique_ptr<ServiceAnnouncer> MakeServiceAnnouncer(ServiceAnnouncer::Reporter report) {
    return std::make_unique<WindowsAnnouncer>(std::move(report));
}
