// What the file verbs (show, diff, export, import, report) say on stderr, in
// Japanese and English side by side; the shared usage words are in
// device_texts.h and site_texts.h.
#pragma once

#include "tools/dimctl/device/texts.h"
#include "tools/dimctl/site/texts.h"

namespace dimctl::texts {

// Usage errors, after "dimctl VERB: ".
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

// Files, after "dimctl: FILE: " or "dimctl report: ".
constexpr Text SameAsInput = {"入力ファイルと同じファイルには書き込めません", "cannot write over the input file"};
constexpr Text FileUnwritable = {"ファイルの書き込みに失敗しました", "the file could not be written"};
constexpr Text FileUnreadable = {"ファイルの読み込みに失敗しました", "the file could not be read"};
constexpr Text TooLargeForText = {"設定のテキストとしては大きすぎます", "too large for a settings text"};
constexpr Text ReportIsSettingsFile = {"{1}: 設定ファイルそのものです。レポートには別のファイルを指定してください",
                                       "{1}: is the settings file itself; the report needs a file of its own"};

}  // namespace dimctl::texts
