/*
 * Runs a flow export or import from the command line as a single job and gives back its exit code.
 * runFlowCommand parses the arguments first, so wrong use ends before paths are worked out or logs
 * are opened; then it opens the logs and hands over to exportCommand or importCommand. Both build
 * a ProgramSettings of their own, load Vandrel.XML and Projects.XML into it and work on that
 * model. Failures travel up as CWException to runFlowCommand, which logs and prints them and
 * returns 1. The import also holds the instance lock from before its first read until it has
 * ended.
 */
#include "engine/startup/FlowCommands.h"

#include "app/CVandrelApp.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "app/cipher/Md5Crc.h"
#include "app/ProgramPaths.h"
#include "model/settings/FlowExport.h"
#include "model/settings/FlowImport.h"
#include "model/flow/FlowModel.h"
#include "model/settings/MetaFields.h"
#include "model/settings/ModelServices.h"
#include "model/quorvane/ProjectList.h"
#include "model/quorvane/QuorvaneReply.h"
#include "model/settings/SettingsFile.h"
#include "platform/Paths.h"
#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// One parsed command line. The other fields may be half filled while error is set, so
// runFlowCommand looks at error before it uses them.
struct FlowCommand {
  QString name;  // "-exportflow" or "-importflow"
  // Plain arguments in the order given: flow name and target file for an export, the flow file
  // alone for an import.
  QStringList operands;
  // Unset when the option is absent, so that each command can fall back to its own default: the
  // flow's basepath for an export, the importfolder of the settings for an import.
  std::optional<QString> basepath;
  bool overwrite = false;
  QString error;  // wrong use
};

// Goes through the arguments once; options and operands may be mixed in any order. For
// "-exportflow News out.xml -overwrite" the operands are News and out.xml and overwrite is set. Of
// several errors the last one found is reported.
FlowCommand parseCommand(const QStringList& arguments) {
  FlowCommand command;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QLatin1String("-exportflow") || argument == QLatin1String("-importflow")) {
      // Only the presence of a name is tested, so the same command given twice is refused as well.
      if (!command.name.isEmpty()) command.error = QStringLiteral("one flow command at a time");
      command.name = argument;
    } else if (argument == QLatin1String("-basepath")) {
      // The folder is taken by moving i on, so the loop does not see it again as an operand. A
      // value with a leading dash is taken for the next option; such a folder has to be written as
      // ./-name.
      if (++i == arguments.size() || arguments[i].startsWith(QLatin1Char('-'))) {
        command.error = QStringLiteral("-basepath needs a folder");
        break;
      }
      command.basepath = arguments[i];
    } else if (argument == QLatin1String("-overwrite")) {
      command.overwrite = true;
    } else if (argument == QLatin1String("-multivandrel")) {
      // Accepted as a start accepts it; the lock is per program folder either way.
    } else if (argument.startsWith(QLatin1Char('-'))) {
      command.error = QStringLiteral("unknown option %1").arg(argument);
    } else {
      command.operands.append(argument);
    }
  }
  // The count is judged only when nothing else was wrong, so a missing -basepath folder is
  // reported as that and not as a wrong number of arguments.
  const qsizetype wanted = command.name == QLatin1String("-exportflow") ? 2 : 1;
  if (command.error.isEmpty() && command.operands.size() != wanted) command.error = QStringLiteral("wrong number of arguments");
  return command;
}

