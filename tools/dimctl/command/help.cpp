/*
 * Builds what dimctl prints about its own usage, in Japanese or English, from constant text blocks
 * and one table with an entry per verb. A lookup by verb name yields an entry; its synopsis is
 * laid out under the usage heading, and the long help then adds the description, options, notes,
 * examples and exit statuses in a fixed order. An entry holds just what is particular to its verb,
 * and its Shared value selects the common blocks, so one wording serves several verbs. The only
 * state is this constant data, so the functions can be called in any order, and an unknown verb
 * gives an empty string. The blocks carry their own line ends while the assembling functions add
 * the blank lines between them, so an edit has to keep both halves in step.
 */
#include "tools/dimctl/command/help.h"

#include <cstdint>

#include "tools/dimctl/platform/text_columns.h"

namespace dimctl {
namespace {

using texts::Text;

// The Japanese text comes first and the English second in each Text here. This heading has no line
// end because the first usage line follows it directly, and Synopsis takes the indent of the later
// lines from its width, so rewording it moves them along without another edit.
constexpr Text UsageHeading = {"使い方: ", "usage: "};
// Shared by the help of a single verb and that of the program. The whole help of "site" goes
// without it, since that entry lists verbs and options together in its description.
constexpr Text OptionsHeading = {"オプション:\n", "options:\n"};
// Printed by Tail alone, which puts a blank line before it and the example commands straight after
// it.
constexpr Text ExamplesHeading = {"例:\n", "examples:\n"};
// The description starts at column 19, counted from 0, like those in the shared option blocks, so
// the lines align when VerbHelp joins them. The program's help and the whole help of "site" use
// narrower columns (17 and 13) and have their own -h line, so a change of wording here has to be
// repeated there.
constexpr Text HelpOption = {"  -h, --help       このヘルプ\n", "  -h, --help       this help\n"};

// The numbers are written out here and not taken from the Exit constants in command/args.h, so the
// two have to be changed together. The last sentence is a ranking and not a numeric maximum of
// convenience: by it, a run whose ports end with 0, 1 and 3 reports 3, and one interrupted port
// makes it 130. Tail closes each help with this block, so it has to fit file verbs, device verbs
// and site verbs alike.
constexpr Text ExitStatuses = {
    "終了コード:\n"
    "  0    完了。ファイル同士、または制御装置とファイルが同じ\n"
    "  1    違いがある、設定が入力チェックに通らない、または制御装置が書込を拒否した\n"
    "  2    使い方の誤り、またはファイルを読み書きできない（ポートは開きません）\n"
    "  3    通信の失敗: ポート、回線、または制御装置の応答\n"
    "  130  中断（Ctrl+C）\n"
    "複数のポートでは、いちばん悪いポートのものになります（悪い順に 130、3、2、1）。\n",
    "exit status:\n"
    "  0    done; the files or the device and the file are the same\n"
    "  1    a difference, a rule the settings break, or a write the device refused\n"
    "  2    bad usage, or a file that cannot be read or written (no port is opened)\n"
    "  3    a communication failure: the port, the line or the device's answers\n"
    "  130  interrupted (Ctrl+C)\n"
    "With many ports the worst of them: 130, then 3, 2, 1.\n"};

// Added to a verb's help when its entry has streams set, and to the program's help in any case. It
// tells what - means in general; which argument may be - is told in the option lines of the verb
// itself.
constexpr Text StreamsHelp = {
    "ファイル名に - を書くと、標準入力または標準出力になります。設定ファイルの\n"
    "バイトと JSON は、そのまま通ります（Windows でも同じです）。\n",
    "A file name of - is standard input or output: settings bytes and JSON pass\n"
    "through unchanged (also on Windows).\n"};

// Goes with the device verbs, whose options include --ports, and into the program's help. The
// sample covers each kind of line: the first is skipped because its first word starts with #,
// /dev/ttyUSB0 has no file of its own, so a write sends it the FILE.SDT of the command line, and
// the last two bring north.SDT and site-a.SDT. The text describes the format only; changing it
// here changes nothing in how a list is read.
constexpr Text PortsFileHelp = {
    "一覧ファイル（--ports LIST）: 1行に1ポートを書き、その後ろに空白かタブを置いて、\n"
    "そのポート用の設定ファイルを書くこともできます（read では書き出すファイル、\n"
    "write と verify では送る・比べるファイル）。空の行と、最初の語が # で始まる行は\n"
    "読み飛ばします。名前に空白は使えません。ポートごとに別の dimctl のプロセスが\n"
    "動き、最後に表（または JSON）が出ます:\n"
    "  # street.txt\n"
    "  /dev/ttyUSB0\n"
    "  /dev/ttyUSB1              north.SDT\n"
    "  rfc2217://site-a:2001     site-a.SDT\n",
    "The port list (--ports LIST): one port a line, then, after spaces or a tab,\n"
    "optionally a settings file of that port's own (read: the file to write;\n"
    "write, verify: the file to send or compare). Empty lines and lines whose\n"
    "first word starts with # are skipped; names hold no spaces. Each port gets\n"
    "a dimctl process of its own, and the run ends with a table (or JSON):\n"
    "  # street.txt\n"
    "  /dev/ttyUSB0\n"
    "  /dev/ttyUSB1              north.SDT\n"
    "  rfc2217://site-a:2001     site-a.SDT\n"};

// Used for show and diff, whose labels are what the language changes. Export, import and report
// word --lang in their own options instead, because they have to say which part of the output
// stays the same in both languages; the device and site blocks carry a --lang line too. Adding
// this block to one of those would list the option twice.
constexpr Text LabelLangHelp = {"  --lang ja|en     表示の言語: 日本語（既定）または英語\n",
                                "  --lang ja|en     labels in Japanese (the default) or English\n"};

// The Japanese colour words stay in the English text as well, because they are values the user can
// type and not labels to translate. Show, diff and report print this block in full, while the
// device verbs have a short line that points to dimctl show, so the details need changing in this
// one place.
constexpr Text ModelColoursHelp = {
    "  --model 0|1|2    照明器具の機種。起動設定の画面と同じく、0 Ptype（グローブ部\n"
    "                   調光なし）、1 Ktype グローブ部１色、2 Ktype グローブ部２色\n"
    "  --colours A[,B]  光色１と光色２の色: 昼白色 電球色 青色 緑色 その他\n"
    "                   （または daylight bulb blue green other）。指定しなければ、\n"
    "                   色は 光色１、光色２ のように番号で表示する\n",
    "  --model 0|1|2    the luminaire model, as the start-up dialog offers it:\n"
    "                   0 without globe dimming, 1 globe with one colour, 2 with two\n"
    "  --colours A[,B]  the globe colours of slot 1 and 2: 昼白色 電球色 青色 緑色\n"
    "                   その他 (or daylight bulb blue green other); without them\n"
    "                   a colour is shown as its slot, 光色１ or 光色２\n"};

// Complete in itself: it has --json, --lang and the model options beside the port options, so
// SharedOptions adds no other block to it. The usage lines of clock, correction and version show
// just PORT, which makes this the place where --port and --ports are explained for them. The
// limits (0 to 100 retries, 0.1 to 600 seconds, default 5) are plain text in both languages, so a
// changed limit has to be entered twice here.
constexpr Text DeviceOptionsHelp = {
    "  PORT             COMn、デバイスのパス、socket://HOST:PORT、\n"
    "                   または rfc2217://HOST:PORT\n"
    "  --port PORT      複数ポートで扱うポートの1つ。ポートごとに繰り返す\n"
    "  --ports LIST     複数ポートで扱うポートを一覧ファイル LIST から読む\n"
    "                   （- は標準入力）\n"
    "  --retries N      失敗した転送を、最初から N 回までやり直す（0～100）\n"
    "  --connect-timeout S\n"
    "                   ポート URL の接続を S 秒まで待つ（0.1～600、既定 5）\n"
    "  --trace FILE     送受信したすべてのフレームを、時刻付きで FILE に記録する\n"
    "                   （複数ポートではポートごとに FILE.<ポート>）\n"
    "  --json           結果を JSON で標準出力に出す（docs/dimctl-json.md）\n"
    "  --lang ja|en     表示（結果、メッセージ、使い方の誤り、表）の言語: 日本語\n"
    "                   （既定）または英語。JSON のキーと値はどちらでも英語のまま\n"
    "  --model, --colours\n"
    "                   違いを表示するときの機種と光色（dimctl show と同じ）\n",
    "  PORT             COMn, a device path, socket://HOST:PORT or\n"
    "                   rfc2217://HOST:PORT\n"
    "  --port PORT      one port of a many-port run; give it again for each port\n"
    "  --ports LIST     the ports of a many-port run from the file LIST (- for stdin)\n"
    "  --retries N      run a failed transfer again from its start, up to N times\n"
    "                   (0-100)\n"
    "  --connect-timeout S\n"
    "                   a port URL's connect may take S seconds (0.1-600, default 5)\n"
    "  --trace FILE     every frame sent and received, with its time, in FILE\n"
    "                   (with many ports, FILE.<port> for each)\n"
    "  --json           the result as JSON on stdout (docs/dimctl-json.md)\n"
    "  --lang ja|en     what the verb prints, its results, messages, usage errors and\n"
    "                   table, in Japanese (the default) or English; JSON keeps its\n"
    "                   English keys and words\n"
    "  --model, --colours\n"
    "                   how differences are worded, as for dimctl show\n"};

// Kept apart from the other site options because site check and site log have no --jobs; their
// entries use Shared::Site, which leaves this line out.
constexpr Text SiteJobsHelp = {"  --jobs N         同時に扱う制御装置の数（既定は全台。ただし256台まで）\n",
                               "  --jobs N         controllers at once (default all, up to 256)\n"};

// For the verbs that work on controllers. Site log takes --only too but describes it in its own
// options, since there it picks journal events and not controllers to connect to. The last
// sentence matters to users: a faulty row stops the run even when --only does not name it.
constexpr Text SiteOnlyHelp = {
    "  --only NAME,...  名前を挙げた制御装置だけを扱う（カンマで区切る。大文字と\n"
    "                   小文字は区別しない）。サイトファイルは全体を確かめる\n",
    "  --only NAME,...  only the controllers named (separated by commas, compared\n"
    "                   without case); the whole site file is still checked\n"};

// Belongs to both site groups. The usage lines of the single site verbs leave --lang out, so in
// the help of such a verb this block is where the option appears; the joint synopsis mentions it
// once through SiteUsageNote.
constexpr Text SiteLangHelp = {
    "  --lang ja|en     表示の言語: 日本語（既定）または英語。JSON、作業記録、\n"
    "                   site.json、バックアップのフォルダ、レポートのページは\n"
    "                   どちらでも同じ\n",
    "  --lang ja|en     what the verb prints, in Japanese (the default) or English;\n"
    "                   the JSON, the journal, site.json, the backup folders and\n"
    "                   the report page are the same in both\n"};

// Follows the options in the help of each site verb and the description in the whole help of
// "site". Its exit status paragraph narrows the general table of ExitStatuses, which is printed
// further down in the same help: with one controller that differs and one that cannot be read, the
// run ends with 3, not 1. A change to either text should be compared with the other, as the reader
// sees both.
constexpr Text SiteFileHelp = {
    "SITE.csv: 見出し行と、1行に1台の制御装置。見出しは1つずつ日本語でも英語でも\n"
    "よく、順序は自由: 名前 (name)、ポート (port)、機種 (model)、光色 (colours)、\n"
    "設定ファイル (settings)、省略できる 備考 (note)。空の行（,,,,, や空白だけの\n"
    "行）は飛ばします。設定ファイルと、ポートに相対パスで書いた装置（./pty1 など）\n"
    "は、サイトファイルのフォルダから探します（URL、COM3、絶対パスはそのまま）。\n"
    "UTF-8（BOM あり・なし）または Shift-JIS。どの動詞もまずサイト全体を確かめ、\n"
    "問題があれば、どのポートも開く前に終了コード 2 で終わります。\n"
    "制御装置を読む動詞は、最後に1行で台数をまとめます（設定どおり、違いあり、\n"
    "接続できず）。\n"
    "終了コードは、いちばん悪い制御装置のものです: 1台でも接続できないか読めなければ\n"
    "3、そうでなく設定どおりでない装置があれば 1。バックアップのファイルを\n"
    "書けなければ 2。\n",
    "SITE.csv: a header row, then a controller a row. Each heading in English or\n"
    "Japanese, in any order: name (名前), port (ポート), model (機種),\n"
    "colours (光色), settings (設定ファイル) and optionally note (備考). Blank rows\n"
    "(,,,,, or spaces alone) are skipped. The settings files, and a device path in\n"
    "port that is relative (./pty1), are taken from the site file's folder (URLs,\n"
    "COM3 and absolute paths stay as written). UTF-8 (with or without BOM) or\n"
    "Shift-JIS. Every site verb checks the whole site first and exits 2 before any\n"
    "port opens when it finds a problem. A verb that reads the controllers ends\n"
    "with a line of counts (they hold their settings, differ, could not be read).\n"
    "The exit status is the worst controller's: 3 when one could not be reached or\n"
    "read, else 1 when one does not hold its settings; 2 when a backup file cannot\n"
    "be written.\n"};

// Without a line end, unlike the blocks above: SiteSynopsis hands it over as the last line of the
// synopsis and Synopsis adds the final newline. One added here would leave an extra line
// consisting of indent alone.
constexpr Text SiteUsageNote = {"（どの動詞にも --lang ja|en を付けられます）",
                                "(every site verb also takes --lang ja|en)"};

// The options a verb's own are followed by.
enum class Shared : uint8_t { None, Labels, ModelColours, Device, Site, SiteJobs };

// An aggregate filled by position in the table below, so a new or moved member means going through
// the entries too. The pointers refer to string literals, which live as long as the program, so
// entries can be handed out by address without any ownership.
struct Help {
  // The words after "dimctl", joined by one space. It is the lookup key and must be unique, since
  // the first match wins; for the site verbs the prefix "site " also puts their usage into the
  // joint synopsis.
  const char* verb;   // "show", "site apply"
  // The last line has no newline: Synopsis ends the text itself and turns each newline it meets
  // into a line break plus indent. The text is the same in both languages.
  const char* usage;  // a line each; nullptr for the site's whole help
  // Whole lines with the final newline included. VerbHelp adds one more newline after it, which
  // gives the blank line before the next section.
  Text what;
  // A pair of empty strings when the verb has none of its own. The options heading still has
  // something under it then, because the -h line follows in any case.
  Text options;       // the verb's own, before the shared ones
  // Decides more than the option lines: VerbHelp also takes from it whether the port list or the
  // site file is explained. A verb moved to another group therefore gains or loses a whole
  // section.
  Shared shared;
  // Also set for verbs such as clock and version that take no settings file, because --ports
  // accepts - for the list. It is false for report and for the site entries.
  bool streams;       // takes - for a standard stream
  // One text for both languages, printed as it stands, so it holds the two-space indent and a
  // newline after each line, the last included.
  const char* examples;
};

// The order of the entries counts in one place only: the joint site synopsis lists the site verbs
// as they come here. Lookup compares whole names, so "site" standing before "site check" does not
// hide it. Each description and option text is present in full in both languages, and no code
// compares the two, so an edit to one side has to be carried over to the other by hand. The list
// of verbs in the program's help is not made from this table but passed in by the caller, so a new
// verb has to be added there as well.
constexpr Help Helps[] = {
    {"show", "dimctl show FILE.SDT [--lang ja|en] [--model N] [--colours A,B]",
     {"設定ファイルのすべての設定を、メイン画面と同じ言葉で表示します。無効の項目や\n"
      "未設定の項目も、画面と同じように表示します。\n",
      "Prints every setting of the file as the main window labels it; the fields\n"
      "that are off or unset as the panels show them.\n"},
     {"", ""}, Shared::Labels, true,
     "  dimctl show demo.SDT\n"
     "  dimctl show demo.SDT --lang en --model 2 --colours 昼白色,電球色\n"
     "  dimctl import edited.json -o - | dimctl show -\n"},
    {"diff", "dimctl diff A.SDT B.SDT [--json] [--lang ja|en] [--model N] [--colours A,B]",
     {"2つの設定ファイルで値の違う項目を表示します。最初の行で両方の側と項目の数を\n"
      "示し（A.SDT -> B.SDT: N 項目が異なります:）、続いて1行に1項目ずつ:\n"
      "  レコード [ステップ|時間帯] 項目: A の値 -> B の値\n"
      "画面で設定する項目が先、画面に表示されない値（この機種にはない項目、内部値）\n"
      "はその後で、何であるかを添えて表示します。同じときは何も表示しません。\n",
      "Prints the fields in which the two files differ, after a line that names\n"
      "the sides and counts the fields (A.SDT -> B.SDT: N field(s) differ:), one a\n"
      "line:\n"
      "  RECORD [STEP|BAND] FIELD: VALUE-IN-A -> VALUE-IN-B\n"
      "The fields set on screen first, then the values no panel shows (fields the\n"
      "model has not, internal values), each saying what it is. Nothing when the\n"
      "files are the same.\n"},
     {"  --json           違いを JSON で出す。項目ごとに、レコード、スケジュール、\n"
      "                   ステップか時間帯、項目名と、\"a\" と \"b\" の下にそれぞれの値\n"
      "                   （言葉とファイルのバイト）が入る（docs/dimctl-json.md）\n",
      "  --json           the differences as JSON: each by record, schedule, step or\n"
      "                   band and field, with the value in words and its bytes\n"
      "                   under \"a\" and \"b\" (docs/dimctl-json.md)\n"},
     Shared::Labels, true,
     "  dimctl diff before.SDT after.SDT\n"
     "  dimctl diff before.SDT after.SDT --json --lang en\n"
     "  dimctl import edited.json -o - | dimctl diff site.SDT -\n"},
    {"export", "dimctl export FILE.SDT [-o FILE.json] [--lang ja|en]",
     {"設定を JSON（docs/settings-json.md）にして FILE.json に書きます。-o が無ければ\n"
      "標準出力に出します。ファイルは、全部書けたときだけ作られます。\n",
      "Writes the settings as JSON (docs/settings-json.md) to FILE.json, or to\n"
      "stdout without -o. The file is written whole or not at all.\n"},
     {"  -o FILE.json     書き出す JSON ファイル（- は標準出力。UTF-8 のバイトで出る）\n"
      "  --lang ja|en     メッセージの言語: 日本語（既定）または英語。JSON は\n"
      "                   どちらでも同じ\n",
      "  -o FILE.json     the JSON file to write (- for stdout, as UTF-8 bytes)\n"
      "  --lang ja|en     the messages in Japanese (the default) or English; the JSON\n"
      "                   is the same in both\n"},
     Shared::None, true,
     "  dimctl export demo.SDT -o demo.json\n"
     "  dimctl read COM3 -o - | dimctl export - -o COM3.json\n"},
    {"import", "dimctl import FILE.json -o FILE.SDT [--no-rules] [--lang ja|en]",
     {"JSON（docs/settings-json.md）から設定ファイルを作ります。各値がその項目の範囲に\n"
      "あるか（外れていれば終了コード 2）と、メイン画面が設定を記憶する前と同じ入力\n"
      "チェック（通らなければ終了コード 1）を確かめ、最初の誤りの値を JSON の場所で\n"
      "示します。FILE.SDT は、全部書けたときだけ作られます。\n",
      "Makes a settings file from JSON (docs/settings-json.md). Every value must lie\n"
      "in its field's domain (exit status 2 otherwise) and the settings must pass\n"
      "the checks the main window makes before it stores them (exit status 1\n"
      "otherwise); the first offending value is named by its JSON path. FILE.SDT is\n"
      "written whole or not at all.\n"},
     {"  -o FILE.SDT      書き出す設定ファイル（- は標準出力）\n"
      "  --no-rules       範囲だけを確かめる（制御装置から読み込んだファイルと同じ）\n"
      "  --lang ja|en     メッセージの言語: 日本語（既定）または英語。メッセージが\n"
      "                   示す JSON の場所はそのまま\n",
      "  -o FILE.SDT      the settings file to write (- for stdout)\n"
      "  --no-rules       check only the domain, as for a file read from a device\n"
      "  --lang ja|en     the messages in Japanese (the default) or English; the JSON\n"
      "                   paths they name stay as they are\n"},
     Shared::None, true,
     "  dimctl import demo.json -o demo.SDT\n"
     "  dimctl import - -o demo.SDT < demo.json\n"
     "  dimctl import demo.json -o - | dimctl write COM3 -\n"},
    {"report",
     "dimctl report FILE.SDT -o REPORT.html [--title TEXT] [--model N] [--colours A,B] [--lang ja|en]\n"
     "dimctl report --from-port PORT -o REPORT.html [--title TEXT] [--model N] [--colours A,B] [--lang ja|en]",
     {"FILE.SDT の設定、または制御装置の設定を、A4 で印刷できる1つの HTML ファイルに\n"
      "します: 5つの期間の年間表（重なりは赤）、有効な各スケジュールの1日のリング部と\n"
      "グローブ部の調光値のグラフ、外部入力の時間帯、全項目の表と、承認・確認・作成の\n"
      "印の欄。ページは外から何も読み込まないので、どのブラウザでも開いて印刷できます。\n",
      "Writes the settings of FILE.SDT, or those a controller holds, as one\n"
      "self-contained HTML page, printable on A4:\n"
      "the five periods on a year strip (overlaps in red), each enabled schedule's day\n"
      "curve of ring and globe levels, the external-input bands, and every value in a\n"
      "table, with boxes for the 承認 / 確認 / 作成 stamps. The page fetches nothing;\n"
      "open it in any browser or print it.\n"},
     {"  -o REPORT.html   書き出すページ（全部書けたときだけ作られる）\n"
      "  --from-port PORT PORT の制御装置を dimctl read と同じく読み込み、その設定を\n"
      "                   レポートにする。1ページ目にポートとバージョンが出る\n"
      "  --title TEXT     ページの題名\n"
      "  --lang ja|en     メッセージの言語: 日本語（既定）または英語。ページは\n"
      "                   どちらでも日本語\n",
      "  -o REPORT.html   the page to write (written whole or not at all)\n"
      "  --from-port PORT read the controller on PORT as dimctl read does and report\n"
      "                   what it holds, with its port and version on the first page\n"
      "  --title TEXT     the page's title\n"
      "  --lang ja|en     the messages in Japanese (the default) or English; the page\n"
      "                   is Japanese in both\n"},
     Shared::ModelColours, false,
     "  dimctl report demo.SDT -o demo.html --title \"A棟\" --model 2 --colours 昼白色,電球色\n"
     "  dimctl report --from-port COM3 -o site.html\n"},
    {"read",
     "dimctl read PORT -o FILE.SDT\n"
     "dimctl read --port P [--port P ...] -o DIR/\n"
     "dimctl read --ports LIST -o DIR/",
     {"制御装置の6ブロックを設定ファイルに読み込みます（設定読込）。ファイルは、\n"
      "6ブロックすべてが届いて確かめに通ったときだけ書きます。複数のポートでは -o に\n"
      "フォルダを指定し、ポートごとに DIR/<ポート>.SDT を作ります（一覧ファイルに\n"
      "そのポートのファイルが書いてあれば、その名前）。\n",
      "Reads the six blocks of a controller into a settings file, written only when\n"
      "all six arrived and passed their checks. With many ports -o names a folder:\n"
      "DIR/<port>.SDT for each, unless the port list names the port's file.\n"},
     {"  -o FILE.SDT|DIR/ 書き出すファイル（- は標準出力。1ポートで --json の無いとき\n"
      "                   だけ）、複数のポートではフォルダ\n",
      "  -o FILE.SDT|DIR/ the file to write (- for stdout, one port and no --json),\n"
      "                   or with many ports the folder\n"},
     Shared::Device, true,
     "  dimctl read /dev/ttyUSB0 -o site.SDT\n"
     "  dimctl read --ports street.txt -o backup/ --json > read.json\n"
     "  dimctl read rfc2217://site-a:2001 -o - | dimctl show -\n"},
    {"write",
     "dimctl write PORT FILE.SDT [--verify]\n"
     "dimctl write --port P [--port P ...] FILE.SDT [--verify]\n"
     "dimctl write --ports LIST [FILE.SDT] [--verify]",
     {"設定ファイルを制御装置に書き込みます（設定書込）。ファイルは、設定ツールが\n"
      "開くときと同じく、先に確かめます。--verify を付けると、書込の後に読み返して\n"
      "照合します。\n",
      "Writes a settings file to a controller, checked first as the tool checks a\n"
      "file it loads; --verify reads it back and compares.\n"},
     {"  FILE.SDT         書き込む設定ファイル（- は標準入力）。--ports では、一覧\n"
      "                   ファイルでファイルを指定していないポートに送るファイル\n"
      "  --verify         書込の後にブロックを読み返し、違う項目を verify と同じく\n"
      "                   表示する\n",
      "  FILE.SDT         the settings to write (- for stdin); with --ports the file\n"
      "                   of every port the list names none for\n"
      "  --verify         read the blocks back and print what differs, as verify does\n"},
     Shared::Device, true,
     "  dimctl write COM3 site.SDT --verify\n"
     "  dimctl write --port /dev/ttyUSB0 --port /dev/ttyUSB1 site.SDT --verify\n"
     "  dimctl write --ports street.txt --verify --json\n"},
    {"verify",
     "dimctl verify PORT FILE.SDT\n"
     "dimctl verify --port P [--port P ...] FILE.SDT\n"
     "dimctl verify --ports LIST [FILE.SDT]",
     {"制御装置の6ブロックを設定ファイルと照合し、違う項目を diff と同じ形で表示\n"
      "します。site plan と同じく、各行は「制御装置の値 -> ファイルの値」です（JSON\n"
      "では \"device\" と \"file\"）。\n",
      "Compares a controller's six blocks with a settings file and prints the fields\n"
      "that differ as diff does; as in site plan, each line reads the device's value,\n"
      "then the file's (\"device\" and \"file\" in JSON).\n"},
     {"  FILE.SDT         比べる設定ファイル（- は標準入力）\n",
      "  FILE.SDT         the settings to compare with (- for stdin)\n"},
     Shared::Device, true,
     "  dimctl verify COM3 site.SDT\n"
     "  dimctl verify --ports street.txt site.SDT --json\n"
     "  dimctl verify --port COM3 --port COM4 site.SDT --lang en\n"},
    {"clock", "dimctl clock PORT [--set now|YYYY-MM-DDThh:mm]",
     {"制御装置の時計を読み出します。--set を付けると時計を合わせます。\n",
      "Reads a controller's clock, or sets it.\n"},
     {"  --set now|YYYY-MM-DDThh:mm\n"
      "                   時計をパソコンの現在時刻（now）か、指定の日時に合わせる\n"
      "                   （2000～2099年）\n",
      "  --set now|YYYY-MM-DDThh:mm\n"
      "                   set the clock to the computer's local time or to this time\n"
      "                   (years 2000-2099)\n"},
     Shared::Device, true,
     "  dimctl clock COM3\n"
     "  dimctl clock --ports street.txt --set now\n"
     "  dimctl clock COM3 --json\n"},
    {"correction", "dimctl correction PORT [--set +9|+6|+3|0|-3|-6|-9]",
     {"制御装置の1ヶ月あたりの時刻補正値を読み出します。--set を付けると設定します。\n",
      "Reads a controller's monthly time correction, or sets it.\n"},
     {"  --set +9|+6|+3|0|-3|-6|-9\n"
      "                   1ヶ月あたりの秒数（0 か none は補正無し）。日時設定の画面の\n"
      "                   表示（+ 9秒 など）でも指定できる\n",
      "  --set +9|+6|+3|0|-3|-6|-9\n"
      "                   the seconds a month (0 or none: no correction); the\n"
      "                   date/time dialog's labels (+ 9秒 ...) are taken too\n"},
     Shared::Device, true,
     "  dimctl correction COM3\n"
     "  dimctl correction --port COM3 --port COM4 --set -3\n"
     "  dimctl correction COM3 --json\n"},
    {"version", "dimctl version PORT", {"制御装置のバージョンを読み出します。\n", "Reads a controller's version.\n"},
     {"", ""}, Shared::Device, true,
     "  dimctl version COM3\n"
     "  dimctl version --ports street.txt\n"
     "  dimctl version COM3 --json\n"},

    // The site's whole help: every site verb in a line.
    {"site", nullptr,
     {"  check      すべての行と、行が示す設定ファイルを確かめる。装置には触れない\n"
      "  status     バージョン、時計のずれ、時刻補正値、設定どおりか\n"
      "  backup     各制御装置を DIR/<日時>/<名前>.SDT に読み出し、site.json も書く\n"
      "             （DIR の既定は、サイトファイルの横の backups/）\n"
      "  plan       apply で何が変わるか（装置の側 -> ファイルの側）。-o FILE で\n"
      "             計画を保存する\n"
      "  apply      バックアップしてから、違う装置だけに書き込んで照合する。--clock\n"
      "             を付けると、S 秒（既定 30）より多くずれた時計も合わせる。\n"
      "             --plan FILE: 保存した計画のとおりに書き込む\n"
      "  report     status と同じく全台を読み、1つの HTML ページ（A4）を書く: 全台の\n"
      "             一覧表（作業記録にある各装置の最後の apply 付き）と、各装置の\n"
      "             設定を dimctl report と同じ形で\n"
      "  restore    各装置を、バックアップのフォルダ（--from）にあるその装置の\n"
      "             ファイルの内容に戻す。手順は apply と同じ（ロック、バックアップ、\n"
      "             計画、確認、書込と照合）\n"
      "  log        作業記録を1件1行の言葉で（時刻、名前、ポート、何をしたか、結果）\n"
      "  -o         backup: フォルダ、plan: 計画、report: ページ（最後に全部を書く）\n"
      "  --from     restore: 戻すバックアップのフォルダ\n"
      "  --jobs N   同時に扱う制御装置の数（既定は全台。ただし256台まで）\n"
      "  --only NAME,...\n"
      "             名前を挙げた制御装置だけを扱う（大文字と小文字は区別しない）\n"
      "  --yes      確かめずに apply、restore する（端末から実行しないときは必須）\n"
      "  --lang     表示の言語: ja（既定）または en。status --json の JSON、作業記録、\n"
      "             site.json、バックアップのフォルダ、レポートのページはどちらでも\n"
      "             同じ\n"
      "  -h, --help このヘルプ（dimctl site VERB --help でその動詞のヘルプ）\n"
      "サイトファイルの横の作業記録 SITE.journal.jsonl に、バックアップと時計\n"
      "合わせのたびに制御装置ごとに1行、書込には最初の書込の前に予定の1行と、\n"
      "終わった後に結果の1行が追加されます。status と report は、始まって終わら\n"
      "なかった書込を示します。apply、restore と backup は実行中 SITE.lock でサイトを\n"
      "押さえ、2つ目はすぐに終了コード 2 で終わり、押さえている実行を示します。\n",
      "  check      every row and every settings file it names, no device touched\n"
      "  status     version, clock drift, correction, whether it holds its settings\n"
      "  backup     each controller into DIR/<date-time>/<name>.SDT, with site.json\n"
      "             (DIR: backups/ beside the site file)\n"
      "  plan       what apply would change, the device's side and the file's;\n"
      "             -o FILE saves the plan\n"
      "  apply      backup, write, verify each controller that differs; --clock also\n"
      "             sets clocks off by more than S seconds (default 30); --plan FILE\n"
      "             writes a saved plan as it is\n"
      "  report     reads every controller as status does and writes one HTML page,\n"
      "             A4: a table of them all (with each one's last apply from the\n"
      "             journal), then each one's settings as dimctl report draws them\n"
      "  restore    each controller back to its file in a backup folder (--from),\n"
      "             by apply's steps: lock, backup, plan, question, write, verify\n"
      "  log        the journal in words, an event a line (time, name, port, what,\n"
      "             result)\n"
      "  -o         backup: the folder; plan: the plan; report: the page (written\n"
      "             whole, at the end)\n"
      "  --from     restore: the backup folder to restore from\n"
      "  --jobs N   controllers at once (default all, up to 256)\n"
      "  --only NAME,...\n"
      "             only the controllers named (compared without case)\n"
      "  --yes      apply or restore without asking (needed when not on a terminal)\n"
      "  --lang     the language of what the verb prints: ja (the default) or en;\n"
      "             the JSON of status --json, the journal, site.json, the backup\n"
      "             folders and the report page are the same in both\n"
      "  -h, --help this help (dimctl site VERB --help: the verb's)\n"
      "The journal SITE.journal.jsonl beside the site file gets a line per\n"
      "controller for every backup and clock set, and for every write its intent\n"
      "before the first frame and its result after it; status and report show a\n"
      "write that began and never ended. apply, restore and backup hold SITE.lock\n"
      "while they run: a second one exits 2 at once, naming the holder.\n"},
     {"", ""}, Shared::None, false,
     "  dimctl site check 公園.csv\n"
     "  dimctl site status 公園.csv --json\n"
     "  dimctl site apply 公園.csv --clock --yes\n"
     "  dimctl site plan 公園.csv -o 計画.json\n"
     "  dimctl site apply 公園.csv --plan 計画.json\n"
     "  dimctl site report 公園.csv -o 公園.html\n"
     "  dimctl site restore 公園.csv --from backups/2026-12-26T091500\n"
     "  dimctl site log 公園.csv --since 2026-12-01\n"},
    {"site check", "dimctl site check SITE.csv",
     {"サイトファイルのすべての行と、行が示す設定ファイルを確かめます。制御装置には\n"
      "触れません。問題がなければ制御装置の台数を、あれば問題ごとに行番号と列の名前を\n"
      "示します。見出しの書き違い（colors、設定 など）には、意味していそうな見出しを\n"
      "示します。\n",
      "Checks every row of the site file and every settings file it names; no\n"
      "device is touched. Prints the number of controllers, or each problem after\n"
      "its line and column. A heading near a known one (colors, 設定) is named with\n"
      "the one it probably means.\n"},
     {"", ""}, Shared::Site, false, "  dimctl site check 公園.csv\n"},
    {"site status", "dimctl site status SITE.csv [--json] [--jobs N] [--only NAME,...]",
     {"サイトのすべての制御装置を読み、見出し行の下に1台1行で、バージョン、時計のずれ、\n"
      "時刻補正値、設定ファイルどおりか（違えば違う項目の数）を表に示します。\n"
      "何も書き込みません。\n",
      "Reads every controller of the site and prints a table under a header row,\n"
      "a row each: its version, clock drift and correction, and whether it holds\n"
      "its settings file (or in how many fields it differs). Writes nothing.\n"},
     {"  --json           同じ内容を JSON で標準出力に出す。キーと値はどちらの言語でも\n"
      "                   英語\n",
      "  --json           the same as JSON on stdout, with English keys and words in\n"
      "                   both languages\n"},
     Shared::SiteJobs, false,
     "  dimctl site status 公園.csv\n"
     "  dimctl site status 公園.csv --json > status.json\n"},
    {"site backup", "dimctl site backup SITE.csv [-o DIR] [--jobs N] [--only NAME,...]",
     {"すべての制御装置を、新しいフォルダ DIR/<日時>/ に読み出します。装置ごとに\n"
      "設定ファイル <名前>.SDT を作り、各装置のバージョン、時計と結果を site.json に\n"
      "書きます。サイトファイルの横の作業記録 SITE.journal.jsonl には、装置ごとに\n"
      "1行が追加されます。\n",
      "Reads every controller into a new folder DIR/<date-time>/, a settings file\n"
      "<name>.SDT each, with site.json saying what each gave (version, clock,\n"
      "result). The journal SITE.journal.jsonl beside the site file gets a line\n"
      "per controller.\n"},
     {"  -o DIR           バックアップを置くフォルダ（既定はサイトファイルの横の\n"
      "                   backups/。無ければ作る）\n",
      "  -o DIR           the folder of the backups (default backups/ beside the\n"
      "                   site file; made when it is not there)\n"},
     Shared::SiteJobs, false,
     "  dimctl site backup 公園.csv\n"
     "  dimctl site backup 公園.csv -o backups-2026\n"},
    {"site plan", "dimctl site plan SITE.csv [-o PLAN.json] [--json] [--clock] [--clock-drift S] [--jobs N] [--only NAME,...]",
     {"すべての制御装置を読み、site apply で書き込まれる内容を表示します。違う項目を\n"
      "1つずつ「装置の値 -> ファイルの値」で示し、設定どおりの装置はそう示します。\n"
      "制御装置には何も書き込みません。-o で保存した計画は、site apply がそのとおりに\n"
      "書き込みます: 計画の後に設定ファイルか装置の設定が変わった制御装置には\n"
      "書き込みません。\n",
      "Reads every controller and prints what site apply would write to it: each\n"
      "field that differs, the device's value first (device -> file), or that it\n"
      "holds its settings. Writes nothing to a controller. A plan saved with -o is\n"
      "what site apply writes as it is, and to no controller whose settings file\n"
      "or device changed since.\n"},
     {"  -o PLAN.json     計画を保存する: 装置ごとに、設定ファイルとその SHA-256、\n"
      "                   読んだ装置の設定の SHA-256、違う項目、時計、書き込む内容\n"
      "                   （全部を書けたときだけ作る。サイトのファイルは指定できない）\n"
      "  --json           計画を JSON で標準出力に出す（-o のファイルと同じ形）\n"
      "  --clock          S 秒より多くずれた時計を合わせる計画にする\n"
      "  --clock-drift S  --clock で合わせるずれの秒数（30～86400、既定 30）\n",
      "  -o PLAN.json     save the plan: per controller its settings file and its\n"
      "                   SHA-256, the SHA-256 of what the device held, the\n"
      "                   differences, the clock and what to write (written whole;\n"
      "                   not a file of the site)\n"
      "  --json           the plan as JSON on stdout, as -o saves it\n"
      "  --clock          plan to set each clock off by more than S seconds\n"
      "  --clock-drift S  how far off a clock may be before --clock sets it\n"
      "                   (30-86400 seconds, default 30)\n"},
     Shared::SiteJobs, false,
     "  dimctl site plan 公園.csv\n"
     "  dimctl site plan 公園.csv --clock -o 計画.json\n"},
    {"site apply", "dimctl site apply SITE.csv [--clock] [--clock-drift S] [--yes] [--jobs N] [--only NAME,...]\n"
                   "dimctl site apply SITE.csv --plan PLAN.json [--yes] [--jobs N] [--only NAME,...]",
     {"まず site backup と同じく全台をバックアップし、設定どおりでない制御装置だけに\n"
      "書き込んで照合します。バックアップできなかった装置には書き込みません。端末から\n"
      "実行すると、計画を示して一度だけ確かめます。そうでないときは --yes が必要です。\n"
      "書き込む直前に装置をもう一度読み、バックアップの後に変わっていれば\n"
      "書き込みません。作業記録 SITE.journal.jsonl には、バックアップと時計合わせの\n"
      "たびに1行、書込にはその前に予定の1行と後に結果の1行が追加されます。\n"
      "実行中は SITE.lock でサイトを押さえます。何も書き込まなかったときは、\n"
      "バックアップのフォルダも作業記録の行も残しません。\n"
      "--plan では、site plan で保存した計画の制御装置だけをバックアップし、計画の\n"
      "とおりに書き込みます。計画の後に設定ファイルか装置の設定が変わった制御装置には\n"
      "理由を示して書き込まず（終了コードは 1 以上）、ほかの装置は続けます。このサイト\n"
      "の計画でないファイル、壊れたファイルは、どのポートも開く前に終了コード 2。\n",
      "Backs up every controller as site backup does, then writes and verifies each\n"
      "one that does not hold its settings; a controller whose backup failed is\n"
      "never written. On a terminal it shows the plan and asks once; else --yes is\n"
      "needed. Right before its first write frame a controller is read again, and\n"
      "one that changed since its backup is not written. The journal\n"
      "SITE.journal.jsonl gets a line for every backup and clock set, and for every\n"
      "write its intent before and its result after. The run holds SITE.lock. An\n"
      "apply that writes nothing leaves neither a backup folder nor a journal line.\n"
      "With --plan it backs up the controllers of a plan saved by site plan alone\n"
      "and writes what the plan says; a controller whose settings file or\n"
      "device changed since the plan is not written, its line says why (the exit\n"
      "status is at least 1), and the others go ahead. A file that is no plan of\n"
      "this site, or is damaged, exits 2 before any port opens.\n"},
     {"  --clock          S 秒より多くずれた時計も、パソコンの時刻に合わせる\n"
      "  --clock-drift S  --clock で合わせるずれの秒数（30～86400、既定 30）\n"
      "  --plan PLAN.json site plan で保存した計画のとおりに書き込む（時計も計画の\n"
      "                   とおりで、--clock と --clock-drift は指定できない）\n"
      "  --yes            確かめずに書き込む（端末から実行しないときは必須）\n",
      "  --clock          also set each clock off by more than S seconds to the\n"
      "                   computer's time\n"
      "  --clock-drift S  how far off a clock may be before --clock sets it\n"
      "                   (30-86400 seconds, default 30)\n"
      "  --plan PLAN.json write what a plan saved by site plan says (the clocks\n"
      "                   too: --clock and --clock-drift cannot go with it)\n"
      "  --yes            apply without asking (needed when not on a terminal)\n"},
     Shared::SiteJobs, false,
     "  dimctl site apply 公園.csv\n"
     "  dimctl site apply 公園.csv --clock --yes\n"
     "  dimctl site apply 公園.csv --plan 計画.json\n"},
    {"site report", "dimctl site report SITE.csv -o SITE.html [--title TEXT] [--jobs N] [--only NAME,...]",
     {"site status と同じく全台を読み、A4 で印刷できる1つの HTML ページを書きます:\n"
      "全台の一覧表（作業記録にある各装置の最後の書込付き）と、各装置の設定を\n"
      "dimctl report と同じ形で。ページは全台を読み終えてから、全部を書き出します。\n"
      "印刷した各ページにサイトの名前とページ番号（n / N）が入ります。\n",
      "Reads every controller as site status does and writes one self-contained\n"
      "HTML page, printable on A4: a table of them all (with each one's last write\n"
      "from the journal), then each one's settings as dimctl report draws them. The\n"
      "page is written whole, after every controller was read. Every printed page\n"
      "names the site and is numbered (n / N).\n"},
     {"  -o SITE.html     書き出すページ。サイトのファイル（サイトファイル、作業記録、\n"
      "                   設定ファイル）は指定できない\n"
      "  --title TEXT     ページに載せるサイトの名前（既定はサイトファイルの名前）\n",
      "  -o SITE.html     the page to write; not a file of the site (the site file,\n"
      "                   its journal or a settings file)\n"
      "  --title TEXT     the site's name on its pages (default: the site file's name)\n"},
     Shared::SiteJobs, false, "  dimctl site report 公園.csv -o 公園.html\n"},
    {"site restore", "dimctl site restore SITE.csv --from FOLDER [--yes] [--jobs N] [--only NAME,...]",
     {"site backup か site apply が作ったバックアップのフォルダから、各制御装置を\n"
      "そのときの設定に戻します。どのファイルがどの装置のものかは、フォルダの\n"
      "site.json が示します。手順と安全策は apply と同じです: SITE.lock でサイトを\n"
      "押さえ、今の内容を新しいバックアップに読み出し、変わる項目を「装置の値 ->\n"
      "バックアップの値」で示して一度だけ確かめ（端末でないときは --yes が必要）、\n"
      "書き込む直前にもう一度読んでから書き込み、読み戻して照合します。作業記録\n"
      "SITE.journal.jsonl には、書込の予定と結果の行が verb \"restore\" で追加\n"
      "されます。フォルダにファイルのない装置（そこでバックアップに失敗した装置も）\n"
      "はそのままにし、ファイルを読み込めない装置には書き込みません（終了コード 1）。\n"
      "site.json が無いか JSON でないか、このサイトの装置が1台も無ければ、どの\n"
      "ポートも開く前に終了コード 2 で終わります。\n",
      "Puts each controller back to what a backup folder holds for it: a folder\n"
      "that site backup or site apply made, whose site.json says which controller\n"
      "each file is. The steps and safeguards are apply's: the run holds SITE.lock,\n"
      "backs up what each controller holds now into a new folder, shows what will\n"
      "change (device -> backup) and asks once (else --yes is needed), reads the\n"
      "controller again right before its first write frame, writes and verifies.\n"
      "The journal SITE.journal.jsonl gets each write's intent and result, verb\n"
      "\"restore\". A controller with no file in the folder (or whose backup there\n"
      "failed) is left alone; one whose file will not load is not written (exit\n"
      "status 1). A site.json that is missing, not JSON or names no controller of\n"
      "the site exits 2 before any port opens.\n"},
     {"  --from FOLDER    戻すバックアップのフォルダ（backups/<日時>/ など）\n"
      "  --yes            確かめずに書き込む（端末から実行しないときは必須）\n",
      "  --from FOLDER    the backup folder to restore from (backups/<date-time>/)\n"
      "  --yes            restore without asking (needed when not on a terminal)\n"},
     Shared::SiteJobs, false,
     "  dimctl site restore 公園.csv --from backups/2026-12-26T091500\n"
     "  dimctl site restore 公園.csv --from backups/2026-12-26T091500 --yes\n"},
    {"site log", "dimctl site log SITE.csv [--only NAME,...] [--since DATE]",
     {"サイトファイルの横の作業記録 SITE.journal.jsonl を、1件1行の言葉で示します:\n"
      "時刻、名前、ポート、何をしたか（バックアップ、設定書込、時計合わせ、復元）、\n"
      "結果（完了 / 開始 / 失敗: 理由。結果の続かなかった書込の開始は 開始（中断））、\n"
      "記録にあれば書き込んだ項目の数や時計のずれ、バックアップのファイル。\n"
      "JSON でない行や項目の欠けた行は飛ばし、最後にその数を示します。読むだけで、\n"
      "制御装置にも作業記録にも触れません。\n",
      "Shows the journal SITE.journal.jsonl beside the site file in words, an event\n"
      "a line: time, name, port, what was done (backup, write, clock, restore), the\n"
      "result (done / begun, a write's intent: begun (interrupted) when no result\n"
      "followed it / failed: why), where the journal has them the fields written\n"
      "or the clock's drift, and the backup file. Lines that are not JSON or lack\n"
      "a key are skipped and counted at the end. It only reads: no controller is\n"
      "touched and the journal is left as it is.\n"},
     {"  --only NAME,...  名前を挙げた制御装置の記録だけ（カンマで区切る。大文字と\n"
      "                   小文字は区別しない）\n"
      "  --since DATE     DATE（YYYY-MM-DD か YYYY-MM-DDThh:mm、記録の時刻のまま）\n"
      "                   から後の記録だけ\n",
      "  --only NAME,...  the events of the controllers named alone (separated by\n"
      "                   commas, compared without case)\n"
      "  --since DATE     events from DATE on (YYYY-MM-DD or YYYY-MM-DDThh:mm, as\n"
      "                   the journal's times have it)\n"},
     Shared::Site, false,
     "  dimctl site log 公園.csv\n"
     "  dimctl site log 公園.csv --only 北門 --since 2026-12-01\n"
     "  dimctl site log 公園.csv --since 2026-12-26T09:00 --lang en\n"},
};

// Returns a pointer into the constant table, valid for the whole run and not to be freed, or
// nullptr when no entry has that name. Both callers test for nullptr before they read a member.
const Help* Find(const std::string& verb) {
  // The comparison is exact, with case and spaces: "site check" is found, while "Site check" or
  // the same words with two spaces between them are not. The caller has to join the words of a
  // site verb with a single space first.
  for (const Help& h : Helps)
    if (verb == h.verb) return &h;
  // An unknown name is an ordinary outcome here, which the public functions pass on as an empty
  // string.
  return nullptr;
}

// "usage: " before the first line, the others indented under it.
std::string Synopsis(const std::string& lines, Lang lang) {
  // Kept as a string because it is used twice, as the start of the text and as the measure for the
  // indent.
  const std::string heading = UsageHeading.In(lang);
  std::string text = heading;
  // Copies the usage byte by byte and follows each newline with as many spaces as the heading has
  // columns. TextColumns is used and not size(): the Japanese heading takes 11 bytes in UTF-8, but
  // with double-width characters it fills 8 columns, while "usage: " takes 7 either way. Going by
  // bytes does no harm to Japanese text, because no byte of a multi-byte UTF-8 character equals a
  // newline. The three lines of read thus come out as one line after the heading and two indented
  // under it.
  for (const char c : lines) text += c == '\n' ? "\n" + std::string(TextColumns(heading), ' ') : std::string(1, c);
  // Ends the last usage line. The input must not end in a newline of its own, or a line of bare
  // spaces would come before this one.
  return text + "\n";
}

// Makes the synopsis of the "site" entry, which has no usage of its own, by collecting those of
// the site verbs. A site verb added to the table therefore shows up here without a change to this
// function.
std::string SiteSynopsis(Lang lang) {
  std::string lines;
  // The test for nullptr has to come first, as a std::string must not be made from a null pointer.
  // rfind with start position 0 can match only at the front, so it works as a prefix test; the
  // space in "site " leaves out the plain "site" entry. Each usage gets the newline it is stored
  // without, so that the next one starts on its own line. The eight site verbs give nine lines,
  // because site apply has two forms.
  for (const Help& h : Helps)
    if (h.usage && std::string(h.verb).rfind("site ", 0) == 0) lines += std::string(h.usage) + "\n";
  // Two more lines follow the collected ones, the pointer to the verbs' own help and the note on
  // --lang, which makes eleven in all. The note comes last because it has no newline, as Synopsis
  // expects of the end of its input.
  return Synopsis(lines + "dimctl site VERB --help\n" + SiteUsageNote.In(lang), lang);
}

// Turns the group of an entry into the option lines that follow the verb's own. The lines come
// without a heading or a blank line before them, so they join directly to those of the entry.
std::string SharedOptions(Shared shared, Lang lang) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point here
  // when a group is added to Shared.
  switch (shared) {
    // For export and import, whose own options are complete but for the -h line. The "site" entry
    // has this value too, but VerbHelp returns before it asks for its shared options.
    case Shared::None: return "";
    // The first block is made a std::string so that + joins strings. --lang comes before the model
    // options, the order in which the usage lines of show and diff name them.
    case Shared::Labels: return std::string(LabelLangHelp.In(lang)) + ModelColoursHelp.In(lang);
    // For report, which describes --lang itself because its page is Japanese in either language.
    case Shared::ModelColours: return ModelColoursHelp.In(lang);
    case Shared::Device: return DeviceOptionsHelp.In(lang);
    // For site check and site log, which take neither --jobs nor the common --only text.
    case Shared::Site: return SiteLangHelp.In(lang);
    // For the six site verbs that read or write controllers. The order is that of their usage
    // lines, --jobs and then --only, with the language last.
    case Shared::SiteJobs: return std::string(SiteJobsHelp.In(lang)) + SiteOnlyHelp.In(lang) + SiteLangHelp.In(lang);
  }
  // Reached only by a value that is none of the enumerators; it gives the function a result on
  // that path too.
  return "";
}

// The common end of the help for one verb, for "site" and for the program, so that each closes
// with examples and then the exit statuses. The examples must end in a newline, because the "\n"
// after them is meant to make a blank line and not to finish their last line.
std::string Tail(const char* examples, Lang lang) {
  // The text before this already ends its line, so the newline at the front shows as a blank line.
  // Starting with a std::string makes each following + an append to it.
  return std::string("\n") + ExamplesHeading.In(lang) + examples + "\n" + ExitStatuses.In(lang);
}

}  // namespace

