// What the device verbs say, in Japanese and English: each message once,
// both languages side by side, so that the two never drift apart. The
// advice after a failure is the setting tool's own (its 通信エラー box).
#pragma once

#include <cstdio>
#include <string>

#include "link/port_url.h"
#include "tools/dimctl/command/texts.h"
#include "tools/dimctl/files/labels.h"
#include "tools/dimctl/files/texts.h"

namespace dimctl::texts {


// The requests, as the subject of a message.
constexpr Text BlockReads = {"{1}の読込要求", "the request for {1}"};
constexpr Text BlockReadsMany = {"{1}の読込要求", "the requests for {1}"};
constexpr Text BlockWrites = {"{1}の書込", "the write of {1}"};
constexpr Text BlockWritesMany = {"{1}の書込", "the writes of {1}"};
constexpr Text ClockRequest = {"時計の読込要求", "the request for the clock"};
constexpr Text CorrectionRequest = {"時刻補正値の読込要求", "the request for the time correction"};
constexpr Text VersionRequest = {"バージョンの読込要求", "the request for the version"};
constexpr Text ClockSetting = {"時計の設定", "the clock setting"};
constexpr Text CorrectionSetting = {"時刻補正値の設定", "the correction setting"};
constexpr Text ListComma = {"、", ", "};

// The answers by their codes.
constexpr Text ClockAnswer = {"時計の応答（T3）", "a clock answer (T3)"};
constexpr Text CorrectionAnswer = {"時刻補正値の応答（T6）", "a correction answer (T6)"};
constexpr Text VersionAnswer = {"バージョンの応答（V2）", "a version answer (V2)"};
constexpr Text BlockAnswer = {"設定データの応答（D3）", "a block answer (D3)"};

// What the device did instead: {1} the request, {2} the answer.
constexpr Text AckedNoBlock = {"制御装置は{1}にACKを返しましたが、設定データを送りませんでした",
                               "the device acknowledged {1} but sent no block"};
constexpr Text AckedNoAnswer = {"制御装置は{1}にACKを返しましたが、応答を送りませんでした",
                                "the device acknowledged {1} but sent no answer"};
constexpr Text AnsweredWriteError = {"制御装置は{1}に書込エラーを返しました",
                                     "the device answered {1} with the write-error byte"};
constexpr Text AnsweredTooShort = {"制御装置の{1}への{2}が短すぎて読めません",
                                   "the device answered {1} with {2} too short to read"};
constexpr Text AnsweredOther = {"制御装置は{1}に{2}を返しました", "the device answered {1} with {2}"};
constexpr Text AnsweredOtherNotAck = {"制御装置は{1}にACKでなく{2}を返しました",
                                      "the device answered {1} with {2} instead of ACK"};
constexpr Text ClauseJoin = {"。", "; "};

// {1} the request in words, {2} its code ("V1").
constexpr Text NoAnswer = {"{1}（{2}）に20秒以内に応答がありません", "no answer to {2} within 20 s"};
constexpr Text Babbled = {"（バイトは届きましたが、応答として読めるものはありませんでした）",
                          " (the device sent bytes, but none made an answer the tool takes)"};
// The second line of the tool's communication error box.
constexpr Text CheckLine = {"接続ケーブルや装置の電源状態を確認してください。",
                            "check the cable to the controller and that it is powered"};
constexpr Text NoAnswerFor = {"{1}の応答がありません", "no answer for {1}"};
constexpr Text FailedCheck = {"{1}の応答がチェックに合いません（DataSum または値の範囲）",
                              "the answer for {1} failed its check (DataSum or field values)"};
constexpr Text WriteRefused = {"制御装置が{1}の書込を拒否しました（書込エラー）",
                               "the device refused {1} (write-error byte)"};
constexpr Text SetRefused = {"制御装置が{1}（{2}）を拒否しました（書込エラー）",
                             "the device refused {2} (write-error byte)"};
constexpr Text Interrupted = {"中断しました", "interrupted"};
constexpr Text NoThreads = {"通信の処理を開始できません", "cannot start the link's threads"};

// A port that would not open; {1} the system's reason.
constexpr Text CannotOpen = {"ポートを開けません: {1}", "cannot open the port: {1}"};
constexpr Text CannotOpenNoReason = {"ポートを開けません（存在しない、使用中、またはシリアルポートでない）",
                                     "cannot open the port (missing, busy, or not a serial line)"};
constexpr Text OpenCheck = {"ポート名と、他のプログラムがそのポートを使っていないかを確認してください。",
                            "check the port's name and that no other program has it open"};
constexpr Text NoSuchPortCheck = {"ポート名と、USB シリアル変換器やケーブルがつながっているかを確認してください。",
                                  "check the port's name, and that the USB serial adapter or cable is plugged in"};
constexpr Text DialoutCheck = {"ポートを使うには、ユーザーが dialout グループに入っている必要があります（sudo usermod -aG dialout $USER の後、ログインし直す）。",
                               "the user must be in the dialout group to use the port (sudo usermod -aG dialout $USER, then log in again)"};
// A port URL whose server would not take the connection; {1} the network
// link's reason, kept as it says it, as the system's is.
constexpr Text CannotConnect = {"ポートを開けません: {1}", "{1}"};
constexpr Text ServerCheck = {"サーバのアドレスとポート番号、サーバが動いていて他で使われていないかを確認してください。",
                              "check the server's address and port, and that it runs and no one else has the port"};

constexpr Text OutputIsInput = {"{1}: 入力のファイル {2} そのものです。出力には別のファイルを指定してください",
                                "{1}: is the input file {2} itself; give the output a file of its own"};

// Results on stdout: {1} the port, {2} the file or the value set. The
// words are the main window's and the date/time dialog's.
constexpr Text ReadInto = {"{1}: 設定読込が完了しました（6ブロックを {2} に保存）", "{1}: read 6 blocks into {2}"};
constexpr Text WroteFrom = {"{1}: 設定書込が完了しました（{2} の6ブロック）", "{1}: wrote 6 blocks from {2}"};
constexpr Text Verified = {"{1}: 照合しました。制御装置の設定は {2} と同じです", "{1}: verified: the device holds {2}"};
constexpr Text ClockSet = {"{1}: 時計を {2} に設定しました", "{1}: clock set to {2}"};
constexpr Text CorrectionSet = {"{1}: 時刻補正値を {2} に設定しました", "{1}: correction set to {2}"};
// A correction code: {1} its seconds as the dialog lists them ("+ 3秒") or
// as typed ("+3"), {2} its hex digits.
constexpr Text CorrectionCodeText = {"{1} ({2})", "{1} s ({2})"};
constexpr Text CorrectionNone = {"", " none"};
constexpr Text CorrectionOutside = {"不定値 ({1})", "not one of the seven codes ({1})"};
constexpr Text CorrectionUnknown = {"時刻補正値が不定値の為、「補正無し」を表示します。",
                                    "the correction is none of the seven codes; shown as 補正無し (none), as the tool does"};

// Usage errors, after "dimctl VERB: ".
constexpr Text NeedsValue = {"{1} には値が必要です", "{1} needs a value"};
constexpr Text RetriesValue = {"--retries には 0～100 の数を指定してください", "--retries takes a number 0-100"};
constexpr Text ConnectTimeoutValue = {"--connect-timeout には 0.1～600 の秒数を指定してください",
                                      "--connect-timeout takes seconds, 0.1-600"};
constexpr Text DashOnePort = {"-o - は1つのポートだけです。複数のポートはフォルダに読み込みます（-o DIR/）",
                              "-o - takes one port; many ports are read into a folder (-o DIR/)"};
constexpr Text DashAndJson = {"-o - と --json はどちらも標準出力に出ます", "-o - and --json would both be standard output"};
constexpr Text TooManyArguments = {"引数が多すぎます", "too many arguments"};
constexpr Text NoPortGiven = {"PORT が指定されていません", "no PORT given"};
constexpr Text WrongArguments = {"引数の数が違います", "wrong number of arguments"};
constexpr Text BadClockSet = {"clock --set: '{1}' は now でも、2000～2099 年の YYYY-MM-DDThh:mm でもありません",
                              "clock --set: '{1}' is not now or YYYY-MM-DDThh:mm in 2000-2099"};
constexpr Text BadCorrectionSet = {"correction --set: '{1}' は +9 +6 +3 0 -3 -6 -9 のどれでもありません",
                                   "correction --set: '{1}' is none of +9 +6 +3 0 -3 -6 -9"};
constexpr Text NoSettingsFile = {"設定ファイルが指定されていません", "no settings file given"};
constexpr Text NoOutputFile = {"出力ファイルが指定されていません（-o FILE.SDT）", "no output file given (-o FILE.SDT)"};
// A port URL as written: {1} the URL, {2} the host. In English the link's own words.
struct PortUrlWord {
  PortUrlFault fault;
  const char* ja;
};
constexpr PortUrlWord PortUrlWords[] = {
    {PortUrlFault::NoPort, "PORT が指定されていません"},
    {PortUrlFault::UnknownScheme, "'{1}': 知らないポート URL です（socket://HOST:PORT または rfc2217://HOST:PORT）"},
    {PortUrlFault::Ipv6Unclosed, "'{1}': IPv6 アドレスを閉じる ] がありません"},
    {PortUrlFault::NotIpv6, "'{1}': '{2}' は IPv6 アドレスではありません"},
    {PortUrlFault::Ipv6Unbracketed, "'{1}': IPv6 アドレスは角かっこで囲んでください（例: rfc2217://[::1]:2001）"},
    {PortUrlFault::NoHost, "'{1}': ホストがありません（socket://HOST:PORT または rfc2217://HOST:PORT）"},
    {PortUrlFault::BadHost, "'{1}': '{2}' はホスト名でもアドレスでもありません"},
    {PortUrlFault::NoTcpPort, "'{1}': TCP ポートがありません（socket://HOST:PORT または rfc2217://HOST:PORT）"},
    {PortUrlFault::TcpPortTrailing, "'{1}': TCP ポートは 1～65535 の数で、その後ろには何も書けません"},
    {PortUrlFault::TcpPortRange, "'{1}': TCP ポートは 1～65535 の数です"},
};

inline std::string PortUrlFaultIn(const std::string& url, PortUrlFault fault, const std::string& host, Lang lang) {
  if (lang != Lang::En)
    for (const PortUrlWord& w : PortUrlWords)
      if (w.fault == fault) return Fill(w.ja, {url, host});
  return PortUrlFaultText(url, fault, host);
}

constexpr Text DamagedImage = {"親プロセスから渡された設定データが壊れています", "a damaged image from the parent"};

// Notices that stop nothing.
constexpr Text TraceUnopenable = {"トレースファイル {1} を開けません。トレースなしで続けます",
                                  "the trace file {1} cannot be opened; going on without it"};
constexpr Text NoCtrlC = {"ここでは Ctrl+C を受け取れません", "Ctrl+C cannot be caught here"};

// Many ports.
constexpr Text CannotReadPortList = {"ポート一覧 {1} を読めません{2}", "cannot read the port list {1}{2}"};
constexpr Text NoPorts = {"ポートが指定されていません", "no ports given"};
constexpr Text OneReadFile = {"{1} と {2} がどちらも {3} に読み込まれます。ポート一覧（--ports）でそれぞれに別のファイルを指定してください",
                              "{1} and {2} would both be read into {3}; give each its own file in a port list (--ports)"};
// {1} the system's words.
constexpr Text ChildNotStarted = {"子プロセスを開始できません（{1}）", "{1}"};
constexpr Text NoChildResult = {"子プロセスが結果を返さずに終了しました", "the child process ended without a result"};
constexpr Text InterruptedBeforeStart = {"開始前に中断しました", "interrupted before it started"};
constexpr Text StoppedBeforeStart = {"実行を止めたため開始しませんでした", "not started, as the run had stopped"};

// The end table's header, and the seconds of a live line ({1}).
constexpr Text TablePort = {"ポート", "port"};
constexpr Text TableVersion = {"バージョン", "version"};
constexpr Text TableResult = {"結果", "result"};
constexpr Text TableSeconds = {"秒", "seconds"};
constexpr Text TableDifferences = {"違い", "differences"};
constexpr Text LiveSeconds = {"  {1} 秒", "  {1} s"};

// A port's result word (JSON keeps the English one) in the table and the live lines.
struct ResultWord {
  const char* en;
  const char* ja;
};
constexpr ResultWord ResultWords[] = {
    {"done", "完了"},           {"differs", "違いあり"},    {"refused", "拒否"},
    {"bad file", "ファイル不良"}, {"comms failed", "通信エラー"}, {"interrupted", "中断"},
    {"not started", "未開始"},  {"no report", "結果なし"},
    // The site verbs' children.
    {"no answer", "応答なし"},  {"backup failed", "バックアップ失敗"}, {"bad usage", "使い方の誤り"},
    {"not reached", "接続できず"}, {"changed", "変更あり"}, {"journal failed", "記録できず"},
    {"read", "読込完了"},     {"written", "書込完了"},     {"clock set", "時計設定完了"},
};

inline std::string ResultText(const std::string& result, Lang lang) {
  if (lang == Lang::En) return result;
  for (const ResultWord& w : ResultWords)
    if (result == w.en) return w.ja;
  return result;
}

// Live progress: {1} the port.
constexpr Text Opening = {"{1}: ポートを開いています", "{1}: opening the port"};
constexpr Text Waiting = {"{1}: {2} の応答を待っています（{3} 秒）", "{1}: waiting for the answer to {2}, {3} s"};

// The session's steps ("read D2 3 (3/6)", "clock --set again (1 of 2
// retries)") by their first words; the rest is codes and numbers.
struct StepWord {
  const char* step;
  const char* ja;
};
constexpr StepWord StepWords[] = {
    {"correction --set", "時刻補正値の設定"}, {"clock --set", "時計の設定"}, {"correction", "時刻補正値の読込"},
    {"clock", "時計の読込"}, {"version", "バージョンの読込"}, {"read", "読込"}, {"write", "書込"},
    {"open", "ポートを開いています"}, {"starting", "開始"}, {"waiting", "待機中"},
};
constexpr Text Again = {" 再試行 {1}/{2}", " again ({1} of {2} retries)"};

inline std::string StepText(const std::string& step, Lang lang) {
  if (lang == Lang::En) return step;
  for (const StepWord& w : StepWords) {
    const std::string word = w.step;
    if (step.compare(0, word.size(), word) != 0) continue;
    std::string rest = step.substr(word.size());
    int n = 0, of = 0;
    if (std::sscanf(rest.c_str(), " again (%d of %d retries)", &n, &of) == 2)
      rest = Fill(Again.In(lang), {std::to_string(n), std::to_string(of)});
    return w.ja + rest;
  }
  return step;
}

// The head of a verify's differences: {1} the port, {2} the file, {3} the
// count, {4} NotOnScreenCount or "".
constexpr Text VerifyHeadLine = {"照合: 制御装置（{1}）の値 -> {2} の値、{3} 項目{4}が異なります:",
                                 "verify: device ({1}) -> {2}: {3} field(s) differ{4}:"};

// The failure of a verify: {1} the file, {2} the count.
constexpr Text VerifyDiffers = {"制御装置の設定は {1} と {2} 項目が異なります",
                                "the device holds {2} field(s) other than {1}"};

}  // namespace dimctl::texts
