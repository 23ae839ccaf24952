/*
 * Turns a resource script into lists of dialog and menu templates that tests can look up by
 * number. Load works in two passes: Preprocessor reads the file and its quoted includes, runs the
 * directives and leaves one flat token list, then ResourceScriptParser walks that list once and
 * appends what it finds to the ResourceScript. Both passes use Expression for arithmetic but give
 * it different ways to resolve names. Tokens carry their file and line, so an error in either pass
 * can be thrown through Fail with its place.
 */
#include "support/resource_script.h"

#include "support/script_text.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// The platform's names that a script takes from its <system> headers.
const std::map<std::string, int64_t>& BuiltinNames() {
  // Values are 64 bits wide because WS_POPUP does not fit a signed 32-bit int. Some names are
  // combinations: DS_SHELLFONT, 0x48, is DS_SETFONT 0x40 with DS_FIXEDSYS 0x8. Lookup is
  // case-sensitive, unlike that of statement keywords.
  static const std::map<std::string, int64_t> names = {
      {"WS_OVERLAPPED", 0x0}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000},
      {"WS_MINIMIZE", 0x20000000}, {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000},
      {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000},
      {"WS_MAXIMIZE", 0x01000000}, {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000},
      {"WS_DLGFRAME", 0x00400000}, {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000},
      {"WS_SYSMENU", 0x00080000}, {"WS_THICKFRAME", 0x00040000}, {"WS_GROUP", 0x00020000},
      {"WS_TABSTOP", 0x00010000}, {"WS_MINIMIZEBOX", 0x00020000},
      {"WS_MAXIMIZEBOX", 0x00010000},
      {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_TOPMOST", 0x8}, {"WS_EX_TRANSPARENT", 0x20},
      {"WS_EX_TOOLWINDOW", 0x80}, {"WS_EX_WINDOWEDGE", 0x100}, {"WS_EX_CLIENTEDGE", 0x200},
      {"WS_EX_CONTEXTHELP", 0x400}, {"WS_EX_CONTROLPARENT", 0x10000},
      {"WS_EX_STATICEDGE", 0x20000}, {"WS_EX_APPWINDOW", 0x40000},
      {"DS_ABSALIGN", 0x1}, {"DS_SYSMODAL", 0x2}, {"DS_3DLOOK", 0x4}, {"DS_FIXEDSYS", 0x8},
      {"DS_NOFAILCREATE", 0x10}, {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40},
      {"DS_MODALFRAME", 0x80}, {"DS_NOIDLEMSG", 0x100}, {"DS_SETFOREGROUND", 0x200},
      {"DS_CONTROL", 0x400}, {"DS_CENTER", 0x800}, {"DS_CENTERMOUSE", 0x1000},
      {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x48},
      {"BS_PUSHBUTTON", 0x0}, {"BS_DEFPUSHBUTTON", 0x1}, {"BS_CHECKBOX", 0x2},
      {"BS_AUTOCHECKBOX", 0x3}, {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5},
      {"BS_AUTO3STATE", 0x6}, {"BS_GROUPBOX", 0x7}, {"BS_USERBUTTON", 0x8},
      {"BS_AUTORADIOBUTTON", 0x9}, {"BS_PUSHBOX", 0xA}, {"BS_OWNERDRAW", 0xB},
      {"BS_TEXT", 0x0}, {"BS_LEFTTEXT", 0x20}, {"BS_RIGHTBUTTON", 0x20}, {"BS_ICON", 0x40},
      {"BS_BITMAP", 0x80}, {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200}, {"BS_CENTER", 0x300},
      {"BS_TOP", 0x400}, {"BS_BOTTOM", 0x800}, {"BS_VCENTER", 0xC00}, {"BS_PUSHLIKE", 0x1000},
      {"BS_MULTILINE", 0x2000}, {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
      {"CBS_SIMPLE", 0x1}, {"CBS_DROPDOWN", 0x2}, {"CBS_DROPDOWNLIST", 0x3},
      {"CBS_OWNERDRAWFIXED", 0x10}, {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40},
      {"CBS_OEMCONVERT", 0x80}, {"CBS_SORT", 0x100}, {"CBS_HASSTRINGS", 0x200},
      {"CBS_NOINTEGRALHEIGHT", 0x400}, {"CBS_DISABLENOSCROLL", 0x800},
      {"CBS_UPPERCASE", 0x2000}, {"CBS_LOWERCASE", 0x4000},
      {"SS_LEFT", 0x0}, {"SS_CENTER", 0x1}, {"SS_RIGHT", 0x2}, {"SS_ICON", 0x3},
      {"SS_BLACKRECT", 0x4}, {"SS_GRAYRECT", 0x5}, {"SS_WHITERECT", 0x6},
      {"SS_BLACKFRAME", 0x7}, {"SS_GRAYFRAME", 0x8}, {"SS_WHITEFRAME", 0x9},
      {"SS_SIMPLE", 0xB}, {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_OWNERDRAW", 0xD},
      {"SS_BITMAP", 0xE}, {"SS_ETCHEDHORZ", 0x10}, {"SS_ETCHEDVERT", 0x11},
      {"SS_ETCHEDFRAME", 0x12}, {"SS_NOPREFIX", 0x80}, {"SS_NOTIFY", 0x100},
      {"SS_CENTERIMAGE", 0x200}, {"SS_RIGHTJUST", 0x400}, {"SS_SUNKEN", 0x1000},
      {"SS_ENDELLIPSIS", 0x4000}, {"SS_PATHELLIPSIS", 0x8000}, {"SS_WORDELLIPSIS", 0xC000},
      {"ES_LEFT", 0x0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2}, {"ES_MULTILINE", 0x4},
      {"ES_UPPERCASE", 0x8}, {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20},
      {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80}, {"ES_NOHIDESEL", 0x100},
      {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000}, {"ES_NUMBER", 0x2000},
      {"LBS_NOTIFY", 0x1}, {"LBS_SORT", 0x2}, {"LBS_NOINTEGRALHEIGHT", 0x100},
      {"LBS_STANDARD", 0xA00003},
      {"TCS_SCROLLOPPOSITE", 0x1}, {"TCS_BOTTOM", 0x2}, {"TCS_RIGHT", 0x2},
      {"TCS_MULTISELECT", 0x4}, {"TCS_FLATBUTTONS", 0x8}, {"TCS_FORCEICONLEFT", 0x10},
      {"TCS_FORCELABELLEFT", 0x20}, {"TCS_HOTTRACK", 0x40}, {"TCS_VERTICAL", 0x80},
      {"TCS_TABS", 0x0}, {"TCS_BUTTONS", 0x100}, {"TCS_SINGLELINE", 0x0},
      {"TCS_MULTILINE", 0x200}, {"TCS_RIGHTJUSTIFY", 0x0}, {"TCS_FIXEDWIDTH", 0x400},
      {"TCS_RAGGEDRIGHT", 0x800}, {"TCS_FOCUSONBUTTONDOWN", 0x1000},
      {"TCS_OWNERDRAWFIXED", 0x2000}, {"TCS_TOOLTIPS", 0x4000}, {"TCS_FOCUSNEVER", 0x8000},
      {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5},
      {"IDYES", 6}, {"IDNO", 7},
  };
  return names;
}

struct Token {
  enum Kind { Number, String, Ident, Punct };
  Kind kind;
  std::string text;  // identifier, punctuator or the decoded string
  int64_t value = 0;
  std::string where;  // file:line, for messages
};

// The cast matters: the <cctype> functions are undefined for negative values, which a plain char
// above 0x7F can have.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Used to compare keywords without regard to case; macro names are compared as written.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw ResourceScriptError(where + ": " + what);
}

// Splits text into tokens; comments are dropped.
std::vector<Token> Tokenize(const std::string& text, const std::string& file, int firstLine) {
  std::vector<Token> out;
  // Starts at the caller's line, so a chunk from the middle of a file still reports true
  // positions.
  int line = firstLine;
  size_t i = 0;
  // Captures line by reference and therefore gives the position at the time of the call.
  auto where = [&] { return file + ":" + std::to_string(line); };
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (text.compare(i, 2, "/*") == 0) {
      size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) Fail(where(), "unterminated comment");
      // The jump to the end of the comment skips the newline branch above, so its line breaks are
      // counted here.
      for (size_t k = i; k < end; ++k) line += text[k] == '\n';
      i = end + 2;
    } else if (c == '"' || (c == 'L' && i + 1 < text.size() && text[i + 1] == '"')) {
      // The L prefix is dropped; wide and plain strings give the same kind of token.
      if (c == 'L') ++i;
      ++i;
      std::string s;
      for (;;) {
        // A string has to close on its own line, so a forgotten quote is reported there and does
        // not swallow the rest of the script.
        if (i >= text.size() || text[i] == '\n') Fail(where(), "unterminated string");
        char d = text[i++];
        if (d == '"') {
          // A doubled quote stands for one: "a ""b"" c" yields a "b" c.
          if (i < text.size() && text[i] == '"') {
            s += '"';
            ++i;
            continue;
          }
          break;
        }
        if (d == '\\' && i < text.size()) {
          char e = text[i++];
          switch (e) {
            case 'n': s += '\n'; break;
            case 'r': s += '\r'; break;
            case 't': s += '\t'; break;
            case 'a': s += '\b'; break;
            case '\\': s += '\\'; break;
            case '"': s += '"'; break;
            // An unknown escape keeps its backslash, so "\d" stays two characters.
            default: s += '\\'; s += e; break;
          }
          continue;
        }
        s += d;
      }
      // The conversion sees the text after its escapes are resolved.
      out.push_back({Token::String, ScriptTextToProgram(s), 0, where()});
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t start = i;
      int base = 10;
      if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
        base = 16;
        i += 2;
      }
      while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]))) ++i;
      // Taken before the suffix is skipped: 10L keeps the text "10", which Text() returns when a
      // number stands in place of a string.
      std::string digits = text.substr(start, i - start);
      while (i < text.size() && std::strchr("lLuU", text[i])) ++i;
      // The base is given outright, so a leading zero does not mean octal: 010 is 10. A minus sign
      // is a token of its own and is applied by Expression.
      int64_t v = static_cast<int64_t>(std::strtoull(digits.c_str(), nullptr, base));
      out.push_back({Token::Number, digits, v, where()});
    } else if (IsIdentStart(c)) {
      size_t start = i;
      while (i < text.size() && IsIdentChar(text[i])) ++i;
      out.push_back({Token::Ident, text.substr(start, i - start), 0, where()});
    } else {
      static const char* pairs[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>"};
      // Starts as one character and grows to two if a pair matches, so "<<" does not come out as
      // two "<" tokens.
      std::string p(1, c);
      for (const char* two : pairs) {
        if (text.compare(i, 2, two) == 0) p = two;
      }
      i += p.size();
      out.push_back({Token::Punct, p, 0, where()});
    }
  }
  return out;
}

