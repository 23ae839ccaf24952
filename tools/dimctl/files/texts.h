// What the file verbs (show, diff, export, import, report) say on stderr, in
// Japanese and English side by side, on command/texts.h.
#pragma once

#include "tools/dimctl/command/texts.h"

namespace dimctl::texts {

// Usage errors, after "dimctl VERB: ".
constexpr Text ModelValue = {"--model には 0、1、2 のどれかを指定してください", "--model takes 0, 1 or 2"};
constexpr Text ColoursValue = {
    "--colours には 昼白色 電球色 青色 緑色 その他 (daylight bulb blue green other) から1つか2つを指定してください（例: 昼白色,電球色）",
    "--colours takes one or two of 昼白色 電球色 青色 緑色 その他 (daylight bulb blue green other), e.g. 昼白色,電球色"};
constexpr Text OneSettingsFile = {"設定ファイルを1つ指定してください", "one settings file expected"};
constexpr Text TwoSettingsFiles = {"設定ファイルを2つ指定してください", "two settings files expected"};
constexpr Text OneJsonFile = {"JSON ファイルを1つ指定してください", "one JSON file expected"};
constexpr Text OneStandardInput = {"標準入力（-）にできるのは2つのファイルのうち1つだけです",
                                   "only one of the two files can be - (standard input)"};
constexpr Text NoReportOutput = {"出力ファイルが指定されていません（-o REPORT.html）",
                                 "no output file given (-o REPORT.html)"};
constexpr Text FileOrPort = {"設定ファイルか --from-port のどちらか一方を指定してください",
                             "a settings file or --from-port, not both"};
constexpr Text NoImportOutput = {"書き込む設定ファイルが指定されていません（-o FILE.SDT）",
                                 "the settings file to write is missing (-o FILE.SDT)"};

// diff's head line: {1} the first file, {2} the second, {3} how many
// fields differ, {4} NotOnScreenCount or "". The lines below it read the
// same way, the first file's value, then the second's.
constexpr Text DiffHead = {"{1} -> {2}: {3} 項目{4}が異なります:", "{1} -> {2}: {3} field(s) differ{4}:"};
// After a count of fields, how many of them the window does not show.
constexpr Text NotOnScreenCount = {"（うち画面に表示されない値 {1} 個）", " ({1} of them not shown on screen)"};

// Files, after "dimctl: FILE: " or "dimctl report: ".
constexpr Text SameAsInput = {"入力ファイルと同じファイルには書き込めません", "cannot write over the input file"};
constexpr Text FileUnwritable = {"ファイルの書き込みに失敗しました", "the file could not be written"};
constexpr Text FileUnreadable = {"ファイルの読み込みに失敗しました", "the file could not be read"};
constexpr Text TooLargeForText = {"設定のテキストとしては大きすぎます", "too large for a settings text"};
constexpr Text ReportUnwritable = {"{1}: レポートを書き込めません", "{1}: cannot write the report"};
constexpr Text ReportIsSettingsFile = {"{1}: 設定ファイルそのものです。レポートには別のファイルを指定してください",
                                       "{1}: is the settings file itself; the report needs a file of its own"};

// Why a file would not open or be written, before or after the slow work.
constexpr Text NoFolder = {"{1}: フォルダ {2} がありません（先に作成してください）",
                           "{1}: the folder {2} does not exist (create it first)"};
constexpr Text CannotWriteOutput = {"{1}: 書き込めません（フォルダへの書込権限、または同名のフォルダを確認してください）",
                                    "{1}: cannot be written (check the folder's permissions, or a folder of that name)"};
constexpr Text SystemReason = {"（{1}）", " ({1})"};
// The file is there and readable, yet the open was refused: settings files
// are opened without sharing, so another program holds it.
constexpr Text FileInUse = {"（他のプログラムが使用中です）", " (in use by another program)"};

}  // namespace dimctl::texts
