// The device path of a COM port, and where a native build finds that port.
#pragma once

#include <cstddef>
#include <string>

// "\\.\COM3" for port 3 (decimal, no leading zeros); false when it does not fit.
bool FormatComPath(unsigned port, char* buffer, size_t size);

// Native builds have no COM ports: "\\.\COMn" stands for the path set here for
// port n, else for $DIM_SERIAL_PATH, else for /dev/ttyS(n-1). nullptr or ""
// removes the path set for the port.
void SetDevicePathForPort(unsigned port, const char* path);
std::string NativeDevicePath(const char* path);
