#pragma once

#include "network/NetworkPorts.h"
#include "serial/Serialport.h"

#include <cstdint>
#include <string>

// Why a port failed, in the language of `languageIndex`; a busy port names
// its holder when the system did.
std::string PortFailureText(PortFailure failure, int systemError, const PortHolder& holder,
                            uint8_t languageIndex);

// The line of ports.ini that names no port, and why, in the language of
// `languageIndex`: "ports.ini, COM300=tcp://rack:1: left out, COM number
// outside 1–256".
std::string NetworkPortLeftOutText(const RejectedNetworkPort& rejected, uint8_t languageIndex);
