/*
 * Builds the site report as one HTML string: a summary table first, then the pages of each
 * controller. RenderSiteReport walks runs and site.controllers by the same index, so the two must
 * be in the same order. StateOf sorts each controller into one of three states, and that state
 * picks the words, the row's class, the image drawn and whether a page of differences follows.
 * Outside text has to be escaped where it is joined in: EscapeHtml for the body, CssString for the
 * printed page boxes.
 */
#include "tools/dimctl/site/report.h"

#include <cctype>
#include <cstdio>

#include "settings/records.h"
#include "tools/dimctl/files/report.h"
#include "tools/dimctl/platform/text_columns.h"
#include "tools/dimctl/site/texts.h"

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
// The table is laid out by these widths, so that it keeps to A4 whatever the
// cells hold; the note takes what is left.
struct Column {
  // Goes into the page as HTML, not escaped, so that a heading can carry a tag such as <wbr>.
  const char* heading;
  // A CSS length, or "" for the column that takes the remaining width.
  const char* width;
};
// SummaryRow writes its nine cells in this order, so a column added or moved here must be added or
// moved there. The fixed widths add up to 159mm; the note gets the rest of the line.
constexpr Column Columns[] = {{"名前", "21mm"},       {"ポート", "26mm"}, {"機種", "22mm"},
                              {"バージョン", "15mm"}, {"時計のずれ<wbr>（秒）", "15mm"},
                              {"補正", "15mm"},       {"設定", "18mm"},   {"最後の書込", "27mm"},
                              {"備考", ""}};
// Indexed by SiteState, as are StateClasses and DrawnTexts: Holds, Differs, Unread. Reordering the
// enum means reordering all three.
constexpr const char* StateWords[] = {"一致", "不一致", "接続できず"};
// SiteStyle selects on these names, for rows as well as for state cells, so they change together.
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
// The three percentages take 77%, which leaves 23% for the last column, the same as the device's.
constexpr Column DiffColumns[] = {{"箇所", "30%"}, {"項目", "24%"}, {"装置の内容", "23%"}, {"設定ファイル", ""}};
constexpr const char* DoneWord = "完了";
// A write that began and never ended, and the backup to restore from.
constexpr const char* InterruptedWord = "書込が中断されました（装置の内容は不明）";
constexpr const char* RestoreWord = "復元用のバックアップ: ";
constexpr const char* FailedWord = "失敗：";
constexpr const char* None = "—";
constexpr const char* PageOf = " / ";