// Evaluates C-like integer expressions over a token list. Identifiers go
// through `resolve`; `NOT x` is ~x here (style lists treat it specially).
class Expression {
 public:
  using Resolver = int64_t (*)(const Token&, void*);
  // pos is the caller's own cursor: after parsing it stands on the first token that is not part of
  // the expression.
  Expression(const std::vector<Token>& tokens, size_t& pos, Resolver resolve, void* context)
      : t_(tokens), pos_(pos), resolve_(resolve), context_(context) {}

  // Precedence climbing. The right side takes only operators that bind tighter than the current
  // one, which makes equal ones group to the left: 10 - 3 - 2 reads 3 alone, gives 7, then 5. In 2
  // + 3 * 4 the right side takes the product first, giving 14.
  int64_t Parse(int minPrecedence = 1) {
    int64_t left = Unary();
    for (;;) {
      int p = Precedence();
      // The end of the list, a comma or a closing parenthesis has precedence 0, below the smallest
      // minimum of 1, and so ends the expression.
      if (p < minPrecedence) return left;
      std::string op = t_[pos_++].text;
      int64_t right = Parse(p + 1);
      left = Apply(op, left, right);
    }
  }

  int64_t Unary() {
    const Token& tok = Peek();
    if (tok.kind == Token::Punct && (tok.text == "-" || tok.text == "~" || tok.text == "!" || tok.text == "+")) {
      ++pos_;
      // Recursion allows chains such as -~x and binds the sign to its operand before a binary
      // operator is looked at.
      int64_t v = Unary();
      return tok.text == "-" ? -v : tok.text == "~" ? ~v : tok.text == "!" ? !v : v;
    }
    if (tok.kind == Token::Ident && Upper(tok.text) == "NOT") {
      ++pos_;
      return ~Unary();
    }
    return Primary();
  }

