#pragma once

// The submission port, where a connection starts in plain text and is upgraded with STARTTLS;
// every other port speaks TLS from the first byte.
inline constexpr int smtpStartTlsPort = 587;
constexpr bool smtpUsesStartTls(int port)
{
    return port == smtpStartTlsPort;
}
