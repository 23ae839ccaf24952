/*
 * Checks how INI text becomes the globals g_appConfig and g_traceFile, and how the INI path is
 * derived from the program's own path. The first tests write text to a temporary file and hand its
 * path to LoadIniSettingsFrom. The path tests work on plain strings with the separator passed in,
 * so Windows paths are tested on either platform. The fixture tests at the end put a real file
 * beside the running test program. The globals outlive a test, so they are set beforehand to
 * something other than the expected result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/ini_settings.h"
#include "settings/temp_dir.h"

namespace fs = std::filesystem;

TEST(IniSettings, SecondsFlagFromFileText) {
  struct Case { const char* text; int flag; } cases[] = {
      {"[SYSINF]\nTIMESECDISP=TRUE\n", 1},
      {"[SYSINF]\r\nTIMESECDISP=TRUE\r\n", 1},
      {"[OTHER]\nA=1\n[SYSINF]\nTIMESECDISP=TRUE", 1},
      {"[sysinf]\ntimesecdisp=TRUE\n", 1},             // names in any case
      {"  [SYSINF]\n  TIMESECDISP  =  TRUE  \n", 1},   // blanks around names and value
      {"[SYSINF]\nTIMESECDISP=\"TRUE\"\n", 1},         // quotation marks dropped
      {"\xEF\xBB\xBF[SYSINF]\nTIMESECDISP=TRUE\n", 1},
      {"[SYSINF]\nTIMESECDISP=true\n", 0},             // the value is compared exactly
      {"[SYSINF]\nTIMESECDISP=True\n", 0},
      {"[SYSINF]\nTIMESECDISP=TRUE1\n", 0},
      {"[SYSINF]\nTIMESECDISP=FALSE\n", 0},
      {"[SYSINF]\nTIMESECDISP=\n", 0},
      {"[SYSINF]\nTIMESECDISP\n", 0},
      {"[SYSINF]\nOTHERKEY=TRUE\n", 0},
      {"[OTHER]\nTIMESECDISP=TRUE\n", 0},
      {"[SYSINF]\nA=1\n[OTHER]\nTIMESECDISP=TRUE\n", 0},
      {"TIMESECDISP=TRUE\n", 0},                       // before any section
      {"[SYSINF]\n;TIMESECDISP=TRUE\n", 0},
      {"", 0},
  };
  TempDir dir;
  const std::string ini = dir.File("KRV_PZ_Mnt.ini");
  for (const auto& c : cases) {
    WriteText(ini, c.text);
    // Starts from the opposite of the expected flag: a row expecting 0 begins at 1. A load that
    // merely left the flag alone would therefore fail in both kinds of row.
    g_appConfig.secondsDisplay = 1 - c.flag;
    LoadIniSettingsFrom(ini.c_str());
    EXPECT_EQ(g_appConfig.secondsDisplay, c.flag) << c.text;
  }
}

// Read exactly as TIMESECDISP is; each key only its own flag.
TEST(IniSettings, VerifyWriteFlagFromFileText) {
  // Rows that set just one of the two keys expect the other flag to be 0, so a key that leaked
  // into its neighbour's flag would show.
  struct Case { const char* text; int seconds; int verify; } cases[] = {
      {"[SYSINF]\nVERIFYWRITE=TRUE\n", 0, 1},
      {"[SYSINF]\nTIMESECDISP=TRUE\nVERIFYWRITE=TRUE\n", 1, 1},
      {"[SYSINF]\nTIMESECDISP=TRUE\n", 1, 0},
      {"[sysinf]\n verifywrite = \"TRUE\" \n", 0, 1},
      {"[SYSINF]\nVERIFYWRITE=true\n", 0, 0},
      {"[SYSINF]\nVERIFYWRITE=1\n", 0, 0},
      {"[OTHER]\nVERIFYWRITE=TRUE\n", 0, 0},
  };
  TempDir dir;
  const std::string ini = dir.File("KRV_PZ_Mnt.ini");
  for (const auto& c : cases) {
    WriteText(ini, c.text);
    g_appConfig.secondsDisplay = 1 - c.seconds;
    g_appConfig.verifyWrite = 1 - c.verify;
    LoadIniSettingsFrom(ini.c_str());
    EXPECT_EQ(g_appConfig.secondsDisplay, c.seconds) << c.text;
    EXPECT_EQ(g_appConfig.verifyWrite, c.verify) << c.text;
  }
  // Having no path must also clear a flag that an earlier load had switched on.
  g_appConfig.verifyWrite = 1;
  LoadIniSettingsFrom(nullptr);
  EXPECT_EQ(g_appConfig.verifyWrite, 0);
}

TEST(IniSettings, MissingFileOrNoPathGivesZero) {
  TempDir dir;
  g_appConfig.secondsDisplay = 1;
  // Nothing has written this file in the new directory, so the load has a path but finds no file;
  // the null path below must end the same way.
  LoadIniSettingsFrom(dir.File("KRV_PZ_Mnt.ini").c_str());
  EXPECT_EQ(g_appConfig.secondsDisplay, 0);
  g_appConfig.secondsDisplay = 1;
  LoadIniSettingsFrom(nullptr);
  EXPECT_EQ(g_appConfig.secondsDisplay, 0);
}

// Shift-JIS: a lead byte's partner may be 0x5C, the backslash.
bool Cp932LeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

TEST(IniSettings, TraceFileFromTheSameSection) {
  TempDir dir;
  // An absolute path has to come back unchanged. A relative one would be resolved against the INI
  // file's directory, which the next test covers.
  const std::string absolute = dir.File("wire.txt");  // absolute on either platform
  struct Case { std::string text; std::string trace; } cases[] = {
      {"[SYSINF]\nTIMESECDISP=TRUE\n", ""},  // no key: no trace
      {"[SYSINF]\nTRACEFILE=" + absolute + "\n", absolute},
      {"[SYSINF]\nTIMESECDISP=TRUE\nTRACEFILE = /tmp/wire.txt \n", "/tmp/wire.txt"},
      {"[OTHER]\nTRACEFILE=/tmp/wire.txt\n", ""},
      {"[SYSINF]\nTRACEFILE=\n", ""},
  };
  const std::string ini = dir.File("KRV_PZ_Mnt.ini");
  for (const auto& c : cases) {
    WriteText(ini, c.text);
    // A row without a usable TRACEFILE expects an empty string, so this text must be cleared and
    // not just left in place.
    g_traceFile = "left over";
    LoadIniSettingsFrom(ini.c_str());
    EXPECT_EQ(g_traceFile, c.trace) << c.text;
  }
  g_traceFile = "left over";
  LoadIniSettingsFrom(nullptr);
  EXPECT_EQ(g_traceFile, "");
}

TEST(IniSettings, RelativeTraceFileIsTakenBesideTheIniFile) {
  // The separator also selects what counts as absolute. With a backslash, a drive letter or a
  // leading slash of either kind leaves the path as it is; with '/', only a leading '/' does, so
  // "C:\wire.txt" is an ordinary relative name and is appended. A ".." is joined without being
  // collapsed. In the row with 0x95 0x5C, those two bytes are one character and the 0x5C after
  // them is the real separator.
  struct Case { const char* ini; char separator; const char* path; const char* resolved; } cases[] = {
      {"C:\\Tools\\KRV_PZ_Mnt.ini", '\\', "wire.txt", "C:\\Tools\\wire.txt"},
      {"C:\\Tools\\KRV_PZ_Mnt.ini", '\\', "logs\\wire.txt", "C:\\Tools\\logs\\wire.txt"},
      {"C:\\Tools\\KRV_PZ_Mnt.ini", '\\', "..\\wire.txt", "C:\\Tools\\..\\wire.txt"},
      {"C:\\Tools\\KRV_PZ_Mnt.ini", '\\', "C:\\Temp\\wire.txt", "C:\\Temp\\wire.txt"},
      {"C:\\Tools\\KRV_PZ_Mnt.ini", '\\', "d:/temp/wire.txt", "d:/temp/wire.txt"},
      {"C:\\Tools\\KRV_PZ_Mnt.ini", '\\', "\\Temp\\wire.txt", "\\Temp\\wire.txt"},
      {"C:\\Tools\\KRV_PZ_Mnt.ini", '\\', "\\\\pc\\share\\wire.txt", "\\\\pc\\share\\wire.txt"},
      {"C:\\Tools\\KRV_PZ_Mnt.ini", '\\', "/tmp/wire.txt", "/tmp/wire.txt"},
      {"C:\\\x95\\\\KRV_PZ_Mnt.ini", '\\', "wire.txt", "C:\\\x95\\\\wire.txt"},  // folder 表
      {"/opt/dim/KRV_PZ_Mnt.ini", '/', "wire.txt", "/opt/dim/wire.txt"},
      {"/opt/dim/KRV_PZ_Mnt.ini", '/', "/var/log/wire.txt", "/var/log/wire.txt"},
      {"/opt/dim/KRV_PZ_Mnt.ini", '/', "C:\\wire.txt", "/opt/dim/C:\\wire.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathBesideIni(c.ini, c.path, c.separator, Cp932LeadByte), c.resolved) << c.path;
  }
}

TEST(IniPath, BuiltBesideTheExecutable) {
  // Everything after the last separator is replaced, whatever the program is called. Dots in
  // directory names play no part: "C:\a.b\c\tool.exe" keeps "C:\a.b\c".
  struct Case { const char* exe; char separator; const char* ini; } cases[] = {
      {"C:\\Tools\\KRV_PZ_Mnt.exe", '\\', "C:\\Tools\\KRV_PZ_Mnt.ini"},
      {"C:\\a.b\\c\\tool.exe", '\\', "C:\\a.b\\c\\KRV_PZ_Mnt.ini"},
      {"C:\\tool.exe", '\\', "C:\\KRV_PZ_Mnt.ini"},
      {"/opt/dim/bin/app_tests", '/', "/opt/dim/bin/KRV_PZ_Mnt.ini"},
      {"/app_tests", '/', "/KRV_PZ_Mnt.ini"},
  };
  for (const auto& c : cases) {
    char buffer[IniPathSize];
    EXPECT_TRUE(IniPathBeside(c.exe, c.separator, buffer, IniPathSize)) << c.exe;
    EXPECT_STREQ(buffer, c.ini);
  }
  // A path with no separator has no directory to build on. The call must then empty the buffer as
  // well as return false, which the initial "x" makes visible.
  char buffer[IniPathSize] = "x";
  EXPECT_FALSE(IniPathBeside("tool.exe", '\\', buffer, IniPathSize));
  EXPECT_STREQ(buffer, "");
}

TEST(IniPath, SecondBytesOfDoubleByteCharactersAreNoBackslashes) {
  // The scan has to step over both bytes of a double-byte character. In the first row the last
  // 0x5C belongs to 0x95, so the directory ends after "Tools". The last row ends on a lead byte
  // with no partner, where skipping two bytes would run past the terminator.
  struct Case { const char* exe; const char* ini; } cases[] = {
      {"C:\\Tools\\\x95\\.exe", "C:\\Tools\\KRV_PZ_Mnt.ini"},                     // 表.exe
      {"C:\\Tools\\\x83\\\x8F\\.exe", "C:\\Tools\\KRV_PZ_Mnt.ini"},             // ソ十.exe
      {"C:\\\x95\\\\tool.exe", "C:\\\x95\\\\KRV_PZ_Mnt.ini"},                   // directory 表
      {"C:\\\x83\\\x8F\\\\\x94\\.exe", "C:\\\x83\\\x8F\\\\KRV_PZ_Mnt.ini"},
      {"C:\\Tools\\tool\x95", "C:\\Tools\\KRV_PZ_Mnt.ini"},                         // lead byte last
  };
  for (const auto& c : cases) {
    char buffer[IniPathSize];
    EXPECT_TRUE(IniPathBeside(c.exe, '\\', buffer, IniPathSize, Cp932LeadByte)) << c.exe;
    EXPECT_STREQ(buffer, c.ini);
  }
  char buffer[IniPathSize] = "x";
  // The only 0x5C here is a second byte, so no separator is found.
  EXPECT_FALSE(IniPathBeside("\x95\\.exe", '\\', buffer, IniPathSize, Cp932LeadByte));
  EXPECT_STREQ(buffer, "");
}

TEST(IniPath, DirectoryOver240CharactersMeansNoIni) {
  constexpr int Guard = 64;
  // The separator and file name take 15 characters, so a 240-character directory gives 240 + 15 =
  // 255 characters, 256 bytes with the terminator. From 241 on the call must refuse, not truncate.
  for (size_t length : {240u, 241u, 250u, 255u, 300u}) {
    const std::string directory = "C:" + std::string(length - 2, 'd');
    const std::string exe = directory + "\\KRV_PZ_Mnt.exe";
    // The bytes beyond IniPathSize are filled with 'G' and checked after each call, so a write
    // past the stated size is noticed even when the call returns false.
    std::vector<char> buffer(IniPathSize + Guard, 'G');
    const bool fits = IniPathBeside(exe.c_str(), '\\', buffer.data(), IniPathSize);
    EXPECT_EQ(fits, length <= 240) << length;
    if (fits) {
      EXPECT_EQ(std::string(buffer.data()), directory + "\\KRV_PZ_Mnt.ini");
      EXPECT_EQ(std::strlen(buffer.data()), 255u);
    } else {
      EXPECT_EQ(buffer[0], '\0');
    }
    for (int i = IniPathSize; i < IniPathSize + Guard; ++i) ASSERT_EQ(buffer[i], 'G') << length;
  }
}

// The real module path: the test program stands in for the tool.
class IniBesideExe : public ::testing::Test {
 protected:
  // An INI file that is already there belongs to someone else, so the test is skipped before it
  // could overwrite it. TearDown still runs after a skip, and wrote_ keeps it from deleting that
  // file.
  void SetUp() override {
    char buffer[IniPathSize];
    ASSERT_TRUE(IniFilePath(buffer, IniPathSize));
    ini_ = buffer;
    if (fs::exists(ini_)) GTEST_SKIP() << "an INI file already lies beside the test program: " << ini_;
  }
  void TearDown() override {
    std::error_code ignored;
    if (wrote_) fs::remove(ini_, ignored);
  }
  void WriteIni(const std::string& text) {
    // Set before the write, so that a file left half written is removed too.
    wrote_ = true;
    WriteText(ini_.string(), text);
  }
  fs::path ini_;
  bool wrote_ = false;
};

TEST_F(IniBesideExe, PathPointsBesideTheTestProgram) {
  const std::string text = ini_.string();
  // The constant's first character is left out of the name, and the character before the name in
  // the path is checked separately below.
  const std::string name = std::string(IniFileName + 1);
  ASSERT_GT(text.size(), name.size() + 1);
  EXPECT_EQ(text.substr(text.size() - name.size()), name);
  const char separator = text[text.size() - name.size() - 1];
  EXPECT_TRUE(separator == '\\' || separator == '/') << text;
  const fs::path dir = ini_.parent_path();
  // This relies on the test program being built under the name app_tests.
  EXPECT_TRUE(fs::exists(dir / "app_tests") || fs::exists(dir / "app_tests.exe")) << text;
}

TEST_F(IniBesideExe, FileBesideTheProgramIsRead) {
  WriteIni("[SYSINF]\r\nTIMESECDISP=TRUE\r\n");
  g_appConfig.secondsDisplay = 0;
  LoadIniSettings();
  EXPECT_EQ(g_appConfig.secondsDisplay, 1);
  // The second load must bring the flag back to 0, which shows that the file is read again each
  // time.
  WriteIni("[SYSINF]\r\nTIMESECDISP=true\r\n");
  LoadIniSettings();
  EXPECT_EQ(g_appConfig.secondsDisplay, 0);
}

TEST_F(IniBesideExe, FileInTheWorkingDirectoryIsNotRead) {
  TempDir dir;
  WriteText(dir.File("KRV_PZ_Mnt.ini"), "[SYSINF]\r\nTIMESECDISP=TRUE\r\n");
  const fs::path saved = fs::current_path();
  fs::current_path(dir.Path());
  g_appConfig.secondsDisplay = 1;
  LoadIniSettings();
  // The working directory belongs to the whole process, so it is restored before any check and
  // before the temporary directory goes away.
  fs::current_path(saved);
  EXPECT_EQ(g_appConfig.secondsDisplay, 0);
}

// Started from another folder (a shortcut's "start in", a command prompt
// elsewhere), the tool still writes a relative trace file beside itself.
TEST_F(IniBesideExe, RelativeTraceFileLiesBesideTheProgramNotInTheWorkingDirectory) {
  WriteIni("[SYSINF]\r\nTRACEFILE=wire.txt\r\n");
  TempDir elsewhere;
  const fs::path saved = fs::current_path();
  fs::current_path(elsewhere.Path());
  g_traceFile.clear();
  LoadIniSettings();
  fs::current_path(saved);
  EXPECT_EQ(fs::path(g_traceFile), ini_.parent_path() / "wire.txt");
  EXPECT_TRUE(fs::path(g_traceFile).is_absolute()) << g_traceFile;
  // Leaves no trace path behind for tests that run later in the same process.
  g_traceFile.clear();
}