 private:
  const Token& Peek() {
    // There is no current token to blame, so the message names the last one.
    if (pos_ >= t_.size()) Fail(t_.empty() ? "script" : t_.back().where, "expression cut short");
    return t_[pos_];
  }

  int Precedence() {
    if (pos_ >= t_.size() || t_[pos_].kind != Token::Punct) return 0;
    // Higher numbers bind tighter. StyleList relies on "|" being 3, so keep its argument in step
    // when renumbering.
    static const std::map<std::string, int> table = {
        {"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6},
        {"<", 7}, {">", 7}, {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8},
        {"+", 9}, {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10}};
    auto it = table.find(t_[pos_].text);
    return it == table.end() ? 0 : it->second;
  }

  int64_t Apply(const std::string& op, int64_t a, int64_t b) {
    // Checked before the division, which would be undefined. The right operand has just been read,
    // so the token before pos_ is its last one.
    if ((op == "/" || op == "%") && b == 0) Fail(t_[pos_ - 1].where, "division by zero");
    if (op == "||") return a || b;
    if (op == "&&") return a && b;
    if (op == "|") return a | b;
    if (op == "^") return a ^ b;
    if (op == "&") return a & b;
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == ">") return a > b;
    if (op == "<=") return a <= b;
    if (op == ">=") return a >= b;
    if (op == "<<") return a << b;
    if (op == ">>") return a >> b;
    if (op == "+") return a + b;
    if (op == "-") return a - b;
    if (op == "*") return a * b;
    if (op == "/") return a / b;
    return a % b;
  }

  int64_t Primary() {
    const Token& tok = Peek();
    ++pos_;
    if (tok.kind == Token::Number) return tok.value;
    if (tok.kind == Token::Ident) return resolve_(tok, context_);
    if (tok.kind == Token::Punct && tok.text == "(") {
      // Starts again at the lowest precedence, so a parenthesis may hold operators that the
      // surrounding call would stop at.
      int64_t v = Parse();
      if (pos_ >= t_.size() || t_[pos_].text != ")") Fail(tok.where, "missing )");
      ++pos_;
      return v;
    }
    Fail(tok.where, "unexpected '" + tok.text + "' in an expression");
  }

