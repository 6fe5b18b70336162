#pragma once

#include "DeviceState.h"
#include "protocol/Decoder.h"

#include <string>

// One line for a command: what it asked of the device, with the device's
// note (see DeviceState::Apply) when there is one. No time stamp.
std::string DescribeCommand(const DecodedCommand& command, const DeviceState& after, const std::string& note);
// The same as a JSON object, with "time" first when `time` is not empty.
std::string CommandJson(const DecodedCommand& command, const DeviceState& after, const std::string& note,
                        const std::string& time);

// The device's state as a table of lines, and as one JSON object.
std::string StateTable(const DeviceState& state);
std::string StateJson(const DeviceState& state);

// "33 56 2E"
std::string HexBytes(const uint8_t* data, size_t size);
