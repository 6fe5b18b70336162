// service_paramchange NAME: asks the service NAME to read its settings again
// (SERVICE_CONTROL_PARAMCHANGE), as `sc control NAME paramchange` does on
// Windows; Wine's sc has no such command. Exit 0 once the service took it.

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: service_paramchange NAME\n");
        return 2;
    }
    const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    // The parameters' change needs the right to pause and continue.
    const SC_HANDLE service = manager ? OpenServiceW(manager, argv[1], SERVICE_PAUSE_CONTINUE) : nullptr;
    if (!service) {
        std::fprintf(stderr, "service_paramchange: cannot open the service (error %lu)\n", GetLastError());
        return 1;
    }
    SERVICE_STATUS status{};
    const bool taken = ControlService(service, SERVICE_CONTROL_PARAMCHANGE, &status) != 0;
    if (!taken) std::fprintf(stderr, "service_paramchange: refused (error %lu)\n", GetLastError());
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return taken ? 0 : 1;
}