// Gives the synopsis alone, without description or options, for the places where the full help
// would be too long. An empty result means that the verb has no entry, since a known verb yields
// at least the heading.
std::string VerbUsage(const std::string& verb, Lang lang) {
  const Help* h = Find(verb);
  if (!h) return "";
  // A null usage marks the "site" entry, whose synopsis is put together from the other entries.
  // The same mark selects the special layout in VerbHelp, so an entry that simply lacked a usage
  // would be treated as the site's whole help.
  return h->usage ? Synopsis(h->usage, lang) : SiteSynopsis(lang);
}

// Starts with the same synopsis that VerbUsage returns and adds the sections below it. As there,
// an unknown verb gives an empty string, so the caller can tell it from a known one without a
// second lookup.
std::string VerbHelp(const std::string& verb, Lang lang) {
  const Help* h = Find(verb);
  if (!h) return "";
  // The whole help of "site" has a layout of its own. Its description already lists the verbs
  // together with their options and -h, so there is no options heading, and the options, shared
  // and streams members of the entry are not read. The site file is explained before the examples,
  // as in the help of the single site verbs.
  if (!h->usage)
    return SiteSynopsis(lang) + "\n" + h->what.In(lang) + "\n" + SiteFileHelp.In(lang) + Tail(h->examples, lang);
  // The order is synopsis, description, the verb's own options, the shared ones and -h last. The
  // option parts are joined with no newline between them so that they read as one list, which
  // works because each part is either empty or ends its own last line. For version, whose own
  // options are empty, the list starts directly with PORT from the device block.
  std::string text = Synopsis(h->usage, lang) + "\n" + h->what.In(lang) + "\n" + OptionsHeading.In(lang) +
                     h->options.In(lang) + SharedOptions(h->shared, lang) + HelpOption.In(lang);
  // This and the next two notes each bring a blank line of their own in front, so leaving one out
  // leaves no gap. A verb can get more than one: read has the note on streams and then the one on
  // the port list.
  if (h->streams) text += std::string("\n") + StreamsHelp.In(lang);
  // The device group is what offers --ports, so its members are the ones that need the format of
  // the list.
  if (h->shared == Shared::Device) text += std::string("\n") + PortsFileHelp.In(lang);
  // Both site groups read a site file, with or without --jobs, hence the two values. A further
  // group of site verbs would have to be added here as well as in SharedOptions.
  if (h->shared == Shared::Site || h->shared == Shared::SiteJobs) text += std::string("\n") + SiteFileHelp.In(lang);
  return text + Tail(h->examples, lang);
}