  // Held by reference: the token list must outlive the Expression, which the callers use as a
  // temporary.
  const std::vector<Token>& t_;
  size_t& pos_;
  Resolver resolve_;
  void* context_;
};

// Reads files, runs the directives and expands object-like macros.
class Preprocessor {
 public:
  explicit Preprocessor(std::string directory) : directory_(std::move(directory)) {}

  // Calls itself for quoted includes. Macros, output tokens and the once list are shared by the
  // nested calls, so what a header defines holds for the lines after its #include.
  void Run(const std::string& file) {
    // Returns before depth_ is raised, so the counter stays balanced.
    if (once_.count(file)) return;
    // Stops a header that includes itself without a guard.
    if (++depth_ > 20) Fail(file, "includes nested too deeply");
    // Paths are taken from the one directory given at the start, not from the folder of the
    // including file.
    std::ifstream in(directory_ + "/" + file, std::ios::binary);
    if (!in) Fail(file, "cannot be read from " + directory_);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    // A UTF-8 byte order mark would otherwise hide a directive on the first line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    // Continued lines are joined before the text is split, so a #define over several lines is seen
    // as one. Both line endings are handled because the file is read in binary mode.
    for (const char* continuation : {"\\\r\n", "\\\n"}) {
      const std::string joined(continuation);
      for (size_t i = 0; (i = text.find(joined, i)) != std::string::npos;) text.replace(i, joined.size(), " ");
    }

    // The two stacks grow and shrink together. active says whether the current branch is on, taken
    // whether a later #elif or #else may still be chosen.
    std::vector<bool> active;  // one entry per open #if
    std::vector<bool> taken;   // whether a branch of that #if was taken
    // A line counts only if every enclosing branch is on, not just the innermost one.
    auto on = [&] {
      for (bool a : active) {
        if (!a) return false;
      }
      return true;
    };

    // Lines that are not directives gather into chunks, tokenized together
    // so that block comments may span lines.
    std::string chunk;
    int chunkLine = 1;
    int line = 0;
    bool inComment = false;
    size_t pos = 0;
    // The <= lets an empty last piece through: for "a" and a newline, size 2, the second pass
    // starts at 2, reads an empty line and sets pos to 3, which ends the loop.
    while (pos <= text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string l = text.substr(pos, end - pos);
      pos = end + 1;
      ++line;
      size_t first = l.find_first_not_of(" \t\r");
      // A # inside an open block comment is plain text.
      bool directive = !inComment && first != std::string::npos && l[first] == '#';
      if (!directive) {
        if (on()) {
          // Remembers where the chunk begins, for the positions of its tokens.
          if (chunk.empty()) chunkLine = line;
          chunk += l;
          chunk += '\n';
        }
        // Tracked in skipped branches too, or a # in a comment there would be taken for a
        // directive.
        inComment = StillInComment(l, inComment);
        continue;
      }
      // The text so far must be expanded before the directive acts: a #define or #undef below a
      // line must not change that line.
      Flush(chunk, file, chunkLine);
      std::string where = file + ":" + std::to_string(line);
      std::vector<Token> d = Tokenize(l.substr(first + 1), file, line);
      if (d.empty()) continue;
      std::string name = d[0].text;
      if (name == "if" || name == "ifdef" || name == "ifndef") {
        // Inside a skipped branch the condition is not evaluated, but the entry is still pushed so
        // that its #endif finds a partner.
        bool value = false;
        if (on()) {
          if (name == "if") {
            value = Condition(d, where);
          } else {
            if (d.size() < 2) Fail(where, "#" + name + " without a name");
            value = macros_.count(d[1].text) != 0;
            if (name == "ifndef") value = !value;
          }
        }
        active.push_back(value);
        taken.push_back(value);
      } else if (name == "elif" || name == "else") {
        if (active.empty()) Fail(where, "#" + name + " without #if");
        // Popped first so that on() looks at the enclosing branches alone; the old value of this
        // one would spoil the answer.
        active.pop_back();
        // After a taken #if the later branches stay off. The condition is evaluated last, so an
        // #elif that cannot be chosen is not even parsed.
        bool value = !taken.back() && on() && (name == "else" || Condition(d, where));
        active.push_back(value);
        if (value) taken.back() = true;
      } else if (name == "endif") {
        if (active.empty()) Fail(where, "#endif without #if");
        active.pop_back();
        taken.pop_back();
      } else if (!on()) {
        continue;
      } else if (name == "include") {
        // The included file's tokens land at this very point in the output.
        if (d.size() >= 2 && d[1].kind == Token::String) Run(d[1].text);
        // <system> headers: their names are built in.
      } else if (name == "define") {
        if (d.size() < 2 || d[1].kind != Token::Ident) Fail(where, "#define without a name");
        // The raw line is searched because tokens no longer show spaces: "F(x)" is function-like,
        // while "F (1)" is an ordinary macro whose value is in parentheses.
        size_t at = l.find(d[1].text, l.find("define", first));
        bool functionLike = l.compare(at + d[1].text.size(), 1, "(") == 0;
        // Function-like macros are not stored, so #ifdef does not see them either. A body is kept
        // unexpanded, so names in it are looked up at the time of use; it may be empty.
        if (!functionLike) macros_[d[1].text] = std::vector<Token>(d.begin() + 2, d.end());
      } else if (name == "undef") {
        if (d.size() >= 2) macros_.erase(d[1].text);
      } else if (name == "pragma") {
        // Keyed by the name as the #include spelled it.
        if (d.size() >= 2 && d[1].text == "once") once_.insert(file);
      } else if (name == "error") {
        Fail(where, "#error");
      }
    }
    // The lines after the last directive are still waiting.
    Flush(chunk, file, chunkLine);
    if (!active.empty()) Fail(file, "#if without #endif");
    --depth_;
  }

