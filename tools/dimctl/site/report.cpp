#include "tools/dimctl/site/report.h"

#include <cstdio>

#include "settings/records.h"
#include "tools/dimctl/files/report.h"

namespace dimctl {
namespace {

// The page's own texts; those of each controller's pages are the report's.
constexpr const char* SiteTitle = "調光コントローラ 現場レポート";
constexpr const char* SiteFileWord = "サイトファイル";
constexpr const char* MadeWord = "読み出し日時";
constexpr const char* CountWord = "制御装置";
constexpr const char* WhatIsDrawn =
    "各制御装置のページには、装置から読み出した内容を描きます。装置の内容が設定ファイルと異なる装置と、"
    "読めなかった装置は、設定ファイルの内容（装置に書き込むべき内容）を描き、見出しにその旨を示します。"
    "違いは、装置の内容 → 設定ファイルの順に、次のページに一覧します。";
constexpr const char* Columns[] = {"名前", "ポート", "機種", "バージョン", "時計のずれ (s)", "補正", "設定", "最後の適用"};
constexpr const char* StateWords[] = {"一致", "不一致", "接続できず"};
constexpr const char* StateClasses[] = {"holds", "differs", "unread"};
constexpr const char* DiffersMark = "装置の内容と異なる";
constexpr const char* UnreadMark = "読めなかった";
constexpr const char* PortWord = "ポート";
constexpr const char* VersionWord = "制御装置バージョン";
constexpr const char* NoteWord = "備考";
constexpr const char* DrawnWord = "描画内容";
constexpr const char* DrawnTexts[] = {
    "装置から読み出した内容（設定ファイルと一致）",
    "設定ファイルの内容（装置との違いは次のページ）",
    "設定ファイルの内容（装置は読めなかった）",
};
constexpr const char* ReasonWord = "理由";
constexpr const char* FieldsWord = " 項目";
constexpr const char* DiffersTitle = "装置との違い";
constexpr const char* DiffersSub = "装置の内容 → 設定ファイル";
constexpr const char* DiffColumns[] = {"箇所", "項目", "装置の内容", "設定ファイル"};
constexpr const char* AppliedWord = "完了";  // for the journal's "written"
// A write that began and never ended, and the backup to restore from.
constexpr const char* InterruptedWord = "書込が中断されました（装置の内容は不明）";
constexpr const char* RestoreWord = "復元用のバックアップ: ";
constexpr const char* FailedWord = "失敗：";
constexpr const char* None = "—";

constexpr const char* SiteStyle = R"CSS(
.site-summary .lead{font-size:9pt;color:#5b6677;margin:0 0 3mm}
dl.meta{font-size:9pt}
table.site{font-size:8.5pt}
table.site th,table.site td{padding:1mm 1.6mm;vertical-align:top}
table.site th{word-break:keep-all}
table.site td.port{min-width:30mm}
.nowrap{white-space:nowrap}
table.site td.name{word-break:keep-all;overflow-wrap:break-word;font-weight:bold}
table.site td.name a{color:inherit;text-decoration:none}
table.site td.port{overflow-wrap:anywhere}
table.site td.model{font-size:7.5pt;word-break:keep-all}
table.site td.num{text-align:right}
table.site .applied{display:block;font-size:7.5pt;color:#5b6677;overflow-wrap:anywhere}
td.holds{color:#17a589;font-weight:bold}td.differs,td.unread{color:#c92a2a;font-weight:bold}
td.interrupted .applied{color:#c92a2a;font-weight:bold}
tr.unread td{background:#fff6f6}tr.differs td{background:#fffaf0}
table.diffs td{overflow-wrap:anywhere}
table.diffs td.where,table.diffs td.field{white-space:nowrap}
@media print{
 table.site,table.diffs{break-inside:auto}
 table.site tr,table.diffs tr{break-inside:avoid}
}
)CSS";

std::string Cell(const std::string& cls, const std::string& html) {
  return (cls.empty() ? "<td>" : "<td class=\"" + cls + "\">") + html + "</td>";
}

// "2026-12-26T09:15:00+09:00" as "2026-12-26 09:15"; anything else as it is.
std::string ShortTime(const std::string& iso) {
  if (iso.size() >= 16 && iso[10] == 'T') return iso.substr(0, 10) + " " + iso.substr(11, 5);
  return iso;
}

std::string LastApplyCell(const SiteController& c, const LastApplies& last) {
  const auto it = last.find(c.name);
  if (it == last.end()) return Cell("nowrap", None);
  const JournalApply& a = it->second;
  const std::string time = "<span class=\"nowrap\">" + EscapeHtml(ShortTime(a.time)) + "</span>";
  if (a.interrupted)
    return Cell("interrupted", time + "<span class=\"applied\">" + InterruptedWord + "</span><span class=\"applied\">" +
                                   RestoreWord + EscapeHtml(a.backup.empty() ? None : a.backup) + "</span>");
  const std::string result = a.result == "written" ? std::string(AppliedWord) : FailedWord + a.result;
  return Cell("", time + "<span class=\"applied\">" + EscapeHtml(result) + "</span>");
}

std::string Fixed(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.0f", v);
  return text;
}

// A short name is never broken; a long one where it must.
size_t Characters(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char ch : utf8) n += (ch & 0xC0) != 0x80;
  return n;
}

std::string Prefix(size_t i) { return "c" + std::to_string(i + 1) + "-"; }

std::string SummaryRow(size_t i, const SiteController& c, const ControllerRun& run, const LastApplies& last) {
  const SiteState state = StateOf(c, run);
  const int k = static_cast<int>(state);
  const bool read = state != SiteState::Unread;
  std::string settings = StateWords[k];
  if (state == SiteState::Differs)
    settings += "（" + std::to_string(SiteDifferences(c, run).size()) + FieldsWord + "）";
  // The model's row broken only before its parenthesis.
  std::string model = None;
  if (c.labels.model >= 0 && c.labels.model <= 2) {
    const std::string row = ModelTable[c.labels.model].listRow;
    const size_t paren = row.find(" (");
    model = "<span class=\"nowrap\">" + EscapeHtml(row.substr(0, paren)) + "</span>";
    if (paren != std::string::npos) model += " <span class=\"nowrap\">" + EscapeHtml(row.substr(paren + 1)) + "</span>";
  }
  // What was read before a failure (the version) is shown too.
  const std::string& version = run.reading.version;
  return std::string("<tr class=\"controller ") + StateClasses[k] + "\">" +
         Cell(Characters(c.name) <= 10 ? "name nowrap" : "name", "<a href=\"#" + Prefix(i) + "overview\">" + EscapeHtml(c.name) + "</a>") +
         Cell("port", EscapeHtml(c.port)) + Cell("model", model) +
         Cell("nowrap", version.empty() ? None : EscapeHtml(version)) +
         Cell("nowrap num", read ? Fixed(run.reading.drift) : None) +
         Cell("nowrap", read ? EscapeHtml(ShownCorrection(run, Lang::Ja)) : None) +
         Cell(std::string("nowrap state ") + StateClasses[k], settings) + LastApplyCell(c, last) + "</tr>";
}

std::string DifferencesPage(const std::vector<Difference>& d, const ReportOptions& o) {
  std::string s = "<section class=\"page differences\" id=\"" + o.idPrefix + "differences\">" + RunningLine(o) + "<h2>" +
                  DiffersTitle + "<span class=\"sub\">" + std::to_string(d.size()) + FieldsWord + "　" + DiffersSub +
                  "</span></h2><table class=\"values diffs\"><thead><tr>";
  for (const char* c : DiffColumns) s += std::string("<th>") + c + "</th>";
  s += "</tr></thead><tbody>";
  for (const Difference& each : d)
    s += "<tr>" + Cell("where", EscapeHtml(each.where)) + Cell("field", EscapeHtml(each.field)) +
         Cell("device", EscapeHtml(each.a)) + Cell("file", EscapeHtml(each.b)) + "</tr>";
  return s + "</tbody></table></section>\n";
}

}  // namespace

SiteState StateOf(const SiteController& c, const ControllerRun& run) {
  if (!run.read) return SiteState::Unread;
  return SiteDifferences(c, run).empty() ? SiteState::Holds : SiteState::Differs;
}

std::string RenderSiteReport(const Site& site, const std::vector<ControllerRun>& runs, const LastApplies& last,
                             const std::string& siteName, const std::string& made) {
  int counts[3] = {};
  for (size_t i = 0; i < runs.size(); ++i) ++counts[static_cast<int>(StateOf(site.controllers[i], runs[i]))];
  std::string page = ReportHead(std::string(SiteTitle) + " " + siteName, SiteStyle);
  page += std::string("<section class=\"page overview site-summary\" id=\"site\"><header><h1>") + SiteTitle +
          "</h1><dl class=\"meta\"><dt>" + SiteFileWord + "</dt><dd class=\"file\">" + EscapeHtml(siteName) +
          "</dd><dt>" + MadeWord + "</dt><dd class=\"date\">" + EscapeHtml(ShortTime(made)) + "</dd><dt>" + CountWord +
          "</dt><dd class=\"count\">" + std::to_string(runs.size()) + " 台（";
  for (int k = 0; k < 3; ++k) page += std::string(k ? "・" : "") + StateWords[k] + " " + std::to_string(counts[k]);
  page += std::string("）</dd></dl></header><p class=\"lead\">") + WhatIsDrawn +
          "</p><table class=\"values site\"><thead><tr>";
  for (const char* c : Columns) page += std::string("<th>") + c + "</th>";
  page += "</tr></thead><tbody>";
  for (size_t i = 0; i < runs.size(); ++i) page += SummaryRow(i, site.controllers[i], runs[i], last);
  page += "</tbody></table>";
  // The stamp boxes once, for the whole site.
  page += SignatureBoxes() + "</section>\n";

  for (size_t i = 0; i < runs.size(); ++i) {
    const SiteController& c = site.controllers[i];
    const ControllerRun& run = runs[i];
    const SiteState state = StateOf(c, run);
    ReportOptions o;
    o.title = c.name;
    o.fileName = c.settings;
    // The time once, on the running line: the header keeps its room for the marks.
    o.running = c.port + "　" + ShortTime(made);
    o.labels = c.labels;
    o.idPrefix = Prefix(i);
    o.signatures = false;
    o.meta.push_back({PortWord, c.port});
    o.meta.push_back({VersionWord, run.reading.version.empty() ? None : run.reading.version});
    if (!c.note.empty()) o.meta.push_back({NoteWord, c.note});
    o.meta.push_back({DrawnWord, DrawnTexts[static_cast<int>(state)]});
    if (state == SiteState::Differs) o.mark = DiffersMark;
    if (state == SiteState::Unread) {
      o.mark = UnreadMark;
      o.meta.push_back({ReasonWord, run.result.message.empty() ? run.result.result : run.result.message});
    }
    // What the device holds when it holds its settings; else what it should hold.
    const SettingsImage& drawn = state == SiteState::Holds ? run.held : c.image;
    page += ReportOverview(drawn, o);
    if (state == SiteState::Differs) page += DifferencesPage(SiteDifferences(c, run), o);
    page += ReportSchedulePages(drawn, o);
  }
  return page + ReportFoot();
}

}  // namespace dimctl
