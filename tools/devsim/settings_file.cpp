/*
 * Carries a device's whole contents between a SimulatedDevice and a file of exactly ImageSize
 * bytes, going through a local buffer each way. Both functions report failure as false with a
 * reason in error.
 */
#include "tools/devsim/settings_file.h"

#include <fstream>

namespace devsim {

bool LoadSettingsImage(const std::string& path, SimulatedDevice& device, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the settings file " + path;
    return false;
  }
  uint8_t image[ImageSize];
  in.read(reinterpret_cast<char*>(image), ImageSize);
  const auto got = in.gcount();
  // A short read is refused before LoadAsWritten, so the device never sees a partly filled image.
  if (got != static_cast<std::streamsize>(ImageSize)) {
    error = "the settings file " + path + " holds " + std::to_string(got) + " bytes, not " +
            std::to_string(ImageSize);
    return false;
  }
  device.LoadAsWritten(image);
  return true;
}

bool SaveSettingsImage(const std::string& path, const SimulatedDevice& device, std::string& error) {
  uint8_t image[ImageSize];
  device.SaveImage(image);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image), ImageSize);
  // Closing flushes the buffered bytes, so the test below also catches a failed flush.
  out.close();
  if (!out) {
    error = "cannot write the settings file " + path;
    return false;
  }
  return true;
}

}  // namespace devsim
