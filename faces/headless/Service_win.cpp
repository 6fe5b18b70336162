// The gateway on Windows: in a console (Ctrl+C, closing the console or
// logging off stop it), or as the service LcdWallGateway under the Service
// Control Manager, which stops it and asks it to reload (paramchange).

#include "Service.h"
#include "ServiceWin.h"

#include <windows.h>

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

// The console's stop, set while a gateway runs in it, and the event set once
// the gateway has ended.
std::function<void()> g_consoleStop;  // NOLINT: the console's handler has no context
HANDLE g_consoleDone = nullptr;       // NOLINT
std::mutex g_consoleMutex;

BOOL WINAPI ConsoleControl(DWORD event) {
    // Every console event (Ctrl+C, Ctrl+Break, the console closed, log off,
    // shut down) stops the gateway; the handler runs on a thread of its own.
    std::function<void()> stop;
    {
        const std::lock_guard<std::mutex> lock(g_consoleMutex);
        stop = g_consoleStop;
    }
    if (!stop) return FALSE;
    stop();
    // The process ends when the handler of these returns: the gateway gets
    // its time to write what it keeps and close the port.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        WaitForSingleObject(g_consoleDone, 4000);
    }
    return TRUE;
}

class ConsoleLink : public ServiceLink {
public:
    ConsoleLink() { g_consoleDone = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    // The program's end: the gateway is gone.
    ~ConsoleLink() override {
        StopWatching();
        SetEvent(g_consoleDone);
    }
    void StopWatching() override {
        const std::lock_guard<std::mutex> lock(g_consoleMutex);
        g_consoleStop = nullptr;
    }
    void Watch(std::function<void()> stop, std::function<void()>) override {
        {
            const std::lock_guard<std::mutex> lock(g_consoleMutex);
            g_consoleStop = std::move(stop);
        }
        SetConsoleCtrlHandler(ConsoleControl, TRUE);
    }
    void WriteLogLine(const std::string& line, LogLevel) override {
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    }
};

class ServiceManagerLink : public ServiceLink {
public:
    ServiceManagerLink() { m_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS; }
    // The handle the registration of Control gave.
    void SetHandle(SERVICE_STATUS_HANDLE handle) { m_handle = handle; }

    // On the dispatcher's thread: it must return at once, so it only asks.
    static DWORD WINAPI Control(DWORD control, DWORD, void*, void* context) {
        auto* link = static_cast<ServiceManagerLink*>(context);
        switch (control) {
            case SERVICE_CONTROL_STOP:
            case SERVICE_CONTROL_SHUTDOWN:
                link->Report(SERVICE_STOP_PENDING, 3000);
                link->Call(link->m_stop);
                return NO_ERROR;
            case SERVICE_CONTROL_PARAMCHANGE:
                link->Call(link->m_reload);
                return NO_ERROR;
            case SERVICE_CONTROL_INTERROGATE:
                return NO_ERROR;
            default:
                return ERROR_CALL_NOT_IMPLEMENTED;
        }
    }

    void Watch(std::function<void()> stop, std::function<void()> reload) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = std::move(stop);
        m_reload = std::move(reload);
    }
    void StopWatching() override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = nullptr;
        m_reload = nullptr;
    }
    void Ready() override { Report(SERVICE_RUNNING, 0); }
    void Stopping() override { Report(SERVICE_STOP_PENDING, 3000); }
    // The service's log is its log file (%ProgramData%\LCD Wall Control\log
    // unless lcdwall.ini names another folder): it has no console.
    void WriteLogLine(const std::string&, LogLevel) override {}

    // SetServiceStatus with the state; once stopping, only the stop's end.
    void Report(DWORD state, DWORD waitHintMs, DWORD exitCode = 0) {
        SERVICE_STATUS status;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            const DWORD current = m_status.dwCurrentState;
            if (current == SERVICE_STOPPED || (current == SERVICE_STOP_PENDING &&
                                               state != SERVICE_STOP_PENDING && state != SERVICE_STOPPED))
                return;
            const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
            m_status.dwCheckPoint = pending ? (state == current ? m_status.dwCheckPoint + 1 : 1) : 0;
            m_status.dwCurrentState = state;
            m_status.dwControlsAccepted =
                state == SERVICE_RUNNING
                    ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PARAMCHANGE | SERVICE_ACCEPT_SHUTDOWN
                    : 0;
            m_status.dwWin32ExitCode = exitCode == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
            m_status.dwServiceSpecificExitCode = exitCode;
            m_status.dwWaitHint = pending ? waitHintMs : 0;
            status = m_status;
        }
        // Outside the lock: after SERVICE_STOPPED the process may end at once.
        SetServiceStatus(m_handle, &status);
    }

private:
    void Call(const std::function<void()>& what) {
        std::function<void()> call;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            call = what;
        }
        if (call) call();
    }

    SERVICE_STATUS_HANDLE m_handle = nullptr;
    std::mutex m_mutex;
    SERVICE_STATUS m_status{};
    std::function<void()> m_stop, m_reload;
};

// What the dispatcher's ServiceMain runs; it has no context of its own.
ServiceBody* g_serviceBody = nullptr;  // NOLINT
DWORD g_serviceExitCode = 0;           // NOLINT

void WINAPI ServiceMain(DWORD, wchar_t**) {
    // On a thread the Service Control Manager makes; the gateway runs here.
    // Never freed: the process may end at any moment after SERVICE_STOPPED.
    auto* link = new ServiceManagerLink();
    const SERVICE_STATUS_HANDLE handle =
        RegisterServiceCtrlHandlerExW(kServiceName, ServiceManagerLink::Control, link);
    if (!handle) {
        g_serviceExitCode = GetLastError();
        return;
    }
    link->SetHandle(handle);
    link->Report(SERVICE_START_PENDING, 5000);
    int code = 1;
    try {
        code = (*g_serviceBody)(*link);
    } catch (...) {
    }
    g_serviceExitCode = static_cast<DWORD>(code);
    link->Report(SERVICE_STOPPED, 0, g_serviceExitCode);
}

}  // namespace

std::unique_ptr<ServiceLink> TerminalServiceLink() {
    return std::make_unique<ConsoleLink>();
}

bool RunAsService(ServiceBody body, int& exitCode) {
    g_serviceBody = &body;
    SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(kServiceName), ServiceMain}, {nullptr, nullptr}};
    // Returns once the service has stopped; fails at once (or, under Wine,
    // after a while) when no Service Control Manager started the program.
    if (!StartServiceCtrlDispatcherW(table)) return false;
    exitCode = static_cast<int>(g_serviceExitCode);
    return true;
}
