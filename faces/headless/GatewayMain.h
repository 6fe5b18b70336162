#pragma once

#include "Service.h"

#include <string>
#include <vector>

// lcdwall-gateway's options and run, the same on every system:
//   lcdwall-gateway [--config DIR] [--state DIR] [--check] [--help] [--version]
// `folder` is where both folders are when no option names them (the
// program's own folder for a portable copy; the machine's service folder on
// Windows). `logFolder` is the log file's when lcdwall.ini names none. The
// exit code: 0, 1 for a problem --check found or a failed start, 2 for
// options it does not know.
int GatewayMain(const std::vector<std::string>& arguments, ServiceLink& link, const std::string& folder,
                const std::string& logFolder = {});
