/*
 * Answers help, version and unknown-switch cases on the command line, and renders the same texts
 * as a man page. answerCommandLine looks for a help request, then a version request, then a flow
 * or service command, and only after these checks the remaining arguments against the switch
 * table. Constant tables feed the help text, the man page, the check and the suggestion of a near
 * switch, so a change to an entry reaches them together.
 */
#include "app/CommandLineHelp.h"

#include "app/QtArguments.h"
#include "app/Version.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

// This table also decides what is accepted: a switch that CommandLineSwitches::parse reads but
// that is neither here nor in hiddenSwitches is refused when it stands alone in an argument. The
// order of the entries is the order of the help and the man page, and it settles ties in
// closestSwitch.
constexpr std::array switches{
    SwitchHelp{"-superdebug",
               "Developer mode, honoured only for the user names listed in Vandrel.ini, section Settings, key "
               "developers; implies -uploadtodll and -slowlogging."},
    SwitchHelp{"-uploadtodll", "Switches on the optional upload through the user-download web server; kept at a "
                               "restart after a crash."},
    SwitchHelp{"-smalldump", "Accepted and kept at a restart after a crash; no other effect."},
    SwitchHelp{"-folderlogging", "Detailed trace lines while hot folders are scanned and remote folders compared."},
    SwitchHelp{"-install", "First-run mode: no message about a missing Projects.XML."},
    SwitchHelp{"-logftp", "Detailed trace lines of the FTP workers."},
    SwitchHelp{"-noads", "The copy engine writes no extended attributes (user.*) on the files it copies."},
    SwitchHelp{"-multivandrel", "Accepted and kept at a restart after a crash; one instance runs per program folder "
                                 "with or without it, and program folders never block each other."},
    SwitchHelp{"-regstart", "Started at log-on: processing starts by itself."},
    SwitchHelp{"-slowlogging", "Every log line opens and closes its file."},
    SwitchHelp{"-noinstall", "First-run mode is never set."},
    SwitchHelp{"-logmail", "Mail protocol logging."},
    SwitchHelp{"-resendwaitpackages", "At start, every file waiting for a status code is activated again."},
    SwitchHelp{"-fastmemory", "Accepted and kept at a restart after a crash; no other effect on Linux."},
    SwitchHelp{"-testgui", "Logs the message \"-testgui\" and goes on."},
    SwitchHelp{"-service", "Runs as a service: headless; SIGTERM, SIGINT or SIGHUP stop it after a save."},
    SwitchHelp{"-crash", "Start after a crash (the crash restart adds it): the crash report is sent and "
                         "processing resumes."},
};

// The synopsis carries operands as well as the command word, so it serves for printing and not for
// matching. answerCommandLine compares with its own literals; a new command must be added there
// too, or it and its operands can be refused as unknown switches.
struct FlowCommandHelp {
  const char* synopsis;
  const char* text;
};

constexpr std::array flowCommands{
    FlowCommandHelp{"-exportflow <flow name> <file> [-basepath <folders>] [-overwrite]",
                    "Writes the named flow of the program folder's Vandrel.XML to a flow file and exits. "
                    "-basepath gives the folders (separated by ;) that become relative in the file; -overwrite "
                    "replaces an existing file."},
    FlowCommandHelp{"-importflow <file> [-basepath <folder>]",
                    "Adds the flow of a flow file to the program folder's Vandrel.XML and exits; refused while "
                    "Vandrel runs on that folder. -basepath is the folder that the file's relative folders go to."},
    FlowCommandHelp{"-installservice", "Writes and enables the systemd unit Vandrel.service for the calling user "
                                       "and program folder (run with sudo), then exits."},
    FlowCommandHelp{"-removeservice", "Disables and removes the systemd unit Vandrel.service, then exits."},
};

// Keep this text and the ones in the tables free of line breaks. wrapped splits at blanks only and
// would miscount the columns, and roff protects just the first character of the whole text, not
// the start of a later line.
constexpr const char* description =
    "Vandrel watches hot folders, recognises files by the templates of its flows and applies their actions in "
    "order to every recognised file. It reads its configuration, Vandrel.XML, from the program folder and keeps "
    "its logs and data files there.";

