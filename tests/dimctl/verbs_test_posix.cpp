// The dimctl program itself: verbs, messages, exit statuses and the files it
// leaves behind.
#include <fcntl.h>
#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "settings/accepted_records.h"
#include "settings/settings_file.h"
#include "settings/temp_dir.h"
#include "tests/dimctl/sample_images.h"
#include "tools/dimctl/platform/text_columns.h"

namespace {

// Runs the built dimctl program as a child process and checks what a caller sees: exit status,
// stdout, stderr and the bytes and names of the files left behind. The fixture lays out crafted
// settings files in a temporary folder, and its Dimctl method runs one command line there and
// hands back an Outcome, whose status stays -1 for a run that did not exit normally. Most tests
// are tables of command lines with expected status and text, walked by one loop that runs them in
// Japanese and often again with --lang en. The tests then read the folder again to prove that a
// refused command changed nothing.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// UTF-8 as Japanese Windows writes it to a file or pipe; false when a
// character has no place in CP932.
bool ToCp932(const std::string& utf8, std::string& cp932) {
  // iconv_open takes the target code first and the source second, and reports failure with the
  // all-ones value, not with null.
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // CP932 needs at most two bytes for a character and UTF-8 at least one, so twice the input is
  // always room enough, with a few bytes to spare. iconv therefore cannot stop early for lack of
  // space.
  cp932.assign(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size(), outLeft = cp932.size();
  char* out = cp932.data();
  // iconv moves both pointers on and counts both lengths down. What is left in outLeft afterwards
  // is the unused tail of the buffer, which the resize below cuts off.
  const size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
  iconv_close(cd);
  cp932.resize(cp932.size() - outLeft);
  // iconv returns all ones on a character it cannot convert and otherwise the number of characters
  // it converted irreversibly. Demanding 0 refuses a lookalike put in place of a character as well
  // as a plain failure, and inLeft == 0 demands that the input was used up.
  return done == 0 && inLeft == 0;
}

// Gives each test a fresh folder with the same five files and the means to run dimctl in it. gtest
// makes a new fixture object for each test, so a test may overwrite or add files without touching
// another.
class DimctlProgram : public ::testing::Test {
 protected:
  // a.sdt is the sound image, b.sdt differs from it in one ring level (20 for 50), bad.sdt has a
  // value out of range, and short.sdt and tiny.sdt are cut off. Tests rely on these exact
  // differences: the one line diff prints for a.sdt and b.sdt comes from here.
  void SetUp() override {
    SettingsImage image = dimctl::Sound();
    // Kept before the edits below, so that a test can start from the sound image and change one
    // field of its own.
    sound_ = image;
    Save("a.sdt", image);
    // Index 0 is schedule 1 and step 1 in the messages, which count from one.
    image.schedules[0].steps[0].ringLevel = 20;
    Save("b.sdt", image);
    // Back to the sound image first, so that bad.sdt has the wrong month as its one fault and not
    // b.sdt's ring level too.
    image = sound_;
    // The bytes are binary-coded decimal, start month and day and then end month and day: 0x13
    // reads as month 13, which show reports as 13月1日 or 13-01.
    image.schedules[1].period = {0x13, 0x01, 0x03, 0x31};  // a month no list holds
    Save("bad.sdt", image);
    const std::vector<uint8_t> bytes = ReadBytes(dir_.File("a.sdt"));
    // Records are 64 bytes, so 100 bytes hold one whole record and 36 bytes of the next. The
    // message for a short schedule record names that 36 as the size read.
    WriteBytes(dir_.File("short.sdt"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100));
    // 40 bytes end inside the first record, so the failure is reported for the system record, with
    // 40 as the size read, and not for a schedule.
    WriteBytes(dir_.File("tiny.sdt"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40));
  }

  // Writes the image's bytes straight from memory, with no check on them. That lets a test store
  // values that dimctl itself would refuse to write. The file is as long as the struct, so the
  // struct's layout is the file's layout.
  void Save(const std::string& name, const SettingsImage& image) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&image);
    WriteBytes(dir_.File(name), std::vector<uint8_t>(p, p + sizeof image));
  }

