#include "GatewayMain.h"
#include "Service.h"

#include "platform/Platform.h"

#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    // The link first: it keeps the signals for itself before any thread is made.
    const std::unique_ptr<ServiceLink> link = TerminalServiceLink();
    return GatewayMain(std::vector<std::string>(argv + 1, argv + argc), *link, ProgramFolder());
}