constexpr const char* switchRule =
    "A switch is found anywhere inside an argument (-servicex also sets -service); an argument that holds none of "
    "the switches is refused with exit code 2.";

constexpr const char* qtOptionsRule =
    "Qt's own options pass to Qt: -style, -stylesheet, -platform, -platformtheme, -display, -geometry, -reverse "
    "and the others every Qt program reads.";

constexpr const char* environmentText =
    "The program folder. Without it: vandrel in $XDG_DATA_HOME, by default ~/.local/share/vandrel.";

constexpr std::array files{
    std::pair{"Vandrel.XML", "the configuration: flows, hot folders, templates, actions (docs/user-guide.md)"},
    std::pair{"Vandrel.log", "the user log: what happened to files, configuration errors"},
    std::pair{"debugLog.txt", "the trace, for support"},
    std::pair{"finished.log, failed.log", "one line per finished or failed file"},
};

// Words wrapped to `width` columns, every line after the first indented by `indent`.
QString wrapped(const QString& text, int indent, int width = 79) {
  // column is the position after the last character written, counting the indent. The caller has
  // already written the indent of the first line, so counting starts at indent and not at 0.
  QString out;
  int column = indent;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    // column > indent means that the line already holds a word. A word wider than the line
    // therefore goes on a line of its own instead of causing an empty one. With indent 6 and width
    // 79, a line takes up to 73 characters of text: at column 70 a word of 8 still fits (70 + 1 +
    // 8 = 79), one of 9 wraps.
    if (column > indent && column + 1 + word.size() > width) {
      out += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
      column = indent;
    } else if (column > indent) {
      out += QLatin1Char(' ');
      ++column;
    }
    out += word;
    column += int(word.size());
  }
  return out;
}

QString versionNumber() {
  const QString build = QString::fromLatin1(vandrelBuildString);
  // The build string starts with the version, with commas between its parts, and a blank ends it:
  // "1,2,3 ..." gives "1.2.3".
  return build.section(QLatin1Char(' '), 0, 0).replace(QLatin1Char(','), QLatin1Char('.'));
}

// Everything after the first blank of the build string, inner blanks included; manPage takes its
// first three words as the date.
QString buildTime() { return QString::fromLatin1(vandrelBuildString).section(QLatin1Char(' '), 1); }

// Text for troff: backslashes and hyphens escaped, no line starts with a control character.
QString roff(const QString& text) {
  QString out = text;
  // Backslashes must be replaced first, or the ones that the hyphen step adds would be escaped
  // again. "a\b-c" becomes "a\eb\-c".
  out.replace(QLatin1Char('\\'), QLatin1String("\\e")).replace(QLatin1Char('-'), QLatin1String("\\-"));
  // troff takes a leading dot or apostrophe as the start of a request and would swallow the line;
  // "\&" prints nothing but moves that character off the first column.
  if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\''))) out.prepend(QLatin1String("\\&"));
  return out;
}

// Levenshtein distance that ignores case, computed with one row instead of a full table.
// Inserting, deleting or replacing a letter costs 1, so "servise" is 1 from "service", while two
// swapped letters, as in "sevrice", cost 2.
int editDistance(const QString& a, const QString& b) {
  std::vector<int> row(std::size_t(b.size()) + 1);
  // Before the first letter of a, row[j] is the cost of building the first j letters of b from
  // nothing: j insertions.
  for (std::size_t j = 0; j < row.size(); ++j) row[j] = int(j);
  for (qsizetype i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = int(i);
    for (qsizetype j = 1; j <= b.size(); ++j) {
      // row[j] still holds the value of the previous row here. It is saved before being
      // overwritten because the next column needs it as its diagonal; row[j - 1] already belongs
      // to the current row.
      const int above = row[std::size_t(j)];
      const int cost = a[i - 1].toLower() == b[j - 1].toLower() ? 0 : 1;
      row[std::size_t(j)] = std::min({above + 1, row[std::size_t(j - 1)] + 1, diagonal + cost});
      diagonal = above;
    }
  }
  return row.back();
}