  // The result of Run, in script order with macros expanded.
  std::vector<Token> tokens;

 private:
  static bool StillInComment(const std::string& l, bool inComment) {
    for (size_t i = 0; i + 1 < l.size(); ++i) {
      if (inComment) {
        if (l.compare(i, 2, "*/") == 0) {
          inComment = false;
          ++i;
        }
      } else if (l[i] == '"') {
        size_t close = l.find('"', i + 1);
        if (close == std::string::npos) break;
        i = close;
      } else if (l.compare(i, 2, "//") == 0) {
        break;
      } else if (l.compare(i, 2, "/*") == 0) {
        inComment = true;
        ++i;
      }
    }
    return inComment;
  }

  void Flush(std::string& chunk, const std::string& file, int line) {
    if (chunk.empty()) return;
    for (const Token& t : Tokenize(chunk, file, line)) Expand(t, tokens, 0);
    chunk.clear();
  }

  // Replaces a macro by its body, again and again until plain tokens remain. Names without a
  // definition pass through for the parser to resolve.
  void Expand(const Token& t, std::vector<Token>& out, int depth) {
    auto it = t.kind == Token::Ident ? macros_.find(t.text) : macros_.end();
    // The depth limit ends a macro that refers to itself: it is then put out as it stands.
    if (it == macros_.end() || depth > 32) {
      out.push_back(t);
      return;
    }
    for (Token m : it->second) {
      // Errors should point to where the macro is used, not to its definition.
      m.where = t.where;
      Expand(m, out, depth + 1);
    }
  }

  bool Condition(const std::vector<Token>& d, const std::string& where) {
    std::vector<Token> expr;
    for (size_t i = 1; i < d.size(); ++i) {
      // Handled before expansion; otherwise the name asked about would be replaced by its value.
      if (d[i].kind == Token::Ident && d[i].text == "defined") {
        size_t n = i + 1;
        bool paren = n < d.size() && d[n].text == "(";
        if (paren) ++n;
        if (n >= d.size()) Fail(where, "defined without a name");
        expr.push_back({Token::Number, "", macros_.count(d[n].text) ? 1 : 0, where});
        // Leaves i on the last token used: for "defined ( A )" at 1 to 4 that is 4, the closing
        // parenthesis, and the loop moves on to 5.
        i = paren ? n + 1 : n;
      } else {
        Expand(d[i], expr, 0);
      }
    }
    if (expr.empty()) Fail(where, "#if without a condition");
    size_t pos = 0;
    // As in C, a name still unknown after expansion counts as 0 in a condition.
    auto undefinedIsZero = [](const Token&, void*) -> int64_t { return 0; };
    return Expression(expr, pos, undefinedIsZero, nullptr).Parse() != 0;
  }

  std::string directory_;
  std::map<std::string, std::vector<Token>> macros_;
  std::set<std::string> once_;  // files with #pragma once, already read
  int depth_ = 0;
};

}  // namespace

// Reads the statements of the preprocessed script.
class ResourceScriptParser {
 public:
  ResourceScriptParser(const std::vector<Token>& tokens, ResourceScript& script) : t_(tokens), script_(script) {}

  void Run() {
    while (pos_ < t_.size()) Statement();
  }

 private:
  struct Style {
    uint32_t on = 0;
    uint32_t off = 0;
    // Removal comes last, so NOT wins over both the defaults and the listed bits, wherever it
    // stood in the list. With WS_CHILD | WS_VISIBLE as defaults, NOT WS_VISIBLE | WS_TABSTOP gives
    // 0x40010000.
    uint32_t Over(uint32_t defaults) const { return (defaults | on) & ~off; }
  };

