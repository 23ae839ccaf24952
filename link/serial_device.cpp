/*
 * Makes serial devices through one replaceable factory shared by the whole process; while none is
 * set, MakePortDevice supplies them.
 */
#include "link/serial_device.h"

#include "link/network_device.h"

namespace {

SerialDeviceFactory& Factory() {
  static SerialDeviceFactory factory;
  return factory;
}

}  // namespace

std::unique_ptr<SerialDevice> MakeSerialDevice() {
  if (Factory()) return Factory()();
  return MakePortDevice();
}

void SetSerialDeviceFactory(SerialDeviceFactory factory) { Factory() = std::move(factory); }
