/*
 * Holds the table that ties each verb's name to its summary in Japanese and English and to the
 * function that runs it. ProgramHelp builds the help from the same table, so a verb added there is
 * listed without further work.
 */
#include "tools/dimctl/verbs.h"

#include "tools/dimctl/command/help.h"
#include "tools/dimctl/device/report_verb.h"
#include "tools/dimctl/device/verbs.h"
#include "tools/dimctl/files/verbs.h"
#include "tools/dimctl/site/verbs.h"

namespace dimctl {

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// order of the entries is the order of the help.
const std::vector<Verb>& Verbs() {
  static const std::vector<Verb> verbs = {
      {"show", {"設定ファイルのすべての設定を言葉で表示する", "every setting of a settings file in words"}, RunShow},
      {"diff", {"2つの設定ファイルで値の違う項目を表示する", "the fields in which two settings files differ"}, RunDiff},
      {"export", {"設定ファイルを JSON にする", "a settings file as JSON"}, RunExport},
      {"import",
       {"JSON から設定ファイルを作る（設定ツールと同じ入力チェック付き）",
        "a settings file from JSON, checked as the tool checks it"},
       RunImport},
      {"report",
       {"設定ファイルを、グラフ付きの印刷用 HTML ページにする",
        "a settings file as a printable HTML page with charts"},
       RunReport},
      {"read",
       {"制御装置の6ブロックを設定ファイルに読み込む", "read the six blocks of a controller into a settings file"},
       ReadVerb},
      {"write",
       {"設定ファイルを制御装置に書き込む（--verify で読み返して照合する）",
        "write a settings file to a controller (--verify reads it back)"},
       WriteVerb},
      {"verify",
       {"制御装置の6ブロックを設定ファイルと照合する", "compare a controller's six blocks with a settings file"},
       VerifyVerb},
      {"clock", {"制御装置の時計を読む、または合わせる（--set）", "read or set (--set) a controller's clock"}, ClockVerb},
      {"correction",
       {"制御装置の1ヶ月あたりの時刻補正値を読む、または設定する（--set）",
        "read or set (--set) a controller's monthly time correction"},
       CorrectionVerb},
      {"version", {"制御装置のバージョンを読む", "read a controller's version"}, VersionVerb},
      {"site",
       {"CSV の一覧にある制御装置: check status backup plan apply report",
        "a site's controllers (CSV): check status backup plan apply report"},
       SiteVerb},
  };
  return verbs;
}

std::string ProgramHelp(Lang lang) {
  std::string lines;
  for (const Verb& verb : Verbs()) {
    const std::string name = verb.name;
    // Pads names to 12 columns: "show" gets 8 spaces, "correction" 2. A name of 12 or more gets
    // one space, as the subtraction would otherwise wrap around.
    lines += "  " + name + std::string(name.size() < 12 ? 12 - name.size() : 1, ' ') + verb.summary.In(lang) + "\n";
  }
  return ProgramHelpText(lines, lang);
}

}  // namespace dimctl