  // Running out of tokens throws here, which is what ends the loops that skip ahead to BEGIN or
  // END in a truncated script.
  const Token& Peek(size_t ahead = 0) {
    if (pos_ + ahead >= t_.size()) Fail(t_.empty() ? "script" : t_.back().where, "script cut short");
    return t_[pos_ + ahead];
  }
  const Token& Next() {
    const Token& t = Peek();
    ++pos_;
    return t;
  }
  bool AtEnd() const { return pos_ >= t_.size(); }
  // The word has to be passed in capitals, since only the token is converted.
  bool IsKeyword(const char* word, size_t ahead = 0) {
    return pos_ + ahead < t_.size() && t_[pos_ + ahead].kind == Token::Ident &&
           Upper(t_[pos_ + ahead].text) == word;
  }
  bool IsPunct(const char* p) { return !AtEnd() && t_[pos_].kind == Token::Punct && t_[pos_].text == p; }
  bool IsBegin() { return IsKeyword("BEGIN") || IsPunct("{"); }
  bool IsEnd() { return IsKeyword("END") || IsPunct("}"); }
  void Expect(const char* p) {
    const Token& t = Next();
    if (t.text != p) Fail(t.where, std::string("expected '") + p + "', found '" + t.text + "'");
  }
  // Drives the optional trailing fields: true means a comma was consumed and a value must follow.
  bool Comma() {
    if (!IsPunct(",")) return false;
    ++pos_;
    return true;
  }

  // Script macros are already expanded by now, so a name that arrives here must be one of the
  // platform's.
  static int64_t Builtin(const Token& t, void*) {
    auto it = BuiltinNames().find(t.text);
    if (it == BuiltinNames().end()) Fail(t.where, "unknown name " + t.text);
    return it->second;
  }
  // A value that is read but not kept (LANGUAGE): unknown names are fine.
  void SkipNumber() {
    auto anything = [](const Token&, void*) -> int64_t { return 0; };
    Expression(t_, pos_, anything, nullptr).Parse();
  }
  int Number() {
    size_t before = pos_;
    int64_t v = Expression(t_, pos_, Builtin, nullptr).Parse();
    if (pos_ == before) Fail(Peek().where, "expected a number");
    return static_cast<int>(v);
  }
  // `a | NOT b | c`: NOT removes its bits from the defaults too.
  Style StyleList() {
    Style s;
    for (;;) {
      if (IsKeyword("NOT")) {
        ++pos_;
        // Unary reads one operand, so NOT A | B removes A and leaves B to the next round.
        s.off |= static_cast<uint32_t>(Expression(t_, pos_, Builtin, nullptr).Unary());
      } else {
        // Precedence 4 lies just above "|", so this stops at each bar and the loop gets to look
        // for NOT. WS_CHILD | NOT WS_VISIBLE | WS_GROUP ends with on 0x40020000 and off
        // 0x10000000.
        s.on |= static_cast<uint32_t>(Expression(t_, pos_, Builtin, nullptr).Parse(4));
      }
      if (!IsPunct("|")) return s;
      ++pos_;
    }
  }
  std::string Text() {
    const Token& t = Next();
    if (t.kind == Token::String) return t.text;
    // Numbers and bare names serve as text too, as in an ICON control that gives its picture by
    // number.
    if (t.kind == Token::Number || t.kind == Token::Ident) return t.text;
    Fail(t.where, "expected a text");
  }
  void SkipBlock() {
    Expect(IsKeyword("BEGIN") ? "BEGIN" : "{");
    // The opening token is already consumed. Nested blocks raise the count, and the closing token
    // that brings it to 0 is still consumed before the loop ends.
    int depth = 1;
    while (depth > 0) {
      if (IsBegin()) ++depth;
      if (IsEnd()) --depth;
      Next();
    }
  }

  void Statement() {
    if (IsKeyword("LANGUAGE")) {
      Next();
      // Language names are not among the built-in ones, so Number() would fail on them.
      SkipNumber();
      Expect(",");
      SkipNumber();
      return;
    }
    if (IsKeyword("STRINGTABLE")) {
      while (!IsBegin()) Next();
      SkipBlock();
      return;
    }
    // A resource: its name or number, then its type.
    const Token& first = Peek();
    // 0 marks a resource known only by name. An ID that the script defines as a macro arrives as a
    // number, so an identifier here means it had no definition.
    int id = 0;
    std::string where = first.where;
    if (first.kind == Token::Ident) {
      Next();
    } else {
      id = Number();
    }
    if (IsKeyword("DIALOG") || IsKeyword("DIALOGEX")) {
      if (id == 0) Fail(where, "dialogs are found by number here");
      Dialog(id, Upper(Next().text) == "DIALOGEX");
    } else if (IsKeyword("MENU") || IsKeyword("MENUEX")) {
      if (id == 0) Fail(where, "menus are found by number here");
      Next();
      Menu(id);
    } else {
      // Other resources: a file name, or a block.
      Next();
      while (!AtEnd() && !IsBegin() && Peek().kind != Token::String) Next();
      if (AtEnd()) Fail(where, "resource without data");
      if (IsBegin()) {
        SkipBlock();
      } else {
        Next();
      }
    }
  }