// Converts to the local 8-bit encoding and flushes at once, so that lines on the standard output
// and the standard error appear in the order they were printed.
void print(std::FILE* stream, const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

void usage(const QString& reason) {
  print(stderr, QStringLiteral("vandrel: %1\nusage: vandrel -exportflow <flow name> <file> [-basepath <folders>] "
                               "[-overwrite]\n       vandrel -importflow <file> [-basepath <folder>]")
                    .arg(reason));
}

// The settings of the program folder, read as the program reads them, into a
// model of the command's own.
class ProgramSettings {
 public:
  ProgramSettings(const ProgramPaths& paths, const SettingsPreparation& prepare) : paths_(paths) {
    // The custom metadata fields of the settings follow the built-in ones.
    model_.metaFields.makeBuiltIns();
    // The hooks are readied here, before load() reads anything, so that the reading already works
    // with them.
    model_.settingsFile.configure(paths.programFolder, paths.dbFilesFolder, paths.profile, paths.workFolder,
                                  paths.tempFolder);
    if (prepare) prepare(model_.settingsFile.hooks());
  }

  SettingsFile& file() { return model_.settingsFile; }
  QString settingsPath() const { return QDir(paths_.programFolder).filePath(QStringLiteral("Vandrel.XML")); }

  // Vandrel.XML (or, when it is missing, what the program would start with).
  // A settings file that cannot be read is refused: nothing is written over it.
  void load(bool mustExist) {
    // A missing file and one of zero length are treated alike: an export stops, having no flow to
    // give, while an import goes on with the starting settings.
    const QFileInfo info(settingsPath());
    if (!info.exists() || info.size() == 0) {
      if (mustExist) throwAt(paths_.programFolder, "There are no settings (Vandrel.XML) in %s", paths_.programFolder);
    } else {
      // The bytes are parsed once on their own, just to learn whether they are well formed; the
      // real load below reads the file again.
      QFile input(settingsPath());
      QString error;
      if (!input.open(QIODevice::ReadOnly) || !loadXMLFromBuffer(input.readAll(), &error)) {
        throwAt(settingsPath(), "%s cannot be read; start Vandrel once to repair it", settingsPath());
      }
    }
    if (!file().loadSettingsFile(settingsPath())) throwAt(settingsPath(), "%s cannot be read", settingsPath());
    loadProjects();
  }

 private:
  // The status codes and project groups of Projects.XML.
  void loadProjects() {
    QFile projects(QDir(paths_.programFolder).filePath(QStringLiteral("Projects.XML")));
    // A missing or unreadable Projects.XML does not fail the command: it goes on without the
    // status codes and project groups of that list.
    if (!projects.open(QIODevice::ReadOnly)) return;
    const QuorvaneReply list = QuorvaneReply::parse(projects.readAll());
    if (!list.parsed) {
      debugLog("Projects.XML not read: %s", list.error);
      return;
    }
    applyProjectList(file().model(), list);
  }

  // A reference, not a copy: the paths belong to runFlowCommand and have to outlive this object.
  const ProgramPaths& paths_;
  ModelServices model_;
};

// Exact matches win; letter case is ignored only when there is none. With flows "News" and "news",
// asking for news finds the second alone, while NEWS fits both and is refused. The reference
// points into the model, so it is good only as long as the settings object that owns it.
FlowGroup& findFlow(FlowModel& model, const QString& name) {
  std::vector<FlowGroup*> found;
  for (FlowGroup* flow : model.flows()) {
    if (flow->name == name) found.push_back(flow);
  }
  if (found.empty()) {
    for (FlowGroup* flow : model.flows()) {
      if (flow->name.compare(name, Qt::CaseInsensitive) == 0) found.push_back(flow);
    }
  }
  if (found.empty()) throwW("There is no flow named %s", name);
  if (found.size() > 1) throwW("%i flows are named %s", int(found.size()), name);
  return *found.front();
}

int exportCommand(const FlowCommand& command, const ProgramPaths& paths, const SettingsPreparation& prepare) {
  ProgramSettings settings(paths, prepare);
  settings.load(true);
  FlowGroup& flow = findFlow(settings.file().model(), command.operands[0]);
  // A -basepath replaces the flow's own base folders; the two are not joined.
  const QStringList bases = flowBaseFolders(command.basepath.value_or(flow.basepath));
  const QString target = QFileInfo(command.operands[1]).absoluteFilePath();
  exportFlow(settings.file(), flow, bases, target, command.overwrite);
  writelog("Exported flow %s to %s", flow.name, target);
  print(stdout, QStringLiteral("Flow \"%1\" exported to %2").arg(flow.name, target));
  return 0;
}

// Shows the record as the flow file names it on the left and the local one it was matched to on
// the right, each with its id, for example "Ready" (12) -> "Ready" (7).
QString chosenText(const FlowImportChoice& choice) {
  return QStringLiteral("\"%1\" (%2) -> \"%3\" (%4)")
      .arg(choice.fileName)
      .arg(choice.fileId)
      .arg(choice.chosenName)
      .arg(choice.chosenId);
}

// What the flow runs and names outside the program's folders: the reason it is stopped.
void printReach(const FlowGroup& flow, const QStringList& reach) {
  if (reach.isEmpty()) return;
  writelog("Flow %s is imported stopped; start it after checking what it runs and names outside Vandrel's folders: %s",
           flow.name, reach.join(QStringLiteral("; ")));
  print(stdout, QStringLiteral("  the flow is imported stopped; start it after checking what it runs and names outside "
                               "Vandrel's folders:"));
  for (const QString& line : reach) print(stdout, QStringLiteral("    ") + line);
}

int importCommand(const FlowCommand& command, const ProgramPaths& paths, const SettingsPreparation& prepare) {
  // Held until the settings are written: no instance may start in this
  // program folder meanwhile. The plain name, exclusive, conflicts with a
  // plain instance (exclusive) and with -multivandrel ones (shared) alike.
  platform::SingleInstanceLock instance;
  const bool free = instance.tryAcquire(paths.programFolder, QString::fromLatin1(CVandrelApp::mutexName));
  // At this point nothing has been read or written, so a refusal leaves the program folder as it
  // was.
  if (!free) throwAt(paths.programFolder, "Vandrel is running; stop it before importing a flow into %s", paths.programFolder);

  const QString source = QFileInfo(command.operands[0]).absoluteFilePath();
  const QByteArray bytes = readFlowFile(source);
  ProgramSettings settings(paths, prepare);
  // An import may go into a program folder that has no Vandrel.XML yet, hence false.
  settings.load(false);
  SettingsFile& file = settings.file();

  FlowImportOptions options;
  // A relative folder is resolved against the current directory. Without the option the folder of
  // the settings is taken as it stands, which is why the settings have to be loaded first.
  if (command.basepath) {
    options.importFolder = QDir(*command.basepath).absolutePath();
  } else {
    options.importFolder = file.snapshot()->importfolder;
  }
  FlowImport import(file, bytes, options);
  // Both lists are gone through before finish(), so the user has seen each replacement even if a
  // later step throws.
  for (const auto* list : {&import.statusCodes(), &import.projectGroups()}) {
    for (const FlowImportChoice& choice : *list) {
      if (!choice.sameName) {
        writelog("Flow import: no record named %s, %s is used instead", choice.fileName, choice.chosenName);
        print(stdout, QStringLiteral("warning: nothing here is named \"%1\"; \"%2\" is used instead")
                          .arg(choice.fileName, choice.chosenName));
      }
    }
  }
  // Asked for before finish() and kept as a copy, because it is shown only after the save has
  // succeeded.
  const QStringList reach = import.reach();
  FlowGroup& flow = import.finish();

  // Two conditions have to hold: the save reports success, and the MD5 of the document in memory
  // equals the digest kept from the last settings save. The second catches a save that returned
  // true although this document is not what was recorded as saved.
  if (!file.saveSettings() || md5OfBytes(file.documentBytes()) != file.lastSettingsDigest()) {
    throwAt(settings.settingsPath(), "%s could not be written; the flow is not imported", settings.settingsPath());
  }
  writelog("Imported flow %s from %s", flow.name, source);
  print(stdout, QStringLiteral("Flow \"%1\" imported from %2").arg(flow.name, source));
  // A row with an existing folder reports that one; when the pointer is null, the imported folder
  // is named as new.
  for (const FlowImportFolder& row : import.folders()) {
    print(stdout, row.existing ? QStringLiteral("  folder %1: existing folder used").arg(row.existing->path())
                               : QStringLiteral("  folder %1: new").arg(row.imported->path()));
  }
  for (const FlowImportChoice& choice : import.statusCodes()) print(stdout, QStringLiteral("  status code ") + chosenText(choice));
  for (const FlowImportChoice& choice : import.projectGroups()) print(stdout, QStringLiteral("  project group ") + chosenText(choice));
  printReach(flow, reach);
  return 0;
}

}  // namespace

