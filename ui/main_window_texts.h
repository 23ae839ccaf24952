// Every text of the main window: its lists, its message boxes, its About box.
#pragma once

#include "dim_version.h"

namespace main_texts {

constexpr const char* TabNames[5] = {
    "スケジュール１", "スケジュール２", "スケジュール３", "スケジュール４", "スケジュール５",
};
constexpr const char* MonthFormat = "%d月";
constexpr const char* DayFormat = "%d日";
constexpr const char* HourFormat = "%d時";
constexpr const char* MinuteFormat = "%d分";
constexpr const char* LevelFormat = "%3d%%";
constexpr const char* ZeroPercent = "0%";
constexpr const char* LevelOff = "消灯";
constexpr const char* LevelLinked = "調光入力連動";
constexpr const char* LevelNoSetting = "設定無";
constexpr const char* FixedEntry = "－－";

constexpr const char* ConnectFailed =
    "通信部の起動に失敗しました。アプリケーションを終了します。\r\n"
    "接続ケーブルやＣＯＭポート設定を確認してください。";
constexpr const char* ConnectFailedTitle = "COM Initialize Error";

// Stored with LF before CR.
constexpr const char* KeepEdits =
    "スケジュールデータが変更されています。\n\r"
    "「編集確定」を押さずにスケジュール表示を切り替えると、現在の設定は破棄されます。\n\r"
    "表示を切り替える前に、現在の設定を保存しますか？";
constexpr const char* KeepEditsTitle = "スケジュール編集 確定確認";

constexpr const char* DimmingRange =
    "20%未満の信号入力時には、以下の動作となります。\r\n\r\n1～19%：20%調光、0%：消灯";
constexpr const char* DimmingRangeTitle = "調光可能範囲";

constexpr const char* ReadDone = "設定読込が完了しました。";
constexpr const char* ReadDoneTitle = "設定読込";
constexpr const char* ReadFailed = "設定読込に失敗しました。";
constexpr const char* WriteDone = "設定書込が完了しました。";
constexpr const char* WriteDoneTitle = "設定書込";
constexpr const char* WriteFailed = "設定書込に失敗しました。";
constexpr const char* ErrorTitle = "設定エラー";
// VERIFYWRITE: the blocks the device holds otherwise follow the text.
constexpr const char* VerifyFailed = "設定書込の照合に失敗しました。\r\n制御装置の内容が書き込んだ設定と異なります：\r\n";
// VERIFYWRITE: a write pressed while the one before is still written or checked.
constexpr const char* WriteBusy = "設定書込と照合の途中です。結果が表示されてから、もう一度書き込んでください。";
constexpr const char* ExternalInputsName = "外部入力設定";
constexpr const char* BlockSeparator = "、";

constexpr const char* AboutTitle = "TORVALE 調光コントローラ 設定TOOL";
constexpr const char* VersionFormat = "Version %d.%02d.%d";
constexpr int VersionMajor = DIM_VERSION_MAJOR;
constexpr int VersionMinor = DIM_VERSION_MINOR;
constexpr int VersionBuild = DIM_VERSION_BUILD;

}  // namespace main_texts
