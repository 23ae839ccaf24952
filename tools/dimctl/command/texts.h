// How dimctl holds a message: Japanese and English side by side, so that the
// two never drift apart, with {1}, {2}, ... for what it names; and the
// command line's own words. Each part's texts.h builds on this one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace dimctl {

enum class Lang : uint8_t { Ja, En };

}  // namespace dimctl

namespace dimctl::texts {

struct Text {
  const char* ja;
  const char* en;
  const char* In(Lang lang) const { return lang == Lang::En ? en : ja; }
};

// {1}, {2}, ... of a text replaced by the arguments.
inline std::string Fill(const char* text, std::initializer_list<std::string> args) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '{' && p[1] >= '1' && p[1] <= '9' && p[2] == '}') {
      const size_t k = static_cast<size_t>(p[1] - '1');
      if (k < args.size()) out += *(args.begin() + k);
      p += 2;
      continue;
    }
    out += *p;
  }
  return out;
}

// Usage errors, after "dimctl VERB: ".
constexpr Text UnknownOption = {"不明なオプション {1}", "unknown option {1}"};
constexpr Text OptionTwice = {"オプション {1} が2回指定されています", "option {1} given twice"};
constexpr Text OptionNeedsValue = {"オプション {1} には値が必要です", "option {1} needs a value"};
constexpr Text LangValue = {"--lang には ja か en を指定してください", "--lang takes ja or en"};

// A word that is no verb, after "dimctl: "; {2} DidYouMean or "".
constexpr Text UnknownVerb = {"'{1}' は dimctl の動詞ではありません{2}（動詞の一覧は dimctl --help）",
                              "unknown verb '{1}'{2} (dimctl --help lists them)"};
// The verb it is nearest to, {1}.
constexpr Text DidYouMean = {"。{1} のことですか？", "; did you mean {1}?"};

// dimctl.exe double-clicked in Explorer ({1}: its folder). Japanese alone:
// no --lang comes with a double-click. docs/ja/README_FIRST.txt says the same.
constexpr const char* ExplorerStart =
    "dimctl はコマンドプロンプトで使うコマンドライン版のツールです。\n"
    "ダブルクリックでは使えません。\n"
    "\n"
    "コマンドプロンプトを開くには：\n"
    "  1. dimctl.exe のあるフォルダーをエクスプローラーで開きます。\n"
    "       {1}\n"
    "  2. エクスプローラーのアドレス欄に cmd と入力して Enter キーを押すと、\n"
    "     そのフォルダーでコマンドプロンプトが開きます。\n"
    "\n"
    "コマンドプロンプトで dimctl --help と入力すると、使い方が表示されます。\n"
    "詳しくは取扱説明書（KRV_PZ_Mnt_guide_ja.html）の 11 章をご覧ください。\n"
    "\n"
    "Enter キーを押すと、このウィンドウを閉じます。\n";

}  // namespace dimctl::texts
