// What the site verbs say, in Japanese and English, beside the device
// verbs' texts (Text, Fill) whose words they share. A site file's problems
// name a column as its header does (name or 名前); the journal and the JSON
// stay English: they are what the files and the scripts read.
#pragma once

#include "tools/dimctl/device/texts.h"

namespace dimctl::texts {

// Usage errors, after "dimctl site VERB: ".
constexpr Text NoSiteVerb = {"site の後に check status backup plan apply report restore log のどれかを指定してください",
                             "no site verb given"};
// {2}: DidYouMean or "".
constexpr Text UnknownSiteVerb = {"'{1}' は site の動詞ではありません{2}（check status backup plan apply report restore log）",
                                  "unknown site verb '{1}'{2}"};
constexpr Text OneSiteFile = {"サイトファイルを1つ指定してください", "give one site file"};
constexpr Text JobsValue = {"--jobs には 1～1024 の数を指定してください", "--jobs takes a number 1-1024"};
constexpr Text ClockDriftValue = {"--clock-drift には 30～86400 の秒数を指定してください（制御装置の時計は分単位で合わせます）",
                                  "--clock-drift takes seconds, 30-86400 (the device's clock is set to the minute)"};
constexpr Text OnlyEmptyName = {"--only には制御装置の名前を指定してください（複数はカンマで区切る）",
                                "--only takes controllers' names, separated by commas"};
// {1} the name given, {2} the site file, {3} DidYouMean or "".
constexpr Text OnlyUnknownName = {"--only: '{1}' は {2} の制御装置の名前ではありません{3}",
                                  "--only: '{1}' is not the name of a controller in {2}{3}"};
constexpr Text NoReportFile = {"出力ファイルが指定されていません（-o SITE.html）", "no output file given (-o SITE.html)"};

// The site file's problems, after "FILE:LINE: column: ".
constexpr Text NoHeaderRow = {
    "見出し行（名前,ポート,機種,光色,設定ファイル,備考 または name,port,model,colours,settings,note）がありません",
    "the file holds no header row (name,port,model,colours,settings,note or 名前,ポート,機種,光色,設定ファイル,備考)"};
constexpr Text ColumnTwice = {"見出し行に同じ列が2回あります", "the column is named twice in the header row"};
// One column in both languages: {1} the heading before, {2} this one.
constexpr Text ColumnBothWays = {"'{1}' と '{2}' は同じ列です。見出しはどちらか1つにしてください",
                                 "'{1}' and '{2}' are one column; give it one heading"};
// {1} the English heading, {2} the Japanese one.
constexpr Text NoColumn = {"見出し行に列 {1}（{2}）がありません", "the header row has no column {1} ({2})"};
// A heading that is none, near one that is missing: {2} the one it is taken for.
constexpr Text HeadingMeant = {"見出し '{1}' は '{2}' のことですか？", "the heading '{1}': did you mean '{2}'?"};
constexpr Text NoControllers = {"制御装置の行が1つもありません", "the site has no controllers"};
constexpr Text MoreFields = {"見出し行より項目の多い行です", "the row has more fields than the header row"};
constexpr Text TextAfterQuote = {"項目を閉じる引用符の後に文字があります", "text after a field's closing quote"};
constexpr Text QuoteNotClosed = {"引用符が閉じられていません", "a quote that is never closed"};
constexpr Text ControlCharacter = {"制御文字（{1}）があります", "holds a control character ({1})"};
constexpr Text NoName = {"制御装置の名前がありません", "a controller needs a name"};
constexpr Text NameBadCharacter = {
    "名前 '{1}' にファイル名に使えない文字（/ \\ : * ? \" < > | または制御文字）があります",
    "the name '{1}' holds a character a file name cannot hold (/ \\ : * ? \" < > | or a control)"};
constexpr Text NameInvisible = {"名前に、見えない文字か文字の向きを変える文字（{1}）があります",
                                "the name holds an invisible or direction character ({1})"};
constexpr Text NameDotOrSpace = {"名前 '{1}' はファイル名にできません（末尾がピリオドか空白です）",
                                 "the name '{1}' cannot be a file name (it ends in a dot or a space)"};
constexpr Text NameOfDevice = {"名前 '{1}' は Windows の装置名なのでファイル名にできません",
                               "the name '{1}' is a device's name on Windows and cannot be a file name"};
// {1} the bytes of <name>.SDT in UTF-8.
constexpr Text NameTooLong = {
    "名前が長すぎます: バックアップのファイル名（名前.SDT）が UTF-8 で {1} バイトになります（255 バイトまで）",
    "the name is too long: its backup file (name.SDT) would take {1} bytes of UTF-8, past the 255 a file name takes"};
constexpr Text NameCodePage = {"名前 '{1}' はこのシステムのコードページではファイル名にできません",
                               "the name '{1}' cannot be a file name in this system's code page"};
constexpr Text NameTwice = {"'{1}' は {2} 行目の制御装置の名前でもあります（大文字と小文字は区別しません）",
                            "'{1}' is the name of the controller on line {2} too (names are compared without case)"};
constexpr Text NoPortInRow = {"制御装置のポートがありません", "a controller needs a port"};
// {3}: SamePortAs or SameHostPort, or "".
constexpr Text PortTwice = {"'{1}' は {2} 行目の制御装置のポートでもあります{3}",
                            "'{1}' is the port of the controller on line {2} too{3}"};
constexpr Text SamePortAs = {"（'{1}'）", " ('{1}')"};
constexpr Text SameHostPort = {"（'{1}': 同じホストと TCP ポート）", " ('{1}': the same host and TCP port)"};
constexpr Text NoModel = {"機種がありません", "no model given"};
constexpr Text UnknownModel = {"不明な機種 '{1}'", "unknown model '{1}'"};
constexpr Text ModelHint = {"（0、1、2 か、起動時のダイアログの一覧にある機種名）",
                            ": 0, 1, 2 or the model as the start-up dialog lists it"};
constexpr Text TooManyColours = {"機種 {1} の光色は {2} つですが、{3} 色が指定されています",
                                 "the model {1} has {2} colour slot(s); {3} colour(s) given"};
constexpr Text TooFewColours = {"機種 {1} には、起動時のダイアログと同じく {2} 色の指定が必要です",
                                "the model {1} needs {2} colour(s), as the start-up dialog asks for them"};
constexpr Text BadColours = {
    "'{1}': 光色は 昼白色 電球色 青色 緑色 その他 (daylight bulb blue green other) から1つか2つを、カンマで区切って指定してください",
    "'{1}': the colours are one or two of 昼白色 電球色 青色 緑色 その他 (daylight bulb blue green other), separated by a comma"};
constexpr Text SettingsCodePage = {"{1}: このシステムのコードページではファイル名にできません",
                                   "{1}: the name cannot be a file name in this system's code page"};
constexpr Text UsesSecondColour = {"{1}: {2} {3} が光色２を使っていますが、機種 1 の光色は1つです",
                                   "{1}: {2} {3} uses 光色２; the model 1 has one colour slot"};
constexpr Text SiteTooLarge = {"サイトファイルとしては大きすぎます", "too large for a site file"};
constexpr Text SiteUnreadable = {"サイトファイルを読めません", "the site file cannot be read"};
constexpr Text SiteNotText = {"サイトファイルが UTF-8 のテキストでも Shift-JIS (CP932) のテキストでもありません",
                              "the site file is neither UTF-8 nor Shift-JIS (CP932) text"};
constexpr Text SiteChecked = {"{1}: 制御装置 {2} 台、問題はありません", "{1}: {2} controller(s), no problems"};

// A controller's line: {1} its name, {2} its port.
constexpr Text Named = {"{1} ({2}): ", "{1} ({2}): "};
constexpr Text CannotBeRead = {"設定読込ができません: {1}", "cannot be read: {1}"};
constexpr Text Holds = {"制御装置の設定は {1} と同じです", "holds {1}"};
// {3} NotOnScreenCount or ""; each line below reads the device's value, then the file's.
constexpr Text ToWrite = {"{1} 項目{3}を書き込みます（制御装置 -> {2}）:", "{1} field(s) to write{3}, device -> {2}:"};
constexpr Text ClockOff = {"時計が {1} ずれています: 合わせます", "clock off by {1}: to set"};
constexpr Text DriftSeconds = {"{1} 秒", "{1} s"};
constexpr Text Written = {"設定書込と照合が完了しました", "written"};
constexpr Text ClockWasSet = {"時計を合わせました", "clock set"};
constexpr Text WrittenClockSet = {"設定書込と照合が完了し、時計を合わせました", "written, clock set"};
constexpr Text VerifyFields = {"照合: {1} 項目が異なります", "verify: {1} field(s) differ"};
constexpr Text FailedWith = {"{1}: {2}", "{1}: {2}"};  // the result word, the message

// site status: the table's header row, then a row a controller.
constexpr Text StatusName = {"名前", "name"};
constexpr Text StatusPort = {"ポート", "port"};
constexpr Text StatusVersion = {"バージョン", "version"};
constexpr Text StatusDrift = {"時計のずれ", "drift"};
constexpr Text StatusCorrection = {"時刻補正", "correction"};
constexpr Text StatusSettings = {"設定", "settings"};
constexpr Text StatusHolds = {"{1} と同じ", "holds {1}"};
constexpr Text StatusDiffers = {"{1} と {2} 項目が異なる", "differs from {1} in {2} field(s)"};

// site status: a controller whose last write in the journal began and never
// ended; {1} its backup.
constexpr Text WriteInterrupted = {"書込が中断されました（装置の内容は不明）。復元用のバックアップ: {1}",
                                   "write interrupted (the device's contents are unknown); the backup to restore from: {1}"};
constexpr Text JournalUnreadableForStatus = {"作業記録 {1} を読めません。中断された書込は表示できません",
                                             "the journal {1} cannot be read: an interrupted write cannot be shown"};

// site backup.
constexpr Text BackedUp = {"バックアップしました", "backed up"};
constexpr Text BackupFailed = {"失敗 {1}: {2}", "FAILED {1}: {2}"};
// {1} the backup file, {2} the system's reason or "".
constexpr Text BackupUnwritable = {"バックアップ {1} を書き込めません{2}", "the backup {1} cannot be written{2}"};
constexpr Text BackupFolder = {"バックアップ先: {1}", "backup: {1}"};
constexpr Text NoBackupFolder = {"バックアップ用の新しいフォルダを作れません", "no new folder can be made for the backup"};
constexpr Text JournalStopped = {"作業記録 {1} に書き込めません。中止しました", "the journal {1} cannot be written; stopped"};
constexpr Text SiteJsonUnwritable = {"{1} に書き込めません", "{1} cannot be written"};

// A writing run (apply, backup) finds the site held by another: {1} the site
// file, {2} the holder's process id, {3} its host, {4} when it started.
constexpr Text SiteHeld = {"{1} は別の実行が使っています（プロセス {2}、ホスト {3}、開始 {4}）。その実行が終わってから、もう一度実行してください",
                           "{1} is held by another run (process {2} on {3}, started {4}); run again once it has ended"};
constexpr Text SiteHeldUnknown = {"{1} は別の実行が使っています。その実行が終わってから、もう一度実行してください",
                                  "{1} is held by another run; run again once it has ended"};
// {1} the lock file, {2} the system's reason.
constexpr Text SiteNotLocked = {"{1} をロックできません（{2}）", "{1} cannot be locked ({2})"};

// site apply.
constexpr Text NotTerminal = {"端末ではないため、何も書き込みませんでした。確認なしで書き込むには --yes を指定してください",
                              "not on a terminal: nothing written; give --yes to write without asking"};
constexpr Text InterruptedInBackup = {"バックアップ中に中断しました。何も書き込んでいません",
                                      "interrupted during the backup: nothing written"};
constexpr Text InterruptedNothingWritten = {"中断しました。何も書き込んでいません", "interrupted: nothing written"};
constexpr Text NothingToWrite = {"書き込むものはありません", "nothing to write"};
constexpr Text NothingWritten = {"何も書き込みませんでした", "nothing written"};
// The question: {1} the controllers written, {2} the clocks set. y or yes
// answers it; anything else writes nothing.
constexpr Text AskWriteAndClock = {"{1}台に書き込み、{2}台の時計を合わせます。よろしいですか？ [y/N] ",
                                   "write {1} controller(s) and set {2} clock(s)? [y/N] "};
constexpr Text AskWrite = {"{1}台に書き込みます。よろしいですか？ [y/N] ", "write {1} controller(s)? [y/N] "};
constexpr Text AskClock = {"{2}台の時計を合わせます。よろしいですか？ [y/N] ", "set {2} clock(s)? [y/N] "};
// The apply child's, when it does not write.
constexpr Text DeviceChanged = {"制御装置の設定がバックアップの後に変わっています。書き込みませんでした（もう一度 site apply で計画からやり直してください）",
                                "the device's settings changed after its backup: not written (run site apply again for a new plan)"};
constexpr Text IntentUnwritten = {"作業記録 {1} に書き込めないため、書き込みませんでした",
                                  "not written, as the journal {1} cannot be written"};
constexpr Text JournalNoMore = {"作業記録 {1} に書き込めません。その後の制御装置には何もしていません",
                                "the journal {1} cannot be written; no controller was started after that"};

// site plan -o, site apply --plan.
constexpr Text PlanSaved = {"計画を保存しました: {1}", "plan saved: {1}"};
constexpr Text PlanIsSiteFile = {"{1}: サイトのファイルです。計画には別のファイルを指定してください",
                                 "{1}: is a file of the site; the plan needs a file of its own"};
constexpr Text PlanUnwritable = {"計画 {1} を書き込めません", "the plan {1} cannot be written"};
constexpr Text InterruptedNoPlan = {"中断しました。計画は保存していません", "interrupted: no plan saved"};
// {1} --clock or --clock-drift.
constexpr Text PlanFixesClock = {"--plan と {1} は一緒に指定できません（どの時計を合わせるかは計画が決めています）",
                                 "{1} cannot go with --plan: the plan says which clocks are set"};
// {1} the plan file; {2} the system's reason or "".
constexpr Text PlanUnreadable = {"計画 {1} を読めません{2}", "the plan {1} cannot be read{2}"};
constexpr Text PlanTooLarge = {"{1}: このサイトの計画としては大きすぎます", "{1}: too large for a plan of this site"};
constexpr Text PlanNotJson = {"{1}: JSON として読めません（途中で切れているか、壊れています）",
                              "{1}: not JSON (cut short or damaged)"};
constexpr Text NotAPlan = {"{1}: dimctl site plan -o で保存した計画ではありません",
                           "{1}: not a plan saved by dimctl site plan -o"};
// {2} where: "controllers[2].image".
constexpr Text PlanDamaged = {"{1}: 計画が壊れています（{2}）", "{1}: the plan is damaged ({2})"};
// {2} the controller's name, {3} its port, {4} the site file.
constexpr Text PlanOfAnotherSite = {"{1}: このサイトの計画ではありません（{4} に制御装置 {2} ({3}) がありません）",
                                    "{1}: not a plan of this site ({4} has no controller {2} on {3})"};
// A controller the plan's write is not made to, after "name (port): ".
constexpr Text PlanNotRead = {"計画のときに読めなかったため、書き込みません",
                              "could not be read when the plan was made: not written"};
constexpr Text SettingsChanged = {"{1} が計画の後に変わったため、書き込みません", "{1} changed since the plan: not written"};
constexpr Text DeviceChangedSincePlan = {"制御装置の設定が計画の後に変わったため、書き込みません",
                                         "the device's settings changed since the plan: not written"};
constexpr Text BothChanged = {"{1} も制御装置の設定も計画の後に変わったため、書き込みません",
                              "{1} and the device's settings changed since the plan: not written"};

// site restore.
constexpr Text NoBackupGiven = {"戻すバックアップのフォルダが指定されていません（--from FOLDER）",
                                "no backup folder given (--from FOLDER)"};
// The folder's site.json: {1} its path; {2} the system's reason or "".
constexpr Text SiteJsonUnreadable = {
    "{1} を読めません{2}。--from には site backup か site apply が作ったフォルダを指定してください",
    "{1} cannot be read{2}; --from takes a folder that site backup or site apply made"};
constexpr Text SiteJsonNotJson = {"{1} はバックアップの site.json ではありません（JSON として読めません）",
                                  "{1} is not a backup's site.json (it does not read as JSON)"};
constexpr Text SiteJsonNoController = {"{1} には、このサイトの制御装置が1台もありません（別のサイトのバックアップですか？）",
                                       "{1} names no controller of this site (is it another site's backup?)"};
// A controller left alone: {1} the backup folder.
constexpr Text NotInBackup = {"バックアップ {1} にはこの制御装置がありません: そのままにします",
                              "not in the backup {1}: left alone"};
constexpr Text NotBackedUpThere = {"バックアップ {1} ではこの制御装置を読み出せていません: そのままにします",
                                   "its backup in {1} had failed: left alone"};
// {1} the backup file, {2} why it would not load.
constexpr Text BackupUnloadable = {"バックアップ {1} を読み込めません: {2}。書き込みません",
                                   "the backup {1} cannot be loaded: {2}; not written"};
constexpr Text NotAFileName = {"このシステムのコードページではファイル名にできません",
                               "the name cannot be a file name in this system's code page"};
constexpr Text Restored = {"復元と照合が完了しました", "restored"};
constexpr Text AskRestore = {"{1}台をバックアップの内容に戻します。よろしいですか？ [y/N] ",
                             "restore {1} controller(s) from the backup? [y/N] "};

// site report.
constexpr Text ReportIsSiteFile = {"{1}: サイトのファイルです。レポートには別のファイルを指定してください",
                                   "{1}: is a file of the site; the report needs a file of its own"};
constexpr Text InterruptedNoReport = {"中断しました。レポートは書き込んでいません", "interrupted: no report written"};
constexpr Text JournalUnreadable = {"作業記録 {1} を読めません。最後の適用は表示しません",
                                    "the journal {1} cannot be read: no last apply is shown"};
constexpr Text ReportDone = {"{1} を書き出しました", "{1} written"};

// The last line of every verb that reads the controllers: {1} how many
// there are, {2} hold their settings, {3} differ, {4} were not read.
constexpr Text StatesSummary = {"制御装置 {1} 台: 設定どおり {2} 台、違いあり {3} 台、接続できず {4} 台",
                                "{1} controller(s): {2} hold their settings, {3} differ, {4} could not be read"};
// backup's: {1} how many, {2} backed up, {3} not.
constexpr Text BackupSummary = {"制御装置 {1} 台: バックアップ済み {2} 台、失敗 {3} 台",
                                "{1} controller(s): {2} backed up, {3} failed"};
// apply's, after StatesSummary ({1}) of what the backup found: of those to be
// written (settings or clock), {2} were, {3} refused the write, {4} failed
// in it (the line, or a verify that differs), {5} were not written (no yes,
// Ctrl+C, no backup).
constexpr Text ApplySummary = {"{1}。書き込み済み {2} 台、拒否 {3} 台、失敗 {4} 台、書き込まず {5} 台",
                               "{1}; {2} written, {3} refused, {4} failed, {5} not written"};
// Before the question: the controllers it will not write, named ({1}, joined by NameJoin).
constexpr Text NotReadNotWritten = {"接続できなかった {1} には書き込みません。",
                                    "{1}: could not be read, not written. "};
constexpr Text NotBackedUpNotWritten = {"バックアップできなかった {1} には書き込みません。",
                                        "{1}: could not be backed up, not written. "};
constexpr Text NameJoin = {"、", ", "};

// site log, and the report page's last write: the journal's verbs in words;
// a verb not here is shown as the journal has it.
struct JournalWord {
  const char* journal;
  Text words;
};
constexpr JournalWord JournalVerbs[] = {{"backup", {"バックアップ", "backup"}},
                                        {"apply", {"設定書込", "write"}},
                                        {"clock", {"時計合わせ", "clock"}},
                                        {"restore", {"復元", "restore"}}};
// The results of what went through; any other but a write's intent (begun,
// before its first frame, which its own result follows) is a failure.
constexpr const char* DoneResults[] = {"done", "written", "set", "restored"};
constexpr const char* BegunResult = "begun";
constexpr Text LogDone = {"完了", "done"};
constexpr Text LogBegun = {"開始", "begun"};
// An intent that is its controller's last write line: the write never ended.
constexpr Text LogInterrupted = {"開始（中断）", "begun (interrupted)"};
constexpr Text LogFailed = {"失敗: {1}", "failed: {1}"};
constexpr Text LogFields = {"{1} 項目", "{1} field(s)"};
constexpr Text LogDrift = {"ずれ {1} 秒", "drift {1} s"};
constexpr Text LogDriftSet = {"ずれ {1} 秒、{2} に合わせた", "drift {1} s, set to {2}"};
constexpr Text LogBackup = {"バックアップ {1}", "backup {1}"};
// The last line: {1} the events shown, then LogSkipped when lines were passed over.
constexpr Text LogShown = {"記録 {1} 件", "{1} event(s)"};
constexpr Text LogSkipped = {"（JSON でないか項目の欠けた {1} 行は飛ばしました）",
                             "; {1} line(s) skipped: not JSON or lacking keys"};
constexpr Text SinceValue = {"--since には YYYY-MM-DD か YYYY-MM-DDThh:mm を指定してください",
                             "--since takes YYYY-MM-DD or YYYY-MM-DDThh:mm"};
constexpr Text NoJournalYet = {"作業記録 {1} はまだありません", "no journal {1} yet"};
constexpr Text JournalNotRead = {"作業記録 {1} を読めません", "the journal {1} cannot be read"};

}  // namespace dimctl::texts