  // Reads the header, the options in any order, then the controls. extended permits the extra help
  // ID at the end of a control statement.
  void Dialog(int id, bool extended) {
    DialogTemplate d{};
    d.id = id;
    d.rect.x = Number();
    Expect(",");
    d.rect.y = Number();
    Expect(",");
    d.rect.width = Number();
    Expect(",");
    d.rect.height = Number();
    if (Comma()) Number();  // help ID
    // Applies only when no STYLE follows; a STYLE line replaces it entirely.
    uint32_t style = styles::WsPopup | styles::WsBorder | styles::WsSysMenu;
    bool caption = false;
    bool font = false;
    while (!IsBegin()) {
      std::string option = Upper(Next().text);
      if (option == "STYLE") {
        style = StyleList().Over(0);
      } else if (option == "EXSTYLE") {
        d.exStyle = StyleList().Over(0);
      } else if (option == "CAPTION") {
        d.caption = Text();
        caption = true;
      } else if (option == "FONT") {
        font = true;
        // Size and name are kept; the weight, italic and character set numbers that may follow are
        // read and dropped.
        d.fontSize = Number();
        Expect(",");
        d.fontName = Text();
        while (Comma()) Number();
      } else if (option == "MENU") {
        d.menu = Number();
      } else if (option == "CLASS") {
        Text();
      } else if (option == "LANGUAGE") {
        SkipNumber();
        Expect(",");
        SkipNumber();
      } else if (option == "CHARACTERISTICS" || option == "VERSION") {
        Number();
      } else {
        // The option is already consumed, hence the step back to find its position.
        Fail(t_[pos_ - 1].where, "unknown dialog option " + option);
      }
    }
    // CAPTION and FONT imply their style bits even if STYLE leaves them out: WS_POPUP with a
    // caption becomes 0x80C00000.
    d.style = style | (caption ? styles::WsCaption : 0) | (font ? styles::DsSetFont : 0);
    Next();
    while (!IsEnd()) d.controls.push_back(Control(extended));
    Next();
    // Added after the closing END, so a dialog that fails halfway is not stored.
    script_.dialogs_.push_back(std::move(d));
  }

  // Handles both notations: the general CONTROL, which names its class and puts the style before
  // the rectangle, and the shorthands, which imply a class and put an optional style after it.
  ControlTemplate Control(bool extended) {
    struct Shorthand {
      const char* keyword;
      const char* className;
      uint32_t defaults;
      bool hasText;
    };
    using namespace styles;
    // hasText is false for statements that begin directly with the ID. Reading a text there would
    // swallow the ID and shift the later fields.
    static const Shorthand shorthands[] = {
        {"LTEXT", "Static", SsLeft | WsGroup, true},
        {"CTEXT", "Static", SsCenter | WsGroup, true},
        {"RTEXT", "Static", 0x2 | WsGroup, true},
        {"PUSHBUTTON", "Button", BsPushButton | WsTabStop, true},
        {"DEFPUSHBUTTON", "Button", BsDefPushButton | WsTabStop, true},
        {"PUSHBOX", "Button", 0xA | WsTabStop, true},
        {"CHECKBOX", "Button", BsCheckBox | WsTabStop, true},
        {"AUTOCHECKBOX", "Button", BsAutoCheckBox | WsTabStop, true},
        {"STATE3", "Button", 0x5 | WsTabStop, true},
        {"AUTO3STATE", "Button", BsAuto3State | WsTabStop, true},
        {"RADIOBUTTON", "Button", BsRadioButton | WsTabStop, true},
        {"AUTORADIOBUTTON", "Button", BsAutoRadioButton | WsTabStop, true},
        {"GROUPBOX", "Button", BsGroupBox, true},
        {"ICON", "Static", 0x3, true},
        {"COMBOBOX", "ComboBox", 0x1 | WsTabStop, false},
        {"EDITTEXT", "Edit", WsBorder | WsTabStop, false},
        {"LISTBOX", "ListBox", 0x1 | WsBorder, false},
        {"SCROLLBAR", "ScrollBar", 0x0, false},
    };
    const Token& head = Next();
    std::string keyword = Upper(head.text);
    ControlTemplate c{};
    if (keyword == "CONTROL") {
      c.text = Text();
      Expect(",");
      c.id = Number();
      Expect(",");
      const Token& cls = Next();
      if (cls.kind != Token::String && cls.kind != Token::Ident) Fail(cls.where, "expected a class");
      c.className = cls.text;
      Expect(",");
      Style s = StyleList();
      Expect(",");
      Rect(c.rect);
      // CONTROL adds just these two bits; a tab stop or group start has to be written out.
      c.style = s.Over(WsChild | WsVisible);
      if (Comma()) c.exStyle = StyleList().Over(0);
      // The comma is consumed only in an extended dialog; elsewhere it stays and fails as the next
      // statement.
      if (extended && Comma()) Number();  // help ID
    } else {
      const Shorthand* found = nullptr;
      for (const Shorthand& s : shorthands) {
        if (keyword == s.keyword) found = &s;
      }
      if (!found) Fail(head.where, "unknown control statement " + head.text);
      if (found->hasText) {
        c.text = Text();
        Expect(",");
      }
      c.id = Number();
      Expect(",");
      c.className = found->className;
      Rect(c.rect);
      // Without a style field this stays empty, and Over then yields the plain defaults.
      Style s;
      if (Comma()) s = StyleList();
      // AUTOCHECKBOX with NOT WS_TABSTOP starts from 0x50010003 and ends as 0x50000003.
      c.style = s.Over(WsChild | WsVisible | found->defaults);
      if (Comma()) c.exStyle = StyleList().Over(0);
      if (extended && Comma()) Number();
    }
    // Needs the final style, because check boxes, radio buttons and group boxes share the class
    // Button.
    c.kind = KindOf(c.className, c.style);
    return c;
  }

