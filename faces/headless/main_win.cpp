#include "GatewayMain.h"
#include "Service.h"
#include "ServiceWin.h"

#include "platform/Platform.h"
#include "platform/Wide.h"

#include <string>
#include <vector>

// lcdwall-gateway.exe --service [OPTIONS]: the service the installer
// registers (its folders %ProgramData%\LCD Wall Control unless options name
// others, its log in the log folder there); without --service, the gateway
// in the console, its folders the program's own.
int wmain(int argc, wchar_t* argv[]) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(Narrow(argv[i]));
    if (!arguments.empty() && arguments[0] == "--service") {
        arguments.erase(arguments.begin());
        const std::string folder = MachineFilesFolder();
        MakeFolders(folder);
        int exitCode = 0;
        const bool ran = RunAsService(
            [&arguments, &folder](ServiceLink& link) {
                return GatewayMain(arguments, link, folder, folder + "\\log");
            },
            exitCode);
        if (ran) return exitCode;
        // Asked to be the service, but no Service Control Manager started it.
    }
    const std::unique_ptr<ServiceLink> link = TerminalServiceLink();
    return GatewayMain(arguments, *link, ProgramFolder());
}
