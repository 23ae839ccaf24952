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

// A settings file that holds a value outside its field's range, as the
// setting tool's box says it: {1} the record, {2} the field, {3} the value.
constexpr Text OutOfRange = {"設定ファイルの内容に誤りがあります。\n\n　レコード={1}\n　項目={2}\n　値={3}",
                             "the settings file holds a value out of range.\n\n  record: {1}\n  field: {2}\n  value: {3}"};
// A settings file that is the JSON form; {1} the file as given.
constexpr Text JsonNotSettings = {"JSON のファイルです。設定ファイルにするには dimctl import {1} -o FILE.SDT を使ってください",
                                  "a JSON file, not a settings file; dimctl import {1} -o FILE.SDT makes one of it"};

// Why a file would not open or be written, before or after the slow work.
constexpr Text NoFolder = {"{1}: フォルダ {2} がありません（先に作成してください）",
                           "{1}: the folder {2} does not exist (create it first)"};
constexpr Text CannotWriteOutput = {"{1}: 書き込めません（フォルダへの書込権限、または同名のフォルダを確認してください）",
                                    "{1}: cannot be written (check the folder's permissions, or a folder of that name)"};
constexpr Text SystemReason = {"（{1}）", " ({1})"};
// The file is there and readable, yet the open was refused: settings files
// are opened without sharing, so another program holds it.
constexpr Text FileInUse = {"（他のプログラムが使用中です）", " (in use by another program)"};
// Only regular files are read or replaced.
constexpr Text NotRegularFile = {"（通常のファイルではなく、装置か FIFO です）", " (not a regular file but a device or a FIFO)"};
constexpr Text IsFolderReason = {"（フォルダです）", " (a folder)"};

// The JSON form's faults, after "dimctl: FILE: PATH: "; the path stays the
// form's own. {1} in Expected is one of the forms below it.
constexpr Text Expected = {"{1} を指定してください", "expected {1}"};
constexpr Text AnObject = {"JSON のオブジェクト { }", "an object"};
constexpr Text ATime = {"時刻 \"hh:mm\"", "a time \"hh:mm\""};
constexpr Text ADate = {"日付 \"MM-DD\"", "a date \"MM-DD\""};
constexpr Text AByte = {"0～255 のバイト値", "a byte 0-255"};
constexpr Text ALevel = {"0～100 の百分率、\"off\"、\"{1}\" または null", "a percent 0-100, \"off\", \"{1}\" or null"};
constexpr Text AThreshold = {"1～100 の百分率（選ばれていない時は 0、101、102）または null",
                             "a percent 1-100 (0, 101 or 102 for no entry) or null"};
constexpr Text AColourSlot = {"光色の番号 1 か 2、または null", "colour slot 1 or 2 or null"};
constexpr Text ByteArray = {"{1} 個のバイト値の配列", "an array of {1} bytes"};
constexpr Text TwoBands = {"時間帯 2 つの配列（無効の時間帯は null）", "an array of two bands (null for one that is off)"};
constexpr Text TenSteps = {"ステップ 10 個までの配列", "an array of up to ten steps"};
constexpr Text FiveSchedules = {"スケジュール 5 つの配列（無効のスケジュールは null）",
                                "an array of five schedules (null for one that is off)"};
constexpr Text OffsetsAndBytes = {"オフセット: バイト値 のオブジェクト", "an object of offset: byte"};
constexpr Text UnknownKey = {"知らないキーです", "unknown key"};
constexpr Text MissingKey = {"キーがありません", "missing"};
constexpr Text NoDeviceOffset = {"装置のバイトのオフセット（3、20～63）ではありません", "not an offset of a device byte (3, 20-63)"};
constexpr Text StepWithoutTime = {"時刻のないステップに書けるのは marker だけです", "a step without a time holds only its marker"};
constexpr Text NestedTooDeep = {"入れ子が {1} 段を超えています", "nested more than {1} deep"};
constexpr Text TooManyKeys = {"キーが {1} 個を超えています", "more than {1} keys"};
constexpr Text KeyTwice = {"同じキーが2回あります", "key given twice"};
// {1} the JSON library's words: "parse error at line 3, column 5: ...".
constexpr Text NotJson = {"JSON として読めません（{1}）", "{1}"};

}  // namespace dimctl::texts