  // Runs dimctl in the test's folder, with stdin from the file input there if given.
  Outcome Dimctl(const std::vector<std::string>& args, const std::string& input = "") {
    // Output goes to files and not to pipes, so the parent can wait for the child first and read
    // afterwards: a long help text cannot fill a pipe and leave both sides waiting.
    const std::string out = dir_.File(".out"), err = dir_.File(".err");
    const pid_t pid = fork();
    if (pid == 0) {
      // The child works in the test's folder, so the arguments can be bare names such as a.sdt and
      // the messages can be compared with those same names. A child that cannot start leaves with
      // 127, a status no test expects.
      if (chdir(dir_.Path().c_str()) != 0) _exit(127);
      // O_TRUNC starts from an empty file, so nothing of an earlier run can show up in this one's
      // text.
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(e, 2);
      // An empty input name leaves the child with the test's own stdin. The name is opened after
      // the chdir, so it is looked up in the test's folder.
      if (!input.empty()) {
        const int i = open(input.c_str(), O_RDONLY);
        if (i < 0) _exit(127);
        dup2(i, 0);
      }
      std::vector<char*> argv;
      static std::string program = DIM_BINARY_DIR "/tools/dimctl";
      argv.push_back(program.data());
      // execv takes char* for historical reasons and does not write through the pointers. args
      // lives on in the child's copy of the memory until the program is replaced.
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      // execv finds the end of the arguments by this null pointer.
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      // Reached when execv fails. _exit and not exit, so that the child does not flush the test
      // program's copied stdio buffers or run its exit handlers a second time.
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome run;
    // A child ended by a signal has no exit status. It becomes -1, which matches none of the
    // expected statuses, so a crash fails the test and is not mistaken for a refusal.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read as bytes and then put into strings unchanged, so NUL bytes and line ends survive. The
    // tests that send a whole settings file to stdout compare it byte for byte.
    const std::vector<uint8_t> o = ReadBytes(out), e = ReadBytes(err);
    run.out.assign(o.begin(), o.end());
    run.err.assign(e.begin(), e.end());
    // Both capture files go before the method returns. Names() would list them otherwise, and the
    // comparisons of the folder before and after a run would be off.
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
  }

  // A file's bytes as a string, for comparing with Outcome::out, which is also a string and may
  // hold binary data.
  std::string Text(const std::string& name) const {
    const std::vector<uint8_t> bytes = ReadBytes(dir_.File(name));
    return std::string(bytes.begin(), bytes.end());
  }

  // The names in the folder: a failed write leaves no scratch file.
  std::vector<std::string> Names() const {
    // Sorted, because a directory iterator gives its entries in no set order and the tests compare
    // two of these lists with ==. Folders and links are listed like files, and names starting with
    // a dot too.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The folder that the fixture's files and the child's working directory share. It belongs to the
  // fixture, so it exists for as long as the test runs.
  TempDir dir_;
  // The image a.sdt was written from. Tests copy it and edit the copy, so the difference from
  // a.sdt is the edit they made and nothing else.
  SettingsImage sound_;
};

// One table across the verbs: each row is a command line with its exit status and a telling part
// of its output. Status 1 here is diff finding a difference, and 2 is bad usage or a file that
// cannot be used.
TEST_F(DimctlProgram, VerbsOnCraftedFiles) {
  // Made by the program itself, so the rows about a JSON file given as settings work on a real
  // export.
  WriteText(dir_.File("a.json"), Dimctl({"export", "a.sdt"}).out);
  // Eight bytes in all, far less than one 64-byte record. The diff row expects it to be named as
  // JSON, so that check has to win over the complaint about a short file, and has to look past the
  // byte order mark and the blanks.
  WriteText(dir_.File("bom.json"), "\xEF\xBB\xBF \r\n{}");  // short, after a BOM and blanks
  SettingsImage late = sound_;
  // Binary-coded decimal again: 0x25 with minute 0x00 is shown as 25:00, although the fault is in
  // the hour alone. The messages print the whole time and name the hour as the field.
  late.schedules[0].steps[0].hour = 0x25;  // 25:00
  late.schedules[0].steps[0].minute = 0x00;
  Save("late.sdt", late);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // a part of stdout ("" for none expected)
    const char* err;  // a part of stderr
  } cases[] = {
      {{"show", "a.sdt"}, 0, "スケジュール１\n  スケジュール有効: 有効\n  適用期間: 3月1日～3月31日\n", ""},
      {{"show", "a.sdt"}, 0, "  ＯＦＦ時 調光値: 設定無\n", ""},
      {{"show", "a.sdt", "--lang", "en"}, 0, "  step 2: on  time 18:00  ring level linked", ""},
      {{"show", "a.sdt", "--model", "0"}, 0, "グローブ部調光値 －－  グローブ部光色 －－", ""},
      {{"show", "a.sdt", "--model", "2", "--colours", "青色,電球色"}, 0, "グローブ部光色 電球色\n", ""},
      {{"show", "a.sdt", "--model", "2", "--colours", "blue,green", "--lang", "en"}, 0, "globe colour green\n", ""},
      {{"show", "missing.sdt"}, 2, "", "dimctl: missing.sdt: 設定ファイルの読み込みに失敗しました（No such file or directory）\n"},
      {{"show", "short.sdt"}, 2, "", "スケジュールファイルの読み込みに失敗しました。\n\n　データサイズ=64byte\n　読込みサイズ=36byte"},
      {{"show", "bad.sdt"}, 2, "", "設定ファイルの内容に誤りがあります。\n\n　レコード=スケジュール２\n"},
      // A value out of range in its field's words, not as the byte it is.
      {{"show", "bad.sdt"}, 2, "", "　項目=適用期間 開始月\n　値=13月1日\n"},
      {{"show", "bad.sdt", "--lang", "en"}, 2, "", "  record: schedule 2\n  field: period start month\n  value: 13-01\n"},
      {{"show", "late.sdt"}, 2, "", "　項目=ステップ１ 設定時刻（時）\n　値=25:00\n"},
      {{"verify", "/dev/null", "late.sdt"}, 2, "", "/dev/null: late.sdt: 設定ファイルの内容に誤りがあります。 レコード=スケジュール１ 項目=ステップ１ 設定時刻（時） 値=25:00\n"},
      // The JSON form is named so, with the verb that makes a settings file of it.
      {{"show", "a.json"}, 2, "", "dimctl: a.json: JSON のファイルです。設定ファイルにするには dimctl import a.json -o FILE.SDT を使ってください\n"},
      {{"show", "a.json", "--lang", "en"}, 2, "", "dimctl: a.json: a JSON file, not a settings file; dimctl import a.json -o FILE.SDT makes one of it\n"},
      {{"diff", "a.sdt", "bom.json"}, 2, "", "dimctl: bom.json: JSON のファイルです。"},
      {{"report", "a.json", "-o", "a.html"}, 2, "", "dimctl report: a.json: JSON のファイルです。"},
      {{"show"}, 2, "", "使い方: dimctl show"},
      {{"show", "a.sdt", "b.sdt"}, 2, "", "設定ファイルを1つ指定してください"},
      {{"show", "a.sdt", "--model", "3"}, 2, "", "--model には 0、1、2 のどれかを指定してください"},
      {{"show", "a.sdt", "--colours", "red", "--lang", "en"}, 2, "", "--colours takes"},
      {{"show", "a.sdt", "--model", "2", "--colours", "青色,blue"}, 2, "", "「光色１」「光色２」を同じ色に設定できません"},
      {{"show", "a.sdt", "--model", "2", "--colours", "その他,other"}, 0, "グローブ部光色 光色２\n", ""},
      {{"show", "a.sdt", "--lang"}, 2, "", "オプション --lang には値が必要です"},
      {{"show", "a.sdt", "--colour", "blue"}, 2, "", "不明なオプション --colour"},
      {{"show", "--help"}, 0, "使い方: dimctl show FILE.SDT", ""},
      {{"show", "--help", "--lang", "en"}, 0, "usage: dimctl show FILE.SDT", ""},
      {{"diff", "a.sdt", "a.sdt"}, 0, "", ""},
      {{"diff", "a.sdt", "b.sdt"}, 1, "スケジュール１ ステップ１ リング部調光値: 50% -> 20%\n", ""},
      {{"diff", "a.sdt", "b.sdt", "--lang", "en"}, 1, "schedule 1 step 1 ring level: 50% -> 20%\n", ""},
      {{"diff", "a.sdt", "bad.sdt"}, 2, "", "dimctl: bad.sdt: 設定ファイルの内容に誤りがあります。"},
      {{"diff", "a.sdt"}, 2, "", "設定ファイルを2つ指定してください"},
      {{"export", "a.sdt"}, 0, "\"format\": \"dimctl-settings/1\"", ""},
      {{"export", "tiny.sdt"}, 2, "", "dimctl: tiny.sdt: システムファイルの読み込みに失敗しました。\n\n　データサイズ=64byte\n　読込みサイズ=40byte\n"},
      {{"import", "a.json"}, 2, "", "（-o FILE.SDT）"},
      {{"import", "missing.json", "-o", "x.sdt"}, 2, "", "dimctl: missing.json: ファイルの読み込みに失敗しました（No such file or directory）\n"},
      {{"--version"}, 0, "dimctl ", ""},
      {{"--help"}, 0, "  import      JSON から設定ファイルを作る", ""},
      {{"--help", "--lang", "en"}, 0, "  import      a settings file from JSON", ""},
      {{"--lang", "en", "-h"}, 0, "usage: dimctl VERB", ""},
      {{"--lang", "en", "show"}, 2, "", "dimctl show: one settings file expected\nusage: dimctl show FILE.SDT"},
      {{"frobnicate"}, 2, "", "dimctl: 'frobnicate' は dimctl の動詞ではありません（動詞の一覧は dimctl --help）\n"},
      {{"frobnicate", "--lang", "en"}, 2, "", "dimctl: unknown verb 'frobnicate' (dimctl --help lists them)\n"},
      {{}, 2, "", "使い方: dimctl VERB"},
      {{"--lang", "en"}, 2, "", "usage: dimctl VERB"},
  };
  // A found part and an empty stream are checked apart: searching for "" always succeeds, so a row
  // with "" would accept any output without the two stricter checks at the end.
  for (const Case& c : cases) {
    const Outcome run = Dimctl(c.args);
    std::string line;
    // The command line joined up again, so that a failure in this long table says which row it
    // was.
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(run.status, c.status) << line << "\n" << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << line << "\n" << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << line << "\n" << run.err;
    // An empty string in the table means silence on that stream. A refused command must not leave
    // half an answer on stdout.
    if (!*c.out) {
      EXPECT_EQ(run.out, "") << line;
    }
    // The same for stderr: a run that succeeds, or a diff that finds differences, prints no
    // warnings.
    if (!*c.err) {
      EXPECT_EQ(run.err, "") << line;
    }
  }
}

// A word that is no verb, or no site verb, is named with the verb it was
// likely meant to be, in either language.
TEST_F(DimctlProgram, AMistypedVerbIsAnsweredWithTheNearestOne) {
  // The words cover a swapped pair (raed), a missing letter with a capital (Verfy), site verbs,
  // and words near no verb (xyzzy, frob), which must get the plain message with no guess in it.
  const struct {
    std::vector<std::string> args;
    const char* ja;
    const char* en;
  } cases[] = {
      {{"raed", "a.sdt"}, "dimctl: 'raed' は dimctl の動詞ではありません。read のことですか？（動詞の一覧は dimctl --help）\n",
       "dimctl: unknown verb 'raed'; did you mean read? (dimctl --help lists them)\n"},
      {{"Verfy"}, "dimctl: 'Verfy' は dimctl の動詞ではありません。verify のことですか？",
       "dimctl: unknown verb 'Verfy'; did you mean verify?"},
      {{"xyzzy"}, "dimctl: 'xyzzy' は dimctl の動詞ではありません（動詞の一覧は dimctl --help）\n",
       "dimctl: unknown verb 'xyzzy' (dimctl --help lists them)\n"},
      {{"site", "aply", "park.csv"},
       "dimctl site: 'aply' は site の動詞ではありません。apply のことですか？（check status backup plan apply report restore log）\n"
       "使い方: dimctl site check SITE.csv\n",
       "dimctl site: unknown site verb 'aply'; did you mean apply?\nusage: dimctl site check SITE.csv\n"},
      {{"site", "stauts"}, "dimctl site: 'stauts' は site の動詞ではありません。status のことですか？",
       "dimctl site: unknown site verb 'stauts'; did you mean status?\n"},
      {{"site", "frob"}, "dimctl site: 'frob' は site の動詞ではありません（check status backup plan apply report restore log）\n",
       "dimctl site: unknown site verb 'frob'\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> english = c.args;
    // Here the language comes last on the line, after the unknown verb, so the program has to find
    // it before it can word the complaint about that verb.
    english.insert(english.end(), {"--lang", "en"});
    // Two runs for each row, the Japanese one on the line as given and the English one on the
    // extended line, each paired with its own text.
    for (const auto& [args, text] : {std::pair{c.args, c.ja}, std::pair{english, c.en}}) {
      const Outcome run = Dimctl(args);
      EXPECT_EQ(run.status, 2) << args[0];
      // rfind with position 0 can match at the start only, so this asks whether stderr begins with
      // the text. Nothing may come before the message, while the usage lines after it are free to
      // follow.
      EXPECT_EQ(run.err.rfind(text, 0), 0u) << run.err;
      EXPECT_EQ(run.out, "");
    }
  }
}

// Each file verb's usage errors and file errors: Japanese by default, English
// with --lang en anywhere on the line (also before the fault), the usage line
// as the help prints it.
TEST_F(DimctlProgram, FileVerbMessagesFollowLang) {
  // The import rows need a JSON file that exists, so that the missing -o is the one thing wrong
  // with the line.
  WriteText(dir_.File("a.json"), Dimctl({"export", "a.sdt"}).out);
  // Two MiB of blanks, 2,097,152 bytes. The row expects the complaint about size and not a JSON
  // parse error, so the size has to be judged before the text is parsed.
  WriteText(dir_.File("big.json"), std::string(2 * 1024 * 1024, ' '));
  struct Case {
    std::vector<std::string> args;  // run as they are, then with --lang en in front
    const char* ja;
    const char* en;
  } cases[] = {
      {{"show", "a.sdt", "--x"}, "dimctl show: 不明なオプション --x\n使い方: dimctl show FILE.SDT",
       "dimctl show: unknown option --x\nusage: dimctl show FILE.SDT"},
      {{"show"}, "dimctl show: 設定ファイルを1つ指定してください\n", "dimctl show: one settings file expected\n"},
      {{"show", "missing.sdt"}, "dimctl: missing.sdt: 設定ファイルの読み込みに失敗しました（No such file or directory）\n",
       "dimctl: missing.sdt: 設定ファイルの読み込みに失敗しました (No such file or directory)\n"},
      {{"diff", "a.sdt"}, "dimctl diff: 設定ファイルを2つ指定してください\n使い方: dimctl diff A.SDT",
       "dimctl diff: two settings files expected\nusage: dimctl diff A.SDT"},
      {{"diff", "-", "-"}, "dimctl diff: 標準入力（-）にできるのは2つのファイルのうち1つだけです\n",
       "dimctl diff: only one of the two files can be - (standard input)\n"},
      {{"export"}, "dimctl export: 設定ファイルを1つ指定してください\n使い方: dimctl export FILE.SDT",
       "dimctl export: one settings file expected\nusage: dimctl export FILE.SDT"},
      {{"export", "a.sdt", "-o", "folder"}, "dimctl: folder: ファイルの書き込みに失敗しました\n",
       "dimctl: folder: the file could not be written\n"},
      {{"export", "a.sdt", "-o", "a.sdt"}, "dimctl: a.sdt: 入力ファイルと同じファイルには書き込めません\n",
       "dimctl: a.sdt: cannot write over the input file\n"},
      {{"import", "a.json"}, "dimctl import: 書き込む設定ファイルが指定されていません（-o FILE.SDT）\n使い方: dimctl import",
       "dimctl import: the settings file to write is missing (-o FILE.SDT)\nusage: dimctl import"},
      {{"import", "-o", "x.sdt"}, "dimctl import: JSON ファイルを1つ指定してください\n",
       "dimctl import: one JSON file expected\n"},
      {{"import", "big.json", "-o", "x.sdt"}, "dimctl: big.json: 設定のテキストとしては大きすぎます\n",
       "dimctl: big.json: too large for a settings text\n"},
      {{"import", "missing.json", "-o", "x.sdt"}, "dimctl: missing.json: ファイルの読み込みに失敗しました（No such",
       "dimctl: missing.json: the file could not be read (No such"},
      {{"report", "a.sdt"}, "dimctl report: 出力ファイルが指定されていません（-o REPORT.html）\n使い方: dimctl report",
       "dimctl report: no output file given (-o REPORT.html)\nusage: dimctl report"},
      {{"report", "a.sdt", "--from-port", "COM9", "-o", "r.html"},
       "dimctl report: 設定ファイルか --from-port のどちらか一方を指定してください\n",
       "dimctl report: a settings file or --from-port, not both\n"},
      {{"report", "a.sdt", "-o", "a.sdt"}, "dimctl report: a.sdt: 設定ファイルそのものです。レポートには別のファイルを指定してください\n",
       "dimctl report: a.sdt: is the settings file itself; the report needs a file of its own\n"},
      {{"report", "a.sdt", "-o", "folder"}, "dimctl report: folder: レポートを書き込めません\n",
       "dimctl report: folder: cannot write the report\n"},
  };
  // A folder cannot be replaced by a file, so naming it after -o gives a write failure that does
  // not hang on permissions and also happens when the tests run as root.
  std::filesystem::create_directory(dir_.File("folder"));
  const std::vector<uint8_t> before = ReadBytes(dir_.File("a.sdt"));
  for (const Case& c : cases) {
    // The language goes right after the verb, ahead of the faulty part: show a.sdt --x becomes
    // show --lang en a.sdt --x. The message has to be English although the fault comes later on
    // the line.
    std::vector<std::string> english = {c.args[0], "--lang", "en"};
    english.insert(english.end(), c.args.begin() + 1, c.args.end());
    for (const auto& [args, text] : {std::pair{c.args, c.ja}, std::pair{english, c.en}}) {
      std::string line;
      for (const std::string& a : args) line += a + " ";
      const Outcome run = Dimctl(args);
      EXPECT_EQ(run.status, 2) << line;
      // A part and not the whole, since the usage text and the system's own reason follow in some
      // rows.
      EXPECT_NE(run.err.find(text), std::string::npos) << line << "\n" << run.err;
      EXPECT_EQ(run.out, "") << line;
    }
  }
  // Checked once after the whole table: the rows that name a.sdt as their own output must have
  // left it alone, and none of the failing imports may have made x.sdt.
  EXPECT_EQ(ReadBytes(dir_.File("a.sdt")), before);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("x.sdt")));
}

