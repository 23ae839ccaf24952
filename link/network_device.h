// The third device back end: a controller behind a serial device server,
// reached by socket://HOST:PORT (every byte of the line, nothing else) or
// rfc2217://HOST:PORT (Telnet with the COM-PORT option). SerialPort cannot
// tell it from a cable, but for the end of the line: a closed connection is
// WaitGone, and FailureText says why an open or the line failed.
#pragma once

#include <cstddef>
#include <memory>

#include "link/serial_device.h"

// How long a connect, and an RFC 2217 server's answers to the line
// settings, may take; 5 s unless set.
constexpr int DefaultConnectTimeoutMs = 5000;
void SetConnectTimeout(int ms);
int ConnectTimeoutMs();

// Received bytes kept for the reader at most: many times the longest frame.
// A server that sends more without pause has lost its way; what has no room
// is dropped and counted in the wire trace, as a serial port overruns.
constexpr size_t NetworkReceiveLimit = 4096;

std::unique_ptr<SerialDevice> MakeNetworkDevice();

// A device that opens the network back end for a port URL and the
// platform's serial device for anything else.
std::unique_ptr<SerialDevice> MakePortDevice();
