#pragma once

#include "serial/Serialport.h"

#include <cstdint>
#include <string>

// Why a port failed, in the language of `languageIndex`; a busy port names
// its holder when the system did.
std::string PortFailureText(PortFailure failure, int systemError, const PortHolder& holder,
                            uint8_t languageIndex);