// The caller passes the list of verbs as finished lines, which are put in unchanged: they have to
// be in the same language as lang already and end with a newline. Without that newline the one
// added after them would only finish the last verb, and the blank line before the options would be
// lost.
std::string ProgramHelpText(const std::string& verbs, Lang lang) {
  // The texts used by this function alone are kept inside it, in the same pairs of Japanese and
  // English as the blocks at the top.
  constexpr Text What = {
      "設定ツールの設定ファイルと制御装置を、コマンドラインから扱います。結果は標準\n"
      "出力に、エラーと進み具合は標準エラー出力に出ます。\n",
      "Works on the setting tool's settings files and on the controllers, from the\n"
      "command line. Results go to stdout, errors and progress to stderr.\n"};
  constexpr Text Verbs = {"動詞:\n", "verbs:\n"};
  // Descriptions start at column 17 here, two less than in the help of a verb, which is why
  // HelpOption is not reused. The -h line also has to say more, as it points on to the help of the
  // single verbs.
  constexpr Text Options = {
      "  -h, --help     このヘルプ（dimctl VERB --help でその動詞のヘルプ）\n"
      "  --version      dimctl の版\n"
      "  --lang ja|en   ヘルプとメッセージの言語: 日本語（既定）または英語\n",
      "  -h, --help     this help (dimctl VERB --help: the verb's)\n"
      "  --version      dimctl's version\n"
      "  --lang ja|en   the help and the messages in Japanese (the default) or English\n"};
  // Three usage lines, the same in both languages, go through Synopsis and so line up under either
  // heading. The notes on - and on the port list are put in without a condition, because there is
  // no single verb whose entry could decide it. The examples are given here as a literal, as the
  // program itself has no entry in the table, and Tail adds the same ending as for a verb.
  return Synopsis("dimctl VERB [OPTIONS] ...\ndimctl VERB --help\ndimctl --version", lang) + "\n" + What.In(lang) +
         "\n" + Verbs.In(lang) + verbs + "\n" + OptionsHeading.In(lang) + Options.In(lang) + "\n" +
         StreamsHelp.In(lang) + "\n" + PortsFileHelp.In(lang) +
         Tail("  dimctl diff before.SDT after.SDT\n"
              "  dimctl write --port COM3 --port COM4 site.SDT --verify\n"
              "  dimctl verify --ports street.txt site.SDT --json > verify.json\n",
              lang);
}

}  // namespace dimctl