// Switches of the crash tests, accepted but not documented.
constexpr std::array hiddenSwitches{"-testcrash"};

// The match is case-sensitive, as in CommandLineSwitches::parse: "-Service" is refused here, and
// closestSwitch, which ignores case, then suggests "-service".
bool holdsSwitch(const QString& argument) {
  return std::any_of(switches.begin(), switches.end(),
                     [&](const SwitchHelp& s) { return argument.contains(QLatin1String(s.name)); }) ||
         std::any_of(hiddenSwitches.begin(), hiddenSwitches.end(),
                     [&](const char* name) { return argument.contains(QLatin1String(name)); });
}

void print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

}  // namespace

// The span points into a constant with static storage, so it stays valid for as long as the
// program runs.
std::span<const SwitchHelp> documentedSwitches() { return switches; }

// The usage lines come first, then switches, flow commands, environment and files, each taken from
// its table. --help and --version are written out by hand because they are not entries of the
// switch table.
QString helpText() {
  QString text = QStringLiteral("usage: vandrel [switches]\n");
  for (const FlowCommandHelp& command : flowCommands) text += QStringLiteral("       vandrel %1\n").arg(QLatin1String(command.synopsis));
  text += QStringLiteral("       vandrel --help | -h | --version\n\n") + wrapped(QLatin1String(description), 0) +
          QStringLiteral("\n\nSwitches:\n");
  for (const SwitchHelp& s : switches) {
    // The indent given to wrapped must equal the six blanks before %2, or the continuation lines
    // would not line up with the first one.
    text += QStringLiteral("  %1\n      %2\n").arg(QLatin1String(s.name), wrapped(QLatin1String(s.text), 6));
  }
  text += QStringLiteral("  --help, -h\n      Prints this text and exits.\n  --version\n      Prints the version and "
                         "exits.\n\n") +
          wrapped(QLatin1String(switchRule), 0) + QStringLiteral("\n") + wrapped(QLatin1String(qtOptionsRule), 0) +
          QStringLiteral("\n\nFlow commands:\n");
  for (const FlowCommandHelp& command : flowCommands) {
    text += QStringLiteral("  vandrel %1\n      %2\n").arg(QLatin1String(command.synopsis), wrapped(QLatin1String(command.text), 6));
  }
  text += QStringLiteral("\nEnvironment:\n  VANDREL_HOME\n      %1\n\nFiles in the program folder:\n")
              .arg(wrapped(QLatin1String(environmentText), 6));
  for (const auto& [name, what] : files) text += QStringLiteral("  %1\n      %2\n").arg(QLatin1String(name), wrapped(QLatin1String(what), 6));
  return text;
}

QString versionText() { return QStringLiteral("vandrel %1 (built %2)\n").arg(versionNumber(), buildTime()); }