std::optional<int> runFlowCommand(const QString& programFile, const QStringList& arguments,
                                  const SettingsPreparation& prepare) {
  // An empty result tells the caller that this is no flow command. The option counts wherever it
  // stands, so a badly formed command line is answered here with code 2 and does not start the
  // program.
  if (!arguments.contains(QStringLiteral("-exportflow")) && !arguments.contains(QStringLiteral("-importflow"))) {
    return std::nullopt;
  }
  const FlowCommand command = parseCommand(arguments);
  if (!command.error.isEmpty()) {
    usage(command.error);
    return 2;
  }
  const ProgramPaths paths = ProgramPaths::forFolder(platform::programFolder(), programFile);
  Logs& logs = Logs::instance();
  // Tracing is switched on so that the debugLog lines of the command are kept too, and the folder
  // is set before open() so that the logs are opened in the program folder.
  logs.setTraceOn(true);
  logs.setFolder(paths.programFolder);
  logs.open();
  debugLog("Vandrel flow command: %s", arguments.join(QLatin1Char(' ')));
  // Stays 1 unless a command returns normally, which is how a caught CWException becomes the exit
  // code.
  int code = 1;
  try {
    code = command.name == QLatin1String("-exportflow") ? exportCommand(command, paths, prepare)
                                                         : importCommand(command, paths, prepare);
  } catch (const CWException& e) {
    writelog("%s failed: %s", command.name, e.message());
    print(stderr, QStringLiteral("vandrel: ") + e.message());
  }
  logs.close();
  return code;
}
