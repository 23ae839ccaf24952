#include "link/serial_device.h"

namespace {

SerialDeviceFactory& Factory() {
  static SerialDeviceFactory factory;
  return factory;
}

}  // namespace

std::unique_ptr<SerialDevice> MakeSerialDevice() {
  if (Factory()) return Factory()();
  return MakePlatformSerialDevice();
}

void SetSerialDeviceFactory(SerialDeviceFactory factory) { Factory() = std::move(factory); }