// The round trip is judged on bytes and not on shown values, so a field that no screen shows still
// has to survive the JSON form.
TEST_F(DimctlProgram, ExportThenImportGivesTheSameBytes) {
  ASSERT_EQ(Dimctl({"export", "a.sdt", "-o", "a.json"}).status, 0);
  // Export to stdout and export to a file must give the same text, with nothing added for the
  // reader on stdout.
  EXPECT_EQ(Dimctl({"export", "a.sdt"}).out, Text("a.json"));
  const Outcome run = Dimctl({"import", "a.json", "-o", "back.sdt"});
  ASSERT_EQ(run.status, 0) << run.err;
  // With -o naming a file, success is silent on stdout, which is kept for the data when -o is a
  // dash.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadBytes(dir_.File("back.sdt")), ReadBytes(dir_.File("a.sdt")));
  // Over a file that is there, too.
  ASSERT_EQ(Dimctl({"import", "a.json", "-o", "b.sdt"}).status, 0);
  // b.sdt began with ring level 20, so equality with a.sdt proves that the old content was really
  // replaced.
  EXPECT_EQ(ReadBytes(dir_.File("b.sdt")), ReadBytes(dir_.File("a.sdt")));
}

// What the device gives back and what a short load leaves: every file verb
// takes it, and export then import (without the rules, as for a device's
// settings) gives the same bytes.
TEST_F(DimctlProgram, FileVerbsTakeEveryAcceptedRecord) {
  // The list is shared test data of images with a name and the bytes held. Each is written over
  // the same file names, so the steps of one turn have to be finished before the next turn starts.
  for (const AcceptedCase& c : AcceptedCases()) {
    SCOPED_TRACE(c.name);
    Save("accepted.sdt", c.held);
    const Outcome show = Dimctl({"show", "accepted.sdt", "--model", "2"});
    EXPECT_EQ(show.status, 0) << show.err;
    // Schedule 5 is the last record, so its heading shows that the listing ran to the end and did
    // not stop at an unusual value earlier on.
    EXPECT_NE(show.out.find("スケジュール５"), std::string::npos);
    const Outcome exported = Dimctl({"export", "accepted.sdt", "-o", "accepted.json"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // Without --no-rules the import would also apply the rules on how settings fit together, which
    // an image from a device need not meet. Form and ranges are still checked.
    const Outcome imported = Dimctl({"import", "accepted.json", "-o", "back.sdt", "--no-rules"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(ReadBytes(dir_.File("back.sdt")), ReadBytes(dir_.File("accepted.sdt")));
    const Outcome report = Dimctl({"report", "accepted.sdt", "-o", "accepted.html"});
    EXPECT_EQ(report.status, 0) << report.err;
  }
}

// Every failed import names the file, the JSON path and the reason, ends with
// its status and leaves the target as it was, with no scratch file beside it.
TEST_F(DimctlProgram, FailedImportsWriteNothing) {
  // One valid export serves as the base, so each edited text below has a single fault and the
  // message can be traced to it.
  const std::string good = Dimctl({"export", "a.sdt"}).out;
  // Replaces the first place where from stands, which is why "ring": 50 hits
  // schedules[0].steps[0]. If the export's wording changes and from is gone, the expectation names
  // the missing text and replace then throws for the position npos.
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // replace returns a reference to the local text, but a lambda without a stated return type
    // returns by value, so the caller gets a copy and no dangling reference.
    return text.replace(at, from.size(), to);
  };
  // The status tells the two kinds of failure apart: 2 for text that cannot be read as settings
  // (syntax, type, range, a bad option), 1 for settings that are well formed but break a rule.
  struct Case {
    const char* name;
    std::string json;
    std::vector<std::string> extra;
    int status;
    const char* err;
  } cases[] = {
      {"invalid JSON", "{\"format\": \"dimctl-settings/1\",", {}, 2,
       "dimctl: in.json: JSON として読めません（parse error at line 1"},
      {"invalid JSON in English", "{\"format\": \"dimctl-settings/1\",", {"--lang", "en"}, 2,
       "dimctl: in.json: parse error at line 1"},
      {"not an object", "42", {}, 2, "dimctl: in.json: JSON のオブジェクト { } を指定してください\n"},
      {"not an object in English", "42", {"--lang", "en"}, 2, "dimctl: in.json: expected an object\n"},
      {"wrong type", edit("\"ring\": 50", "\"ring\": true"), {}, 2,
       "dimctl: in.json: schedules[0].steps[0].ring: 0～100 の百分率、\"off\"、\"linked\" または null を指定してください\n"},
      {"wrong type in English", edit("\"ring\": 50", "\"ring\": true"), {"--lang", "en"}, 2,
       "dimctl: in.json: schedules[0].steps[0].ring: expected a percent 0-100, \"off\", \"linked\" or null\n"},
      // The value as the field says it, not the byte the hour became.
      {"out of domain", edit("\"08:05\"", "\"25:05\""), {}, 2,
       "dimctl: in.json: schedules[0].steps[0].time: 設定ファイルの内容に誤りがあります。\n\n　レコード=スケジュール１\n　項目=ステップ１ "
       "設定時刻（時）\n　値=25:05\n"},
      {"out of domain in English", edit("\"08:05\"", "\"25:05\""), {"--lang", "en"}, 2,
       "dimctl: in.json: schedules[0].steps[0].time: the settings file holds a value out of range.\n\n  record: schedule 1\n"
       "  field: step 1 time (hour)\n  value: 25:05\n"},
      {"rule", edit("\"changeThreshold\": 10", "\"changeThreshold\": null"), {}, 1,
       "dimctl: in.json: externalInputs.changeThreshold: 外部入力: 調光入力変化量の閾値が未設定です。\n"},
      {"rule with its line break", edit("\"18:00\", \"ring\"", "\"08:00\", \"ring\""), {}, 1,
       "dimctl: in.json: schedules[0].steps[1].time: スケジュール１: "
       "スケジュール・ステップの時刻設定に不整合があります。\r\n各ステップの時刻は、昇順で並ぶように設定してください。\n"},
      {"form checked also without rules", edit("\"colour\": 2", "\"colour\": 0"), {"--no-rules"}, 2,
       "schedules[0].steps[0].colour: 光色の番号 1 か 2、または null を指定してください"},
      {"domain checked also without rules", edit("\"08:05\"", "\"25:05\""), {"--no-rules"}, 2,
       "schedules[0].steps[0].time: 設定ファイルの内容に誤りがあります。"},
      {"bad option", good, {"--rules"}, 2, "不明なオプション --rules"},
      {"a key given twice", edit("\"ring\": 50", "\"ring\": 50, \"ring\": 20"), {}, 2,
       "dimctl: in.json: schedules[0].steps[0].ring: 同じキーが2回あります\n"},
      // Once a crash: the library copied the deep value as the object around it grew.
      {"nested 20,000 deep",
       edit("\"contactOnLevel\": 80", "\"contactOnLevel\": " + std::string(20000, '[') + std::string(20000, ']')), {}, 2,
       "dimctl: in.json: externalInputs.contactOnLevel[0][0][0]"},
  };
  // The bytes of the existing target, taken before the first import. They are compared after each
  // run, so the first row that damages the file is the one reported.
  const std::vector<uint8_t> before = ReadBytes(dir_.File("b.sdt"));
  for (const Case& c : cases) {
    WriteText(dir_.File("in.json"), c.json);
    // Taken after in.json is written, since the first turn creates that file and the list would
    // otherwise differ for a harmless reason.
    const std::vector<std::string> names = Names();
    // Two targets for each fault: new.sdt must not come into being, and b.sdt, which is there
    // already, must be neither emptied nor replaced.
    for (const char* target : {"new.sdt", "b.sdt"}) {
      std::vector<std::string> args = {"import", "in.json", "-o", target};
      args.insert(args.end(), c.extra.begin(), c.extra.end());
      const Outcome run = Dimctl(args);
      EXPECT_EQ(run.status, c.status) << c.name;
      EXPECT_NE(run.err.find(c.err), std::string::npos) << c.name << "\n" << run.err;
      EXPECT_EQ(run.out, "") << c.name;
      // Catches a new target as well as a scratch file left behind: the folder must list exactly
      // the names it had before the run.
      EXPECT_EQ(Names(), names) << c.name;
      EXPECT_EQ(ReadBytes(dir_.File("b.sdt")), before) << c.name;
    }
  }
  // The rule case goes through with --no-rules, as a device's settings may.
  WriteText(dir_.File("in.json"), edit("\"changeThreshold\": 10", "\"changeThreshold\": null"));
  // The same text that ended with status 1 in the table. This shows that --no-rules lifts the rule
  // and that the earlier refusal had no other cause.
  EXPECT_EQ(Dimctl({"import", "in.json", "-o", "new.sdt", "--no-rules"}).status, 0);
  // Six records of 64 bytes, the external inputs and five schedules: 6 x 64 = 384. The import
  // wrote a whole file.
  EXPECT_EQ(ReadBytes(dir_.File("new.sdt")).size(), 384u);
}

// The counterpart for export: the source is checked in full before the target is touched, so a bad
// source leaves an old output with its old text.
TEST_F(DimctlProgram, FailedExportWritesNothing) {
  WriteText(dir_.File("old.json"), "old");
  const std::vector<std::string> names = Names();
  // Three ways to fail: cut off in the middle of a record, whole but with a value out of range,
  // and not there at all.
  for (const char* source : {"short.sdt", "bad.sdt", "missing.sdt"}) {
    // Once over a file that exists and once to a new name. The list of names would show a
    // new.json, and the last line of the test shows whether old.json kept its text.
    EXPECT_EQ(Dimctl({"export", source, "-o", "old.json"}).status, 2) << source;
    EXPECT_EQ(Dimctl({"export", source, "-o", "new.json"}).status, 2) << source;
    EXPECT_EQ(Names(), names) << source;
  }
  // Now the source is good and the write itself fails. The folder is made after names was taken,
  // so that list is not compared again.
  std::filesystem::create_directory(dir_.File("folder"));
  const Outcome run = Dimctl({"export", "a.sdt", "-o", "folder"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("dimctl: folder: ファイルの書き込みに失敗しました"), std::string::npos) << run.err;
  EXPECT_EQ(Text("old.json"), "old");
}

// An output file is put in the place of the old one, so -o naming the input
// (in whatever spelling, or a link to it) would replace the input by the
// output: refused before anything is written.
TEST_F(DimctlProgram, AnOutputThatIsTheInputIsRefused) {
  // import needs a JSON input of its own to be tested against, and this one is a true export.
  ASSERT_EQ(Dimctl({"export", "a.sdt", "-o", "a.json"}).status, 0);
  std::filesystem::create_directory(dir_.File("sub"));
  for (const std::string name : {"a.sdt", "a.json"}) {
    // A second file of the same name in a subfolder, so that a path such as sub/../sub/a.sdt can
    // be tried as another spelling of sub/a.sdt.
    std::filesystem::copy_file(dir_.File(name), dir_.File("sub/" + name));
    // The link's target is the bare name, which is resolved from the folder the link is in, so
    // link-a.sdt leads to a.sdt beside it.
    std::filesystem::create_symlink(name, dir_.File("link-" + name));
    // A hard link is a second name for the same file. No comparison of paths, even with links
    // followed, can tell that. It takes the file's identity.
    std::filesystem::create_hard_link(dir_.File(name), dir_.File("hard-" + name));
  }
  struct Verb {
    const char* verb;
    const char* input;
    const char* message;
  } verbs[] = {
      {"export", "a.sdt", "入力ファイルと同じファイルには書き込めません\n"},
      {"import", "a.json", "入力ファイルと同じファイルには書き込めません\n"},
      {"report", "a.sdt", "設定ファイルそのものです"},
  };
  // Per verb, the input's bytes and the folder's names are taken first and compared after each
  // spelling, so a failure points at one command line.
  for (const Verb& v : verbs) {
    const std::string name = v.input;
    const std::vector<uint8_t> before = ReadBytes(dir_.File(name));
    const std::vector<std::string> names = Names();
    // Input and output as typed: the same text, an extra ./ at the front or in the middle, a
    // detour through .., a symbolic link on either side, and a hard link. Each pair ends at one
    // and the same file.
    const std::pair<std::string, std::string> spellings[] = {
        {name, name}, {name, "./" + name}, {"sub/" + name, "sub/./" + name}, {"sub/" + name, "sub/../sub/" + name},
        {name, "link-" + name}, {"link-" + name, name}, {name, "hard-" + name},
    };
    for (const auto& [input, output] : spellings) {
      const Outcome run = Dimctl({v.verb, input, "-o", output});
      const std::string line = std::string(v.verb) + " " + input + " -o " + output;
      EXPECT_EQ(run.status, 2) << line;
      // The message names the output as the user typed it and not the resolved path, so the test
      // builds the expected text from output.
      EXPECT_NE(run.err.find(output + ": " + v.message), std::string::npos) << line << "\n" << run.err;
      EXPECT_EQ(ReadBytes(dir_.File(name)), before) << line;
      EXPECT_EQ(ReadBytes(dir_.File("sub/" + name)), before) << line;
      // An output put in place by a rename would turn the link into a regular file while the file
      // it led to stayed unchanged. The bytes alone would not show that.
      EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("link-" + name))) << line;
      EXPECT_EQ(Names(), names) << line;
    }
    // A copy is a file of its own.
    std::filesystem::copy_file(dir_.File(name), dir_.File("copy"), std::filesystem::copy_options::overwrite_existing);
    // The copy has the input's exact bytes, and writing over it is allowed: what counts is whether
    // it is the same file, not whether the contents are equal.
    EXPECT_EQ(Dimctl({v.verb, name, "-o", "copy"}).status, 0) << v.verb;
    std::filesystem::remove(dir_.File("copy"));
  }
}

// The last field of the file: schedule 5, step 10, marker.
TEST_F(DimctlProgram, DiffSeesTheLastField) {
  // Schedule index 4 and step index 9 are the last of each, so a comparison that stops one short
  // would call these files the same.
  SettingsImage image = sound_;
  image.schedules[4].steps[9].marker = 0x00;
  Save("last.sdt", image);
  Outcome run = Dimctl({"diff", "a.sdt", "last.sdt"});
  EXPECT_EQ(run.status, 1);
  // The whole of stdout is compared. The head line counts the difference and says that one of the
  // values is not shown on screen.
  EXPECT_EQ(run.out,
            "a.sdt -> last.sdt: 1 項目（うち画面に表示されない値 1 個）が異なります:\n"
            "スケジュール５ ステップ１０ 内部値 ステップの印: 0xFF -> 0x00\n");
  // In a schedule and a step that are on, too.
  image.schedules[4] = sound_.schedules[0];
  // The copied schedule has the period of schedule 1, 1 to 31 March. This moves it to 1 to 31 May,
  // so the two do not cover the same days.
  image.schedules[4].period = {0x05, 0x01, 0x05, 0x31};
  // A full step at 23:00 with the usual marker, which prints as 0x2A in the diff below. on.sdt is
  // therefore an ordinary file, and the marker is the single byte that changes next.
  image.schedules[4].steps[9] = {0x23, 0x00, StepMarker, 50, 50, ColourSlot1};
  Save("on.sdt", image);
  image.schedules[4].steps[9].marker = 0x41;
  Save("marked.sdt", image);
  run = Dimctl({"diff", "on.sdt", "marked.sdt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "on.sdt -> marked.sdt: 1 項目（うち画面に表示されない値 1 個）が異なります:\n"
            "スケジュール５ ステップ１０ 内部値 ステップの印: 0x2A -> 0x41\n");
}

// A controller without a globe part and its file differ only in bytes no
// panel of that model shows: diff names the sides in its head, in the order
// each line reads, and says what each field is; show puts the marker apart.
TEST_F(DimctlProgram, ANoGlobeControllersBytesAreNamedForWhatTheyAre) {
  // Two images of the same settings, one as the controller holds them and one as its file was
  // saved. The expected differences are 0xFF against 0x65 in two globe levels and 0xFF against
  // 0x41 in one marker.
  Save("held.sdt", dimctl::NoGlobeHeld());
  Save("saved.sdt", dimctl::NoGlobeSaved());
  // The rows give the diff in both directions: with the files swapped, the names in the head line
  // and the values on each line must swap too.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // all of stdout, or for show a part of it
  } cases[] = {
      {{"diff", "held.sdt", "saved.sdt", "--model", "0"}, 1,
       "held.sdt -> saved.sdt: 3 項目（うち画面に表示されない値 3 個）が異なります:\n"
       "スケジュール１ ステップ１ グローブ部調光値（この機種にはありません）: 0xFF -> 0x65\n"
       "スケジュール１ ステップ２ グローブ部調光値（この機種にはありません）: 0xFF -> 0x65\n"
       "スケジュール１ ステップ３ 内部値 ステップの印: 0xFF -> 0x41\n"},
      {{"diff", "saved.sdt", "held.sdt", "--model", "0", "--lang", "en"}, 1,
       "saved.sdt -> held.sdt: 3 field(s) differ (3 of them not shown on screen):\n"
       "schedule 1 step 1 globe level (not on this model): 0x65 -> 0xFF\n"
       "schedule 1 step 2 globe level (not on this model): 0x65 -> 0xFF\n"
       "schedule 1 step 3 step marker (internal value): 0x41 -> 0xFF\n"},
      {{"show", "saved.sdt", "--model", "0"}, 0,
       "  ステップ１: 有効  設定時刻 06:00  リング部調光値 100%  グローブ部調光値 －－  グローブ部光色 －－\n"},
      {{"show", "saved.sdt", "--model", "0"}, 0,
       "スケジュール５\n  スケジュール有効: 無効\n画面に表示されない値\n  スケジュール１ ステップ３ 内部値 ステップの印: 0x41\n"},
      {{"show", "saved.sdt", "--model", "0", "--lang", "en"}, 0,
       "  enabled: off\nnot shown on screen\n  schedule 1 step 3 step marker (internal value): 0x41\n"},
  };
  for (const Case& c : cases) {
    const Outcome run = Dimctl(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0] << " " << c.args[1] << "\n" << run.err;
    // diff is compared in full, because an extra or missing line would be a wrong count of
    // differences. show prints the whole file, so there a part is enough.
    if (c.args[0] == "diff") {
      EXPECT_EQ(run.out, c.out);
    } else {
      EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    }
  }
  // The held file shows no such heading: it holds nothing unusual.
  EXPECT_EQ(Dimctl({"show", "held.sdt", "--model", "0"}).out.find("画面に表示されない値"), std::string::npos);
}

// diff --json: both files named, each difference by record, schedule, step
// or band, with each side's words and bytes.
TEST_F(DimctlProgram, DiffJsonNamesTheSidesAndEachFieldsValues) {
  SettingsImage image = sound_;
  // a.sdt has 80 here, as its export shows, so c.sdt differs from it in one byte of the external
  // inputs and in no schedule.
  image.inputs.contactOnLevel = 40;
  Save("c.sdt", image);
  Outcome run = Dimctl({"diff", "a.sdt", "b.sdt", "--json"});
  EXPECT_EQ(run.status, 1);
  // The false turns exceptions off: text that is no JSON gives a discarded value, which fails the
  // is_object check and prints the output instead of ending the test with an exception.
  nlohmann::json j = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << run.out;
  EXPECT_EQ(j["verb"], "diff");
  EXPECT_EQ(j["status"], 1);
  EXPECT_EQ(j["a"], "a.sdt");
  EXPECT_EQ(j["b"], "b.sdt");
  ASSERT_EQ(j["differences"].size(), 1u) << run.out;
  // Nested braces of name and value pairs become JSON objects, and a single number in braces, such
  // as {50}, becomes a list of one. raw is a list because a field may take more than one byte, and
  // band is null as a step has none.
  const nlohmann::json expected = {{"record", 1},
                                   {"schedule", 1},
                                   {"step", 1},
                                   {"band", nullptr},
                                   {"where", "スケジュール１ ステップ１"},
                                   {"field", "リング部調光値"},
                                   {"kind", "setting"},
                                   {"onScreen", true},
                                   {"a", {{"value", "50%"}, {"raw", {50}}}},
                                   {"b", {{"value", "20%"}, {"raw", {20}}}}};
  // The whole object is compared, so a key that is added, dropped or renamed shows up here:
  // scripts read this form.
  EXPECT_EQ(j["differences"][0], expected);

  // The external inputs: record 0, no schedule.
  run = Dimctl({"diff", "a.sdt", "c.sdt", "--json", "--lang", "en"});
  j = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << run.out;
  ASSERT_EQ(j["differences"].size(), 1u) << run.out;
  // Record 0 is the external inputs and record 1 schedule 1. Schedule and step are then null and
  // not 0, so they cannot be mistaken for an index.
  EXPECT_EQ(j["differences"][0]["record"], 0);
  EXPECT_EQ(j["differences"][0]["schedule"], nullptr);
  EXPECT_EQ(j["differences"][0]["step"], nullptr);
  EXPECT_EQ(j["differences"][0]["b"]["raw"], nlohmann::json({40}));

  // The same files: status 0 and no differences, in text nothing at all.
  run = Dimctl({"diff", "a.sdt", "a.sdt", "--json"});
  EXPECT_EQ(run.status, 0);
  j = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << run.out;
  EXPECT_EQ(j["status"], 0);
  // An empty list and not a missing key or null, so a reader of the JSON can loop over it without
  // a special case.
  EXPECT_TRUE(j["differences"].is_array() && j["differences"].empty());
  EXPECT_EQ(Dimctl({"diff", "a.sdt", "a.sdt"}).out, "");

  // A file name that is no UTF-8 is no crash: it is named with a stand-in.
  std::filesystem::copy_file(dir_.File("b.sdt"), dir_.File("b\xff.sdt"));
  run = Dimctl({"diff", "a.sdt", "b\xff.sdt", "--json"});
  EXPECT_EQ(run.status, 1) << run.err;
  j = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << run.out;
  // The three bytes EF BF BD are U+FFFD, the replacement character, which stands where the byte
  // 0xFF was. The rest of the name is kept.
  EXPECT_EQ(j["b"], "b\xef\xbf\xbd.sdt");
}

// "-" reads the settings or the JSON from stdin and writes to stdout, the
// bytes as they are.
TEST_F(DimctlProgram, DashIsStandardInputAndOutput) {
  // The export to stdout is the yardstick for the rows below: reading from stdin or writing to an
  // explicit dash has to give these same bytes.
  const std::string json = Dimctl({"export", "a.sdt"}).out;
  WriteText(dir_.File("a.json"), json);
  // input names the file that becomes stdin, and an empty one leaves stdin alone, for the rows
  // that read a named file. The failing rows expect an empty stdout, so nothing may be sent before
  // the checks are done.
  struct Case {
    std::vector<std::string> args;
    const char* input;
    int status;
    std::string out;  // all of stdout
  } cases[] = {
      {{"show", "-"}, "a.sdt", 0, Dimctl({"show", "a.sdt"}).out},
      {{"diff", "-", "b.sdt"}, "a.sdt", 1, "- -> b.sdt: 1 項目が異なります:\nスケジュール１ ステップ１ リング部調光値: 50% -> 20%\n"},
      {{"diff", "b.sdt", "-"}, "b.sdt", 0, ""},
      {{"export", "-"}, "a.sdt", 0, json},
      {{"export", "a.sdt", "-o", "-"}, "", 0, json},
      {{"export", "-", "-o", "-"}, "a.sdt", 0, json},
      {{"import", "-", "-o", "-"}, "a.json", 0, Text("a.sdt")},
      {{"import", "a.json", "-o", "-"}, "", 0, Text("a.sdt")},
      // A file that fails its checks sends nothing.
      {{"export", "-", "-o", "-"}, "bad.sdt", 2, ""},
      {{"show", "-"}, "short.sdt", 2, ""},
      {{"diff", "-", "-"}, "a.sdt", 2, ""},
  };
  for (const Case& c : cases) {
    const Outcome run = Dimctl(c.args, c.input);
    const std::string line = c.args[0] + " " + c.args[1] + " < " + c.input;
    EXPECT_EQ(run.status, c.status) << line << "\n" << run.err;
    // Equality and not a search: for import the output is a binary settings file, and one added or
    // changed byte would spoil it.
    EXPECT_EQ(run.out, c.out) << line;
  }
  // JSON on stdin is named as the file would be, from the bytes that came.
  const Outcome named = Dimctl({"show", "-"}, "a.json");
  // Here the name in the message is the dash itself, also in the import command it suggests, so
  // that command can be typed as it stands.
  EXPECT_EQ(named.status, 2);
  EXPECT_EQ(named.err, "dimctl: -: JSON のファイルです。設定ファイルにするには dimctl import - -o FILE.SDT を使ってください\n");
  // Bytes a text mode would change pass unchanged: LF, CR LF, Ctrl+Z.
  SettingsImage image = sound_;
  // 0x0A and 0x0D are the levels 10 and 13, which the export accepts, and at the same time the
  // bytes LF and CR. A stream that translated line ends would change them on the way out.
  image.inputs.contactOnLevel = 0x0A;
  image.inputs.contactOffLevel = 0x0D;
  Save("bytes.sdt", image);
  const Outcome run = Dimctl({"export", "bytes.sdt"});
  ASSERT_EQ(run.status, 0) << run.err;
  WriteText(dir_.File("bytes.json"), run.out);
  // The JSON comes in by stdin and the settings go out by stdout, so this one run covers both
  // streams.
  EXPECT_EQ(Dimctl({"import", "-", "-o", "-"}, "bytes.json").out, Text("bytes.sdt"));
}

// Each help, in Japanese and in English, says what the verb does, with its
// options, examples and the exit statuses; every option it names is one the
// verb takes and one the manual page describes. The Japanese comes out whole
// in CP932 (a Japanese Windows console's code page), and no line but the
// usage's is wider than 80 columns.
TEST_F(DimctlProgram, EveryHelpNamesItsOptionsAndTheManualPageToo) {
  // Read from the source tree, since the page is checked as it is written there. The assertion on
  // an empty page catches a path that does not open, as a failed stream reads as no text.
  std::ifstream f(DIM_SOURCE_DIR "/docs/dimctl.1");
  std::string page((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(page.empty());
  // The page as text: no font changes, \- a plain hyphen.
  page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
  // The page writes an option such as --lang with its hyphens escaped. Without this step a search
  // for the plain name would not find it.
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  // The second group is the option. It must follow the start, a blank or one of [ | , ( so that a
  // hyphen inside a word, as in dimctl-settings, does not count as an option.
  const std::regex option(R"((^|[\s\[|,(])(-o|-h|--[a-z][a-z0-9-]*))");
  // The verbs that talk to a controller. Their help, and that of dimctl itself, must also explain
  // the port list file.
  const std::vector<std::string> device = {"read", "write", "verify", "clock", "correction", "version"};
  // What each language must show and must not show. otherHeadings are the headings of the other
  // language, so a text left untranslated in one of the helps is found.
  const struct {
    std::vector<std::string> lang;  // added to the command line
    std::vector<const char*> parts;
    const char* portList;
    const char* examples;
    std::vector<const char*> otherHeadings;  // the other language's
  } languages[] = {
      {{},
       {"使い方: dimctl", "例:\n  dimctl ", "終了コード:\n", "  3 ", "  130 ", "  -h, --help "},
       "一覧ファイル（--ports LIST）: 1行に1ポート",
       "例:",
       {"usage:", "options:", "examples:", "exit status:"}},
      {{"--lang", "en"},
       {"usage: dimctl", "examples:\n  dimctl ", "exit status:\n", "  3 ", "  130 ", "  -h, --help "},
       "The port list (--ports LIST): one port a line",
       "examples:",
       {"使い方:", "オプション:", "例:", "終了コード:"}},
  };
  // The empty name stands for dimctl --help itself. Two words such as site check are one entry and
  // are split below into two arguments.
  for (const std::string verb :
       {"", "show", "diff", "export", "import", "report", "read", "write", "verify", "clock", "correction", "version",
        "site", "site check", "site status", "site backup", "site plan", "site apply", "site report",
        "site restore", "site log"}) {
    std::vector<std::string> words;
    for (size_t at = 0; at < verb.size();) {
      // find gives npos for the last word, and min turns that into the end of the text. For site
      // check the words end at 4 and 10, and at then goes to 11, which ends the loop.
      const size_t space = std::min(verb.find(' ', at), verb.size());
      words.push_back(verb.substr(at, space - at));
      at = space + 1;
    }
    // Gathered over both languages, so an option named in just one of the two helps is still
    // looked up in the page and tried on the verb.
    std::set<std::string> named;
    for (const auto& language : languages) {
      std::vector<std::string> args = words;
      args.push_back("--help");
      args.insert(args.end(), language.lang.begin(), language.lang.end());
      const Outcome help = Dimctl(args);
      const std::string what = verb + " " + (language.lang.empty() ? "ja" : "en");
      EXPECT_EQ(help.status, 0) << what;
      for (const char* part : language.parts)
        EXPECT_NE(help.out.find(part), std::string::npos) << what << ": " << part << "\n" << help.out;
      for (const char* heading : language.otherHeadings)
        EXPECT_EQ(help.out.find(heading), std::string::npos) << what << ": " << heading << "\n" << help.out;
      if (std::find(device.begin(), device.end(), verb) != device.end() || verb.empty()) {
        EXPECT_NE(help.out.find(language.portList), std::string::npos) << what;
      }
      // The options before the examples, which may run other verbs.
      const std::string options = help.out.substr(0, help.out.find(language.examples));
      size_t found = 0;
      for (auto it = std::sregex_iterator(options.begin(), options.end(), option); it != std::sregex_iterator(); ++it) {
        named.insert((*it)[2].str());
        ++found;
      }
      // -h and --help alone make two. If the pattern stopped matching, named would be empty and
      // the checks on it would pass without testing anything.
      EXPECT_GE(found, 2u) << what;
      // The usage is the first paragraph; an example is as it would be typed.
      const std::string text = help.out.substr(help.out.find("\n\n") + 2);
      for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        // A line that starts with two blanks and dimctl is a command to be copied, and breaking it
        // would make it wrong, so its width is not limited.
        if (line.rfind("  dimctl ", 0) != 0) {
          // Measured in screen columns and not with size(): a kana takes three bytes in UTF-8, so
          // the byte count would be far too high for Japanese text.
          EXPECT_LE(dimctl::TextColumns(line), 80u) << what << ": " << line;
        }
      }
      if (language.lang.empty()) {
        std::string cp932;
        // One character without a place in CP932 fails the whole help, so a new symbol in a
        // Japanese text is noticed here and not first on a console.
        EXPECT_TRUE(ToCp932(help.out, cp932)) << what;
      }
    }
    for (const std::string& name : named) {
      EXPECT_NE(page.find(name), std::string::npos) << "docs/dimctl.1 lacks " << name << " of " << verb << " --help";
      // The empty name is dimctl itself, with no verb to try the options on. Its options are still
      // looked up in the page, on the line above.
      if (verb.empty()) continue;
      std::vector<std::string> args = words;
      // The option is given bare, without the value it may need, so the run can end in another
      // complaint. That is why the status is not checked, and only the words for an unknown option
      // count as a failure, in both languages.
      args.push_back(name);
      const Outcome run = Dimctl(args);
      EXPECT_EQ(run.err.find("unknown option"), std::string::npos) << verb << " " << name << ": " << run.err;
      EXPECT_EQ(run.err.find("不明なオプション"), std::string::npos) << verb << " " << name << ": " << run.err;
    }
  }
}

// dimctl site VERB --help is that verb's own help, in either language: its
// usage, and no other site verb's; dimctl site --help shows every one.
TEST_F(DimctlProgram, EachSiteVerbHasAHelpOfItsOwn) {
  // The order does not matter here, but a new site verb has to be added to this list and to the
  // one in the test above to be covered.
  const std::vector<std::string> verbs = {"check", "status", "backup", "plan", "apply", "report", "restore", "log"};
  for (const std::vector<std::string>& lang : {std::vector<std::string>{}, {"--lang", "en"}}) {
    const std::string usage = lang.empty() ? "使い方: dimctl site " : "usage: dimctl site ";
    for (const std::string& verb : verbs) {
      std::vector<std::string> args = {"site", verb, "--help"};
      args.insert(args.end(), lang.begin(), lang.end());
      const Outcome help = Dimctl(args);
      EXPECT_EQ(help.status, 0) << verb;
      // The help must begin with this verb's usage line, with SITE.csv right after the verb, so
      // another verb's usage printed first fails the test.
      EXPECT_EQ(help.out.rfind(usage + verb + " SITE.csv", 0), 0u) << help.out;
      for (const std::string& other : verbs)
        if (other != verb) {
          // The blank after the name makes it a whole word. The search runs over the entire help,
          // so the examples may not use another site verb either.
          EXPECT_EQ(help.out.find("dimctl site " + other + " "), std::string::npos) << verb << ": " << other;
        }
    }
    std::vector<std::string> args = {"site", "--help"};
    args.insert(args.end(), lang.begin(), lang.end());
    const Outcome whole = Dimctl(args);
    EXPECT_EQ(whole.status, 0);
    // The general help is the reverse case: it has to hold the usage of every verb in the list,
    // wherever it stands in the text.
    for (const std::string& verb : verbs) EXPECT_NE(whole.out.find("dimctl site " + verb + " SITE.csv"), std::string::npos) << verb;
    // The general help also has to say how to reach the shorter help of one verb.
    EXPECT_NE(whole.out.find("dimctl site VERB --help"), std::string::npos);
  }
}

}  // namespace
