#pragma once

#include "Service.h"

#include <functional>

// The service's name, as the installer registers it.
constexpr const wchar_t* kServiceName = L"LcdWallGateway";

// What the service runs, given its link to the Service Control Manager; its
// result is the service's exit code.
using ServiceBody = std::function<int(ServiceLink&)>;

// Runs `body` as the service kServiceName when the Service Control Manager
// started the program, and returns once it has stopped, with its exit code;
// false at once when nothing did (a console).
bool RunAsService(ServiceBody body, int& exitCode);
