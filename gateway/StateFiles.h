#pragma once

#include "RouterState.h"
#include "routing/Labels.h"
#include "routing/RoutingRecord.h"

#include <cstdint>
#include <string>
#include <vector>

// The files of the state folder, read as the gateway starts with them and
// as --check judges them: what each holds (nothing, for a file missing or
// not read) and, worded in the language of `languageIndex`, a log line for
// each problem, added to `problems`. A record that is not one starts empty;
// a line of the others that breaks their rules is left out, the rest kept.
RoutingRecord ReadRecordFile(const std::string& stateFolder, uint8_t languageIndex,
                             std::vector<std::string>& problems);
ChannelLabels ReadLabelsFile(const std::string& stateFolder, uint8_t languageIndex,
                             std::vector<std::string>& problems);
RouterState ReadRouterFile(const std::string& stateFolder, uint8_t languageIndex,
                           std::vector<std::string>& problems);

// The routing record's file in the state folder.
extern const char* const kRoutingRecordFile;  // "routing.txt"
