#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Where a serial device server offers its line: "tcp://HOST:PORT" (the line
// as a raw TCP stream) or "rfc2217://HOST:PORT" (Telnet with the COM port
// option, which also sets the line's speed and framing). HOST is a name, an
// IPv4 literal, or an IPv6 literal in brackets ("[fe80::1]").

enum class NetworkScheme { RawTcp, Rfc2217 };

struct NetworkAddress {
    NetworkScheme scheme = NetworkScheme::RawTcp;
    std::string host;  // without the brackets of an IPv6 literal
    uint16_t port = 0;

    // The address as it is written: "tcp://192.168.1.50:4001".
    std::string Text() const;
};

// Why a text is no address.
enum class AddressProblem { None, UnknownScheme, NoPort, BadPort, BadHost };

// The address `text` names; nullopt, with the reason in `problem`, when it
// names none. The scheme is read without regard to case.
std::optional<NetworkAddress> ParseNetworkAddress(const std::string& text, AddressProblem* problem = nullptr);