  void Rect(UnitRect& r) {
    r.x = Number();
    Expect(",");
    r.y = Number();
    Expect(",");
    r.width = Number();
    Expect(",");
    r.height = Number();
  }

  static ControlKind KindOf(const std::string& className, uint32_t style) {
    std::string cls = Upper(className);
    if (cls == "BUTTON") {
      // The cases are the button types listed in BuiltinNames: 2, 3, 5 and 6 are the two- and
      // three-state check boxes, 4 and 9 the radio buttons, 7 the group box. Push and owner-drawn
      // buttons fall to the default.
      switch (style & styles::BsTypeMask) {
        case 0x2: case 0x3: case 0x5: case 0x6: return ControlKind::Check;
        case 0x4: case 0x9: return ControlKind::Radio;
        case 0x7: return ControlKind::Group;
        default: return ControlKind::Button;
      }
    }
    if (cls == "COMBOBOX") return ControlKind::Combo;
    if (cls == "STATIC") return ControlKind::Static;
    if (cls == "SYSTABCONTROL32") return ControlKind::Tab;
    if (cls == "EDIT") return ControlKind::Edit;
    if (cls == "LISTBOX") return ControlKind::List;
    return ControlKind::Other;
  }

  void Menu(int id) {
    MenuTemplate m{};
    m.id = id;
    while (!IsBegin()) Next();  // options
    Next();
    // An empty popup name marks the menu bar level. The call also consumes the closing END.
    MenuItems(m, "");
    script_.menus_.push_back(std::move(m));
  }

  // Flattens the menu: entries at any depth are filed under the popup of the bar they descend
  // from. With "Export" inside "File", an entry of "Export" is stored under "File".
  void MenuItems(MenuTemplate& m, const std::string& popup) {
    while (!IsEnd()) {
      const Token& head = Next();
      std::string keyword = Upper(head.text);
      if (keyword == "POPUP") {
        std::string text = Text();
        while (!IsBegin()) Next();  // options
        Next();
        // Only popups of the bar itself are listed; nested ones leave no entry of their own.
        if (popup.empty()) m.popups.push_back(text);
        MenuItems(m, popup.empty() ? text : popup);
      } else if (keyword == "MENUITEM") {
        if (IsKeyword("SEPARATOR")) {
          Next();
          // A separator is kept as ID 0 with no text, so the order of the items stays visible.
          m.items.push_back({popup, 0, ""});
          continue;
        }
        std::string text = Text();
        Expect(",");
        int itemId = Number();
        while (Comma()) Next();  // GRAYED, CHECKED ...
        m.items.push_back({popup, itemId, text});
      } else {
        Fail(head.where, "unknown menu statement " + head.text);
      }
    }
    // Consumes the END that matches the BEGIN read by the caller.
    Next();
  }

  // Refers to the preprocessor's token list, which must not change while parsing.
  const std::vector<Token>& t_;
  ResourceScript& script_;
  size_t pos_ = 0;
};

ResourceScript ResourceScript::Load(const std::string& directory, const std::string& file) {
  // Has to outlive the parser below, which reads its tokens by reference.
  Preprocessor pre(directory);
  pre.Run(file);
  ResourceScript script;
  ResourceScriptParser(pre.tokens, script).Run();
  return script;
}

// Returns null for an unknown number, and the first one if a number occurs twice. The pointer
// leads into this object's own list, so the ResourceScript must stay alive while it is used.
const DialogTemplate* ResourceScript::FindDialog(int id) const {
  for (const DialogTemplate& d : dialogs_) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

// Follows the same rules as FindDialog.
const MenuTemplate* ResourceScript::FindMenu(int id) const {
  for (const MenuTemplate& m : menus_) {
    if (m.id == id) return &m;
  }
  return nullptr;
}
