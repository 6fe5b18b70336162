#include "LineSettings.h"

std::string LineSettingsText(const LineSettings& s) {
    return std::to_string(s.baud) + " baud, " + std::to_string(s.dataBits) + s.parity +
           std::to_string(s.stopBits) + ", flow control " + (s.flow.empty() ? "?" : s.flow);
}

std::string LineSettingsJson(const LineSettings& s, const std::string& time) {
    return std::string("{") + (time.empty() ? "" : "\"time\":\"" + time + "\",") +
           "\"event\":\"line\",\"baud\":" + std::to_string(s.baud) +
           ",\"data_bits\":" + std::to_string(s.dataBits) + ",\"parity\":\"" + s.parity +
           "\",\"stop_bits\":" + std::to_string(s.stopBits) + ",\"flow\":\"" +
           (s.flow.empty() ? "?" : s.flow) + "\"}";
}