// Follows the section order of the help text, but leaves the line filling to troff, so wrapped is
// not used. Texts from the tables go through roff; the literals here carry their escapes already.
// The "\-" in the NAME section is also the separator that man page indexers look for between the
// name and its description.
QString manPage() {
  QString page = QStringLiteral(".TH VANDREL 1 \"%1\" \"vandrel %2\" \"User Commands\"\n.SH NAME\nvandrel \\- file "
                                "automation server for print and prepress production\n.SH SYNOPSIS\n.B vandrel\n"
                                "[\\fIswitches\\fR]\n")
                     .arg(buildTime().section(QLatin1Char(' '), 0, 2), versionNumber());
  for (const FlowCommandHelp& command : flowCommands) {
    // ".br" ends the output line; without it troff would fill the synopses into one paragraph.
    page += QStringLiteral(".br\n.B vandrel\n%1\n").arg(roff(QLatin1String(command.synopsis)));
  }
  page += QStringLiteral(".br\n.B vandrel\n\\-\\-help | \\-h | \\-\\-version\n.SH DESCRIPTION\n") +
          roff(QLatin1String(description)) + QStringLiteral("\n.SH SWITCHES\n");
  for (const SwitchHelp& s : switches) page += QStringLiteral(".TP\n.B %1\n%2\n").arg(roff(QLatin1String(s.name)), roff(QLatin1String(s.text)));
  page += QStringLiteral(".TP\n.B \\-\\-help, \\-h\nPrints the help text and exits.\n.TP\n.B \\-\\-version\nPrints the "
                         "version and exits.\n.PP\n") +
          roff(QLatin1String(switchRule)) + QStringLiteral("\n.PP\n") + roff(QLatin1String(qtOptionsRule)) +
          QStringLiteral("\n.SH FLOW COMMANDS\n");
  for (const FlowCommandHelp& command : flowCommands) {
    page += QStringLiteral(".TP\n.B vandrel %1\n%2\n").arg(roff(QLatin1String(command.synopsis)), roff(QLatin1String(command.text)));
  }
  page += QStringLiteral(".SH ENVIRONMENT\n.TP\n.B VANDREL_HOME\n%1\n.SH FILES\n").arg(roff(QLatin1String(environmentText)));
  for (const auto& [name, what] : files) page += QStringLiteral(".TP\n.I %1\n%2\n").arg(roff(QLatin1String(name)), roff(QLatin1String(what)));
  return page;
}

std::optional<QString> closestSwitch(const QString& argument) {
  // The leading hyphens are dropped here and from the table names below, so "--service" compares
  // as "service" at distance 0.
  const QString word = QString(argument).remove(QRegularExpression(QStringLiteral("^-+")));
  std::optional<QString> best;
  // The limit is one above the largest distance accepted, because the test below is strict. A word
  // of 7 letters allows 2 (7 / 3 = 2), one of 12 allows 4. Each hit lowers the limit, so a later
  // switch must be strictly closer to replace an earlier one.
  int bestDistance = std::max(2, int(word.size()) / 3) + 1;
  for (const SwitchHelp& s : switches) {
    const int distance = editDistance(word, QLatin1String(s.name).mid(1));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = QLatin1String(s.name);
    }
  }
  return best;
}

std::optional<int> answerCommandLine(const QStringList& arguments) {
  // These forms must equal the whole argument, unlike switches, which are found inside one. They
  // are looked for in every position and before the flow commands, so "-exportflow --help" prints
  // the help.
  const auto asked = [&](std::initializer_list<const char*> forms) {
    return std::any_of(arguments.begin(), arguments.end(), [&](const QString& argument) {
      return std::any_of(forms.begin(), forms.end(), [&](const char* form) { return argument == QLatin1String(form); });
    });
  };
  if (asked({"--help", "-help", "-h", "-?"})) {
    print(stdout, helpText());
    return 0;
  }
  if (asked({"--version", "-version"})) {
    print(stdout, versionText());
    return 0;
  }
  // The flow and service commands check their own arguments.
  if (arguments.contains(QStringLiteral("-exportflow")) || arguments.contains(QStringLiteral("-importflow")) ||
      arguments.contains(QStringLiteral("-installservice")) || arguments.contains(QStringLiteral("-removeservice"))) {
    // Their operands, such as flow names and file paths, hold no switch and would be refused by
    // the loop below.
    return std::nullopt;
  }
  // Qt's options and their values are taken out first, since they match no entry of the table.
  for (const QString& argument : withoutQtOptions(arguments)) {
    if (holdsSwitch(argument)) continue;
    const std::optional<QString> near = closestSwitch(argument);
    // Both values go into one arg call, which fills the places in a single pass. With chained
    // calls, a "%2" typed by the user inside the argument would be taken for a place to fill.
    print(stderr, QStringLiteral("vandrel: unknown switch \"%1\"%2\nvandrel --help lists the switches.\n")
                      .arg(argument, near ? QStringLiteral(" (did you mean %1?)").arg(*near) : QString()));
    // The first unknown argument ends the check; later ones are not reported.
    return 2;
  }
  return std::nullopt;
}
