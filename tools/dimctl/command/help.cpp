#include "tools/dimctl/command/help.h"

#include <cstdio>

namespace dimctl {

const char* const ExitStatuses =
    "exit status:\n"
    "  0    done; the files or the device and the file are the same\n"
    "  1    a difference, a rule the settings break, or a write the device refused\n"
    "  2    bad usage, or a file that cannot be read or written (no port is opened)\n"
    "  3    a communication failure: the port, the line or the device's answers\n"
    "  130  interrupted (Ctrl+C)\n"
    "With many ports the worst of them: 130, then 3, 2, 1.\n";

const char* const StreamsHelp =
    "A file name of - is standard input or output: settings bytes and JSON pass\n"
    "through unchanged (also on Windows).\n";

const char* const PortsFileHelp =
    "The port list (--ports LIST): one port a line, then, after spaces or a tab,\n"
    "optionally a settings file of that port's own (read: the file to write;\n"
    "write, verify: the file to send or compare). Empty lines and lines whose\n"
    "first word starts with # are skipped; names hold no spaces. Each port gets\n"
    "a dimctl process of its own, and the run ends with a table (or JSON):\n"
    "  # street.txt\n"
    "  /dev/ttyUSB0\n"
    "  /dev/ttyUSB1              north.SDT\n"
    "  rfc2217://site-a:2001     site-a.SDT\n";

namespace {

constexpr const char* LabelOptionsHelp =
    "  --lang ja|en     labels in Japanese (the default) or English\n"
    "  --model 0|1|2    the luminaire model, as the start-up dialog offers it:\n"
    "                   0 without globe dimming, 1 globe with one colour, 2 with two\n"
    "  --colours A[,B]  the globe colours of slot 1 and 2: 昼白色 電球色 青色 緑色 その他\n"
    "                   (or daylight bulb blue green other); without them a colour\n"
    "                   is shown as its slot, 光色１ or 光色２\n";

constexpr const char* DeviceOptionsHelp =
    "  PORT             COMn, a device path, socket://HOST:PORT or rfc2217://HOST:PORT\n"
    "  --port PORT      one port of a many-port run; give it again for each port\n"
    "  --ports LIST     the ports of a many-port run from the file LIST (- for stdin)\n"
    "  --retries N      run a failed transfer again from its start, up to N times (0-100)\n"
    "  --connect-timeout S\n"
    "                   a port URL's connect may take S seconds (0.1-600, default 5)\n"
    "  --trace FILE     every frame sent and received, with its time, in FILE\n"
    "                   (with many ports, FILE.<port> for each)\n"
    "  --json           the result as JSON on stdout (docs/dimctl-json.md)\n"
    "  --lang ja|en     what the verb prints, its results, messages, usage errors and\n"
    "                   table, in Japanese (the default) or English; JSON keeps its\n"
    "                   English keys and words\n"
    "  --model, --colours\n"
    "                   how differences are worded, as for dimctl show\n";

struct Help {
  const char* verb;
  const char* usage;
  const char* what;
  const char* options;  // after the shared blocks named by the flags
  bool labels;          // --lang, --model, --colours
  bool device;          // the device verbs' options and the port list
  const char* examples;
};

constexpr Help Helps[] = {
    {"show", "dimctl show FILE.SDT [--lang ja|en] [--model N] [--colours A,B]",
     "Prints every setting of the file as the main window labels it; the fields\n"
     "that are off or unset as the panels show them.\n",
     "", true, false,
     "  dimctl show demo.SDT\n"
     "  dimctl show demo.SDT --lang en --model 2 --colours 昼白色,電球色\n"
     "  dimctl import edited.json -o - | dimctl show -\n"},
    {"diff", "dimctl diff A.SDT B.SDT [--json] [--lang ja|en] [--model N] [--colours A,B]",
     "Prints the fields in which the two files differ, after two lines that name\n"
     "the sides as diff -u does (--- A.SDT, +++ B.SDT), one a line:\n"
     "  RECORD [STEP|BAND] FIELD: VALUE-IN-A -> VALUE-IN-B\n"
     "Nothing when they are the same.\n",
     "  --json           the differences as JSON: each by record, schedule, step or\n"
     "                   band and field, with the value in words and its bytes\n"
     "                   under \"a\" and \"b\" (docs/dimctl-json.md)\n",
     true, false,
     "  dimctl diff before.SDT after.SDT\n"
     "  dimctl diff before.SDT after.SDT --json --lang en\n"
     "  dimctl import edited.json -o - | dimctl diff site.SDT -\n"},
    {"export", "dimctl export FILE.SDT [-o FILE.json] [--lang ja|en]",
     "Writes the settings as JSON (docs/settings-json.md) to FILE.json, or to\n"
     "stdout without -o. The file is written whole or not at all.\n",
     "  -o FILE.json     the JSON file to write (- for stdout, as UTF-8 bytes)\n"
     "  --lang ja|en     the messages in Japanese (the default) or English; the JSON\n"
     "                   is the same in both\n",
     false, false,
     "  dimctl export demo.SDT -o demo.json\n"
     "  dimctl read COM3 -o - | dimctl export - -o COM3.json\n"},
    {"import", "dimctl import FILE.json -o FILE.SDT [--no-rules] [--lang ja|en]",
     "Makes a settings file from JSON (docs/settings-json.md). Every value must lie\n"
     "in its field's domain (exit status 2 otherwise) and the settings must pass\n"
     "the checks the main window makes before it stores them (exit status 1\n"
     "otherwise); the first offending value is named by its JSON path. FILE.SDT is\n"
     "written whole or not at all.\n",
     "  -o FILE.SDT      the settings file to write (- for stdout)\n"
     "  --no-rules       check only the domain, as for a file read from a device\n"
     "  --lang ja|en     the messages in Japanese (the default) or English; the JSON\n"
     "                   paths they name stay as they are\n",
     false, false,
     "  dimctl import demo.json -o demo.SDT\n"
     "  dimctl import - -o demo.SDT < demo.json\n"
     "  dimctl import demo.json -o - | dimctl write COM3 -\n"},
    {"report", nullptr, nullptr, nullptr, false, false,
     "  dimctl report demo.SDT -o demo.html --title \"A棟\" --model 2 --colours 昼白色,電球色\n"
     "  dimctl report --from-port COM3 -o site.html\n"},
    {"site", nullptr, nullptr, nullptr, false, false,
     "  dimctl site check 公園.csv\n"
     "  dimctl site status 公園.csv --json\n"
     "  dimctl site apply 公園.csv --clock --yes\n"
     "  dimctl site report 公園.csv -o 公園.html\n"},
    {"read", "dimctl read PORT -o FILE.SDT\n"
     "       dimctl read --port P [--port P ...] -o DIR/\n"
     "       dimctl read --ports LIST -o DIR/",
     "Reads the six blocks of a controller into a settings file, written only when\n"
     "all six arrived and passed their checks. With many ports -o names a folder:\n"
     "DIR/<port>.SDT for each, unless the port list names the port's file.\n",
     "  -o FILE.SDT|DIR/ the file to write (- for stdout, one port and no --json),\n"
     "                   or with many ports the folder\n",
     false, true,
     "  dimctl read /dev/ttyUSB0 -o site.SDT\n"
     "  dimctl read --ports street.txt -o backup/ --json > read.json\n"
     "  dimctl read rfc2217://site-a:2001 -o - | dimctl show -\n"},
    {"write", "dimctl write PORT FILE.SDT [--verify]\n"
     "       dimctl write --port P [--port P ...] FILE.SDT [--verify]\n"
     "       dimctl write --ports LIST [FILE.SDT] [--verify]",
     "Writes a settings file to a controller, checked first as the tool checks a\n"
     "file it loads; --verify reads it back and compares.\n",
     "  FILE.SDT         the settings to write (- for stdin); with --ports the file\n"
     "                   of every port the list names none for\n"
     "  --verify         read the blocks back and print what differs, as verify does\n",
     false, true,
     "  dimctl write COM3 site.SDT --verify\n"
     "  dimctl write --port /dev/ttyUSB0 --port /dev/ttyUSB1 site.SDT --verify\n"
     "  dimctl write --ports street.txt --verify --json\n"},
    {"verify", "dimctl verify PORT FILE.SDT\n"
     "       dimctl verify --port P [--port P ...] FILE.SDT\n"
     "       dimctl verify --ports LIST [FILE.SDT]",
     "Compares a controller's six blocks with a settings file and prints the fields\n"
     "that differ as diff does: the file is the --- side, the device the +++ side\n"
     "(\"file\" and \"device\" in JSON).\n",
     "  FILE.SDT         the settings to compare with (- for stdin)\n", false, true,
     "  dimctl verify COM3 site.SDT\n"
     "  dimctl verify --ports street.txt site.SDT --json\n"
     "  dimctl verify --port COM3 --port COM4 site.SDT --lang en\n"},
    {"clock", "dimctl clock PORT [--set now|YYYY-MM-DDThh:mm]",
     "Reads a controller's clock, or sets it.\n",
     "  --set now|YYYY-MM-DDThh:mm\n"
     "                   set the clock to the computer's local time or to this time\n"
     "                   (years 2000-2099)\n",
     false, true,
     "  dimctl clock COM3\n"
     "  dimctl clock --ports street.txt --set now\n"
     "  dimctl clock COM3 --json\n"},
    {"correction", "dimctl correction PORT [--set +9|+6|+3|0|-3|-6|-9]",
     "Reads a controller's monthly time correction, or sets it.\n",
     "  --set +9|+6|+3|0|-3|-6|-9\n"
     "                   the seconds a month (0 or none: no correction); the\n"
     "                   date/time dialog's labels (+ 9秒 ...) are taken too\n",
     false, true,
     "  dimctl correction COM3\n"
     "  dimctl correction --port COM3 --port COM4 --set -3\n"
     "  dimctl correction COM3 --json\n"},
    {"version", "dimctl version PORT", "Reads a controller's version.\n", "", false, true,
     "  dimctl version COM3\n"
     "  dimctl version --ports street.txt\n"
     "  dimctl version COM3 --json\n"},
};

const Help* Find(const std::string& verb) {
  for (const Help& h : Helps)
    if (verb == h.verb) return &h;
  return nullptr;
}

}  // namespace

std::string HelpTail(const std::string& verb) {
  const Help* h = Find(verb);
  std::string text;
  if (h && h->examples) text += std::string("\nexamples:\n") + h->examples;
  return text + "\n" + ExitStatuses;
}

std::string VerbHelp(const std::string& verb) {
  const Help* h = Find(verb);
  if (!h || !h->usage) return "";
  std::string text = std::string("usage: ") + h->usage + "\n\n" + h->what + "\noptions:\n" + h->options;
  if (h->device) text += DeviceOptionsHelp;
  if (h->labels) text += LabelOptionsHelp;
  text += std::string("  -h, --help       this help\n\n") + StreamsHelp;
  if (h->device) text += std::string("\n") + PortsFileHelp;
  return text + HelpTail(verb);
}

}  // namespace dimctl