// The fixed table layout is what makes the widths in Columns binding; with automatic layout a long
// port name could widen its column and push the table off the page. Long words wrap inside their
// cell instead, and a row is kept whole across a page break.
constexpr const char* SiteStyle = R"CSS(
.site-summary .kind{margin:0 0 1mm;font-size:10pt;color:#5b6677;letter-spacing:.04em}
.site-summary .lead{font-size:9pt;color:#5b6677;margin:0 0 3mm}
dl.meta{font-size:9pt;line-height:1.3;gap:.3mm 4mm}
table.site,table.diffs{table-layout:fixed}
table.site{font-size:8pt}
table.site th,table.site td{padding:1mm;vertical-align:top;overflow-wrap:anywhere}
table.site th{font-size:7pt}
table.site td.name{word-break:keep-all;font-weight:bold}
table.site td.name a{color:inherit;text-decoration:none}
table.site td.model,table.site td.write{font-size:7.5pt}
table.site td.model span,table.site .count,table.site .what{display:block}
table.site td.num{text-align:right}
table.site .what{color:#5b6677}table.site .what.failed{color:#c92a2a}
td.holds{color:#17a589;font-weight:bold}td.differs,td.unread{color:#c92a2a;font-weight:bold}
tr.unread td{background:#fff6f6}tr.differs td{background:#fffaf0}
table.diffs td{overflow-wrap:anywhere}
@media print{
 table.site,table.diffs{break-inside:auto}
 table.site tr,table.diffs tr{break-inside:avoid}
}
)CSS";

// Takes html as it stands, because several cells hold spans or links. The caller escapes any
// outside text first.
std::string Cell(const std::string& cls, const std::string& html) {
  return (cls.empty() ? "<td>" : "<td class=\"" + cls + "\">") + html + "</td>";
}

// The columns' widths and headings.
template <size_t N>
std::string Head(const Column (&columns)[N]) {
  std::string s = "<colgroup>";
  // Tests the width's first character: an empty string gives a bare col element, which fixed
  // layout sizes from what is left.
  for (const Column& c : columns) s += *c.width ? std::string("<col style=\"width:") + c.width + "\">" : "<col>";
  s += "</colgroup><thead><tr>";
  for (const Column& c : columns) s += std::string("<th>") + c.heading + "</th>";
  return s + "</tr></thead>";
}

// "2026-12-26T09:15:00+09:00" as "2026-12-26 09:15"; anything else as it is.
std::string ShortTime(const std::string& iso) {
  // Sixteen characters reach to the end of the minutes, so both pieces are in range. Seconds and
  // offset are dropped without converting the time.
  if (iso.size() >= 16 && iso[10] == 'T') return iso.substr(0, 10) + " " + iso.substr(11, 5);
  return iso;
}

std::string LastWriteCell(const SiteController& c, const LastWrites& last) {
  // A controller the journal has no write for gets the dash, not an empty cell.
  const auto it = last.find(c.name);
  if (it == last.end()) return Cell("write", None);
  const JournalWrite& w = it->second;
  // The verbs and results in the words of site log, the page's in Japanese.
  std::string what = w.verb;
  // A verb not in the table is shown as the journal spells it.
  for (const auto& verb : texts::JournalVerbs)
    if (w.verb == verb.journal) what = verb.words.ja;
  // Tested before the result, and dated by begun instead of time: a clock entry after the
  // interrupted write moves time and result on but leaves the write unfinished. The result alone
  // could then read as done and hide that the settings are unknown.
  if (w.interrupted)
    return Cell("write interrupted", EscapeHtml(ShortTime(w.begun)) + " <span class=\"what failed\">" + EscapeHtml(what) +
                                         "</span><span class=\"what failed\">" + InterruptedWord +
                                         "</span><span class=\"what\">" + RestoreWord +
                                         EscapeHtml(w.backup.empty() ? None : w.backup) + "</span>");
  bool done = false;
  for (const char* result : texts::DoneResults) done = done || w.result == result;
  // A result that is not among the done ones is a failure, and its own word follows so that the
  // reader can tell which.
  what += " " + (done ? std::string(DoneWord) : FailedWord + w.result);
  return Cell("write", EscapeHtml(ShortTime(w.time)) + " <span class=\"what" + (done ? "" : " failed") + "\">" +
                           EscapeHtml(what) + "</span>");
}

std::string Fixed(double v) {
  char text[32];
  // Always signed and without decimals: 12.4 gives +12 and -3 gives -3, so the direction of the
  // drift is plain.
  std::snprintf(text, sizeof text, "%+.0f", v);
  return text;
}

// Counts from one, so index 0 gives "c1-". The link in the summary and the ids of the controller's
// own pages both use it, which keeps ids unique when many controllers share one HTML document.
std::string Prefix(size_t i) { return "c" + std::to_string(i + 1) + "-"; }

std::string SummaryRow(size_t i, const SiteController& c, const ControllerRun& run, const LastWrites& last) {
  const SiteState state = StateOf(c, run);
  const int k = static_cast<int>(state);
  // Guards the drift and correction cells: without a complete reading they show a dash, so that a
  // default value is not taken for a measurement.
  const bool read = state != SiteState::Unread;
  std::string settings = StateWords[k];
  if (state == SiteState::Differs)
    settings += "<span class=\"count\">（" + std::to_string(SiteDifferences(c, run).size()) + FieldsWord + "）</span>";
  // The model's row on two lines, broken before its parenthesis.
  std::string model = None;
  // The model is an index into ModelTable, so it is checked first; any other value leaves the
  // dash.
  if (c.labels.model >= 0 && c.labels.model <= 2) {
    const std::string row = ModelTable[c.labels.model].listRow;
    const size_t paren = row.find(" (");
    model = "<span>" + EscapeHtml(row.substr(0, paren)) + "</span>";
    // Skips the space but keeps the parenthesis: a row "A (B)" becomes "A" and "(B)". A row
    // without one was already taken whole, as substr with npos runs to the end.
    if (paren != std::string::npos) model += " <span>" + EscapeHtml(row.substr(paren + 1)) + "</span>";
  }
  // What was read before a failure (the version) is shown too.
  const std::string& version = run.reading.version;
  return std::string("<tr class=\"controller ") + StateClasses[k] + "\">" +
         Cell("name", "<a href=\"#" + Prefix(i) + "overview\">" + EscapeHtml(c.name) + "</a>") +
         Cell("port", EscapeHtml(c.port)) + Cell("model", model) +
         Cell("version", version.empty() ? None : EscapeHtml(version)) +
         Cell("num", read ? Fixed(run.reading.drift) : None) +
         Cell("correction", read ? EscapeHtml(ShownCorrection(run, Lang::Ja)) : None) +
         Cell(std::string("state ") + StateClasses[k], settings) + LastWriteCell(c, last) +
         Cell("note", EscapeHtml(c.note)) + "</tr>";
}

std::string DifferencesPage(const std::vector<Difference>& d, const ReportOptions& o) {
  std::string s = "<section class=\"page differences\" id=\"" + o.idPrefix + "differences\">" + RunningLine(o) + "<h2>" +
                  DiffersTitle + "<span class=\"sub\">" + std::to_string(d.size()) + FieldsWord + "　" + DiffersSub +
                  "</span></h2><table class=\"values diffs\">" + Head(DiffColumns) + "<tbody>";
  // Side a is the device and b the settings file, the order in which SiteDifferences passes them
  // to Compare. The headings in DiffColumns rely on it.
  for (const Difference& each : d)
    s += "<tr>" + Cell("where", EscapeHtml(each.where)) + Cell("field", EscapeHtml(each.field)) +
         Cell("device", EscapeHtml(each.a)) + Cell("file", EscapeHtml(each.b)) + "</tr>";
  return s + "</tbody></table></section>\n";
}

// Text as a CSS string, quotes included: every ASCII character but letters,
// digits and spaces escaped, so that nothing in it ends the string or the
// style element.
std::string CssString(const std::string& text) {
  std::string s = "\"";
  // Read as unsigned char so that the 0x80 test works and std::isalnum gets a value it is defined
  // for.
  for (unsigned char c : ShownText(text)) {
    // Bytes from 0x80 up are parts of UTF-8 characters and pass unchanged; escaping them singly
    // would break the character.
    if (c >= 0x80 || std::isalnum(c) || c == ' ') {
      s += static_cast<char>(c);
      continue;
    }
    char hex[8];
    // The space ends the escape. Without it a following letter such as "a" would be read as one
    // more hex digit. "<" becomes "\3c ", so a title cannot close the style element.
    std::snprintf(hex, sizeof hex, "\\%x ", c);
    s += hex;
  }
  return s + "\"";
}

// At most about a line of the page's head: a title that would run to a
// third line is cut, with an ellipsis.
std::string HeadTitle(const std::string& title) {
  constexpr size_t MaxColumns = 100;
  const std::string text = ShownText(title);
  size_t columns = 0;
  for (size_t i = 0; i < text.size();) {
    // Grows to cover the continuation bytes (10xxxxxx) after the lead byte, so a cut falls between
    // characters and never inside one.
    size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    columns += TextColumns(text.substr(i, n));
    // The character that passed the limit is itself left out; a text of exactly 100 columns stays
    // whole.
    if (columns > MaxColumns) return text.substr(0, i) + "…";
    i += n;
  }
  return text;
}

// Each printed page names the site at its head and its number at its foot.
std::string PageBoxes(const std::string& title) {
  // The title is shortened first and escaped second. The other way round, the cut could fall
  // inside an escape or lose the closing quote, and the rest of the style would be read as part of
  // the string.
  return "@page{font-family:\"IPAPGothic\",\"IPAGothic\",\"Noto Sans CJK JP\",\"Hiragino Sans\",\"Yu Gothic\",\"Meiryo\","
         "sans-serif;\n @top-left{content:" + CssString(HeadTitle(title)) +
         ";font-size:8pt;color:#5b6677;vertical-align:bottom;padding-bottom:2mm;overflow-wrap:anywhere}\n"
         " @bottom-center{content:counter(page) " + CssString(PageOf) +
         " counter(pages);font-size:8pt;color:#5b6677}\n}\n";
}

}  // namespace

std::string SiteTitleOf(const std::string& sitePath) {
  // Both separators count on every platform, so a Windows path also works elsewhere.
  const size_t slash = sitePath.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? sitePath : sitePath.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // Only the last extension goes: north.v2.csv gives north.v2. A name whose only dot comes first,
  // such as .csv, is kept whole, as cutting it would leave an empty title.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

SiteState StateOf(const SiteController& c, const ControllerRun& run) {
  // Must come before the comparison, since held means something only when read is true.
  if (!run.read) return SiteState::Unread;
  return SiteDifferences(c, run).empty() ? SiteState::Holds : SiteState::Differs;
}

std::string RenderSiteReport(const Site& site, const std::vector<ControllerRun>& runs, const LastWrites& last,
                             const SiteReportText& text) {
  const std::string title = text.title.empty() ? SiteTitleOf(text.siteName) : text.title;
  int counts[3] = {};
  // Indexes site.controllers by the position in runs, so the site must have at least as many
  // controllers as there are runs.
  for (size_t i = 0; i < runs.size(); ++i) ++counts[static_cast<int>(StateOf(site.controllers[i], runs[i]))];
  std::string page = ReportHead(title + "　" + SiteTitle, (SiteStyle + PageBoxes(title)).c_str());
  // The size is in bytes, not characters: at three bytes each, 31 kanji make 93 and get the long
  // class, while 30 make 90 and do not.
  page += std::string("<section class=\"page overview site-summary\" id=\"site\"><header><p class=\"kind\">") +
          SiteTitle + "</p><h1" + (title.size() > 90 ? " class=\"long\"" : "") + ">" + EscapeHtml(title) +
          "</h1><dl class=\"meta\"><dt>" + SiteFileWord + "</dt><dd class=\"file\">" + EscapeHtml(text.siteName) +
          "</dd><dt>" + MadeWord + "</dt><dd class=\"date\">" + EscapeHtml(ShortTime(text.made)) + "</dd><dt>" +
          CountWord + "</dt><dd class=\"count\">" + std::to_string(runs.size()) + " 台（";
  for (int k = 0; k < 3; ++k) page += std::string(k ? "・" : "") + StateWords[k] + " " + std::to_string(counts[k]);
  page += std::string("）</dd></dl></header><p class=\"lead\">") + WhatIsDrawn + "</p><table class=\"values site\">" +
          Head(Columns) + "<tbody>";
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
    // The time once, on the running line, before the port, whose end may be
    // cut there: the first page gives it whole.
    o.running = ShortTime(text.made) + "　" + c.port;
    o.labels = c.labels;
    o.idPrefix = Prefix(i);
    o.signatures = false;
    o.meta.push_back({PortWord, c.port});
    // Shown even for a controller that was not read, because the version may have arrived before
    // the failure.
    o.meta.push_back({VersionWord, run.reading.version.empty() ? None : run.reading.version});
    if (!c.note.empty()) o.meta.push_back({NoteWord, c.note});
    o.meta.push_back({DrawnWord, DrawnTexts[static_cast<int>(state)]});
    if (state == SiteState::Differs) o.mark = DiffersMark;
    if (state == SiteState::Unread) {
      o.mark = UnreadMark;
      // The message explains more than the result word, which stands in when there is no message.
      o.meta.push_back({ReasonWord, run.result.message.empty() ? run.result.result : run.result.message});
    }
    // What the device holds when it holds its settings; else what it should hold.
    const SettingsImage& drawn = state == SiteState::Holds ? run.held : c.image;
    // Differs and Unread both draw the settings file; DrawnTexts and the lead paragraph tell the
    // reader so, and must follow if this choice changes.
    page += ReportOverview(drawn, o);
    // Comes directly after the overview, because the text there says that the differences are on
    // the next page.
    if (state == SiteState::Differs) page += DifferencesPage(SiteDifferences(c, run), o);
    page += ReportSchedulePages(drawn, o);
  }
  return page + ReportFoot();
}

}  // namespace dimctl
