/*
 * Checks loading and saving a settings image through a temporary file, judging a device by the
 * bytes SaveImage gives. Each test writes or saves the file at `path`, then compares the outcome
 * with a second device or with known bytes. TearDown removes the file whether or not the test
 * passed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/devsim/settings_file.h"

namespace {

using Bytes_ = std::vector<uint8_t>;

class SettingsImageFile : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(path); }
  void Write(const Bytes_& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  Bytes_ Saved(const devsim::SimulatedDevice& device) {
    Bytes_ image(devsim::ImageSize);
    device.SaveImage(image.data());
    return image;
  }
  std::string path = (std::filesystem::temp_directory_path() / ("devsim_sdt_" + std::to_string(
      reinterpret_cast<uintptr_t>(this)) + ".SDT")).string();
  devsim::SimulatedDevice device;
};

TEST_F(SettingsImageFile, LoadsTheFirst384BytesAsAWriteOfThemLeavesThem) {
  Bytes_ bytes(500);
  // The product is cut to a byte: i = 37 gives 259, stored as 3.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  Write(bytes);
  std::string error;
  ASSERT_TRUE(devsim::LoadSettingsImage(path, device, error)) << error;
  devsim::SimulatedDevice written;
  written.LoadAsWritten(bytes.data());
  EXPECT_EQ(Saved(device), Saved(written));
}

TEST_F(SettingsImageFile, AShortFileChangesNothing) {
  for (size_t size : {0, 40, 383}) {
    Write(Bytes_(size, 0x00));
    std::string error;
    EXPECT_FALSE(devsim::LoadSettingsImage(path, device, error)) << size;
    EXPECT_NE(error.find("holds " + std::to_string(size) + " bytes"), std::string::npos) << error;
    // A device with nothing loaded saves as all 0xFF, so any byte taken from the zero-filled file
    // would show.
    EXPECT_EQ(Saved(device), Bytes_(devsim::ImageSize, 0xFF));
  }
}

TEST_F(SettingsImageFile, SavesWhatALoadReadsBack) {
  Bytes_ bytes(devsim::ImageSize);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  devsim::SimulatedDevice source;
  // The bytes run from 0x00 to 0xFF and start over at 256. LoadImage puts them in, and the saved
  // file must hold them unchanged.
  source.LoadImage(bytes.data());
  std::string error;
  ASSERT_TRUE(devsim::SaveSettingsImage(path, source, error)) << error;
  std::ifstream f(path, std::ios::binary);
  EXPECT_EQ(Bytes_(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()), bytes);
  EXPECT_FALSE(devsim::SaveSettingsImage("/nonexistent-dir/x.SDT", source, error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}  // namespace
