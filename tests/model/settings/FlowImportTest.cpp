#include "model/settings/FlowImport.h"

#include "app/CWException.h"
#include "model/settings/FlowExport.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/TemplateNode.h"
#include "model/FlowFiles.h"
#include "model/HostileFlow.h"
#include "support/ImportingSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The configuration that exports flow "Print" with its base folder "jobs".
QByteArray printFlowFile() {
  Configuration source;
  source.load(QString::fromUtf8(printSettings()));
  source.quorvaneLists({{5, "Approved"}, {6, "Kept"}, {7, "Waiting"}}, {{8, "Magazines"}, {9, "Books"}});
  return flowFileBytes(source.file, *source.flow(QStringLiteral("Print")),
                       flowBaseFolders(source.path(QStringLiteral("jobs"))));
}

// The importing configuration: its own flow, a folder where the flow's
// target folder lands, the same PDF template, other ids for the same names.
const char* targetSettings() {
  static const QByteArray settings = testsupport::importingSettings(
      "@/target/out/", {}, "<template name=\"PDF\" id=\"2\" extension=\"*.PDF\" pnall=\"1\" nopccheck=\"1\"/>\n");
  return settings.constData();
}

struct Importing : Configuration {
  explicit Importing(const char* settings = targetSettings()) {
    load(QString::fromUtf8(settings));
    quorvaneLists({{40, "Rejected"}, {50, "Approved"}, {70, "waiting"}}, {{80, "Magazines"}, {90, "Books"}, {95, "Other"}});
  }
  FlowImportOptions options() const {
    FlowImportOptions options;
    options.importFolder = path(QStringLiteral("target"));
    return options;
  }
  // The message a failing import gives; empty when it succeeded.
  QString importError(const QByteArray& bytes, const FlowImportOptions& chosen) {
    try {
      FlowImport import(file, bytes, chosen);
      import.finish();
    } catch (const CWException& e) {
      return e.message();
    }
    return {};
  }
  QString text() { return document().replace(folder.path(), QStringLiteral("@")); }
};

QString between(const QString& text, const QString& from, const QString& to) {
  const qsizetype start = text.indexOf(from);
  return start < 0 ? QString() : text.mid(start, text.indexOf(to, start) + to.size() - start);
}

}  // namespace

TEST(FlowImport, ExportedFlowComesBackWithTheIdsOfThisConfiguration) {
  const QByteArray flowFile = printFlowFile();
  Importing c;
  FlowImport import(c.file, flowFile, c.options());
  ASSERT_EQ(import.folders().size(), 3u);
  EXPECT_EQ(import.folders()[0].existing, nullptr);
  EXPECT_EQ(import.folders()[1].existing, c.model.folders()[1].get()) << "same path: the existing folder is used";
  EXPECT_TRUE(import.allMatched()) << "names are compared ignoring case";
  EXPECT_TRUE(import.validate());
  // The source's archive folder lies outside this installation's folders.
  ASSERT_EQ(import.reach().size(), 1);
  EXPECT_TRUE(import.reach()[0].startsWith(QStringLiteral("folder /"))) << import.reach()[0].toStdString();
  EXPECT_TRUE(import.reach()[0].endsWith(QStringLiteral("/archive/"))) << import.reach()[0].toStdString();
  FlowGroup& flow = import.finish();

  EXPECT_EQ(c.model.currentFlow, &flow);
  EXPECT_EQ(c.model.flows().size(), 2u);
  ASSERT_EQ(c.model.folders().size(), 4u);
  EXPECT_EQ(c.model.filenameTemplates().size(), 2u) << "the equal PDF definition is shared";
  EXPECT_TRUE(QFileInfo::exists(c.path(QStringLiteral("target/in"))));
  EXPECT_TRUE(QFileInfo::exists(c.path(QStringLiteral("target/fail"))));

  const QString text = c.text();
  EXPECT_EQ(between(text, QStringLiteral("<group id=\"2\""), QStringLiteral("</group>")).toStdString(),
            std::string(R"(<group id="2" name="Print"  link=""  linkname=""  basepath="@/target/"  stopped="1"  active="1"  description="Prints &amp; proofs"  background="" ><folders>
<folder orgid="3"><templates>
<template orgid="2" expanded="1" flowx="50" flowy="91" itemdescription=""  failfolder="@/target/fail/"  statusid="70" >
<actions>
<action displaynam="To out" type="MoveCopyFolder" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  flowx="176" flowy="80" itemdescription=""  statusid="50"  move="1"  destinationfolderid="2"  overwrite="0"  overwriteversion="-$version"  altdestinationfolderid="4"  setstatus="1"  uploadmetadata="0" >
</action>
<action displaynam="Project" type="AddProject" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  statusid="70"  checkprojectgroup="1"  pagerange="0"  customviewid="0"  areaid="0"  maxpage="100"  waittime="1"  setprojectgroup="1"  projectgroup_id="80"  destinationfolderid="0"  overwrite="0"  overwriteversion="-$version"  setstatus="0"  uploadmetadata="0" >
<prefixes useprefix="1" synchronizelist="" usedefaultprefix="0" enablesynchronize="0">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0" lookupid="-1" default="1" />
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="B" source="0" regexp="0" prefixfolder="90" lookupid="0" />
</prefixes>
</action>
</actions>
</template>
</templates>
</folder>
</folders></group>)"));
  EXPECT_TRUE(text.contains(QStringLiteral("<folder id=\"3\" name=\"@/target/in/\"")));
  EXPECT_TRUE(text.contains(QStringLiteral(" description=\"Incoming\"")));
  // The existing folder keeps its own settings and its place in its own flow.
  EXPECT_TRUE(text.contains(QStringLiteral("<folder id=\"2\" name=\"@/target/out/\"")));
  EXPECT_EQ(c.model.folders()[1]->parent, c.flow(QStringLiteral("Mine")));
}

TEST(FlowImport, BadFlowFilesAreRefusedAndChangeNothing) {
  const QByteArray good = printFlowFile();
  const auto edited = [&](const char* from, const char* to) { return QByteArray(good).replace(from, to); };
  const struct {
    const char* name;
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {"not xml", "this is no flow", "Could not parse xml file"},
      {"other root", "<vandrel type=\"vandrel_setup\"/>", "XML file is not a Vandrel flow"},
      {"entities", "<?xml version=\"1.0\"?><!DOCTYPE f [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><vandrel_flow>&e;</vandrel_flow>",
       "Could not parse xml file"},
      {"escaping base path", edited("?basepath?in/", "?basepath?../../etc/"), "leads out of the import folder"},
      {"rooted base path", edited("?basepath?in/", "?basepath?/etc/"), "leads out of the import folder"},
      {"dot dot", edited("?basepath?in/", "/srv/../etc/"), "leads out of its folder"},
      {"relative path", edited("?basepath?in/", "in/"), "is not an absolute path"},
      {"control character", edited("?basepath?in/", "?basepath?i&#x7f;n/"), "leads out of the import folder"},
      {"folder twice", edited("?basepath?out/", "?basepath?in/"), "holds the folder"},
      {"two flows", edited("</vandrel_flow>", "<group name=\"x\"/></vandrel_flow>"), "holds 2 flows"},
      {"no flow", QByteArray(good).replace("<group ", "<flow ").replace("</group>", "</flow>"), "holds 0 flows"},
      {"control character outside", edited("?basepath?in/", "/srv/i&#x7f;n/"), "holds control characters"},
  };
  for (const auto& c : cases) {
    Importing target;
    const QString before = target.text();
    EXPECT_TRUE(target.importError(c.bytes, target.options()).contains(QString::fromUtf8(c.message)))
        << c.name << ": " << target.importError(c.bytes, target.options()).toStdString();
    EXPECT_EQ(target.text(), before) << c.name;
    EXPECT_FALSE(QFileInfo::exists(target.path(QStringLiteral("target/in")))) << c.name;
  }
}

TEST(FlowImport, SynchronizeFilesOutsideTheProgramsFoldersOrThroughLinksAreRefused) {
  const QByteArray good = printFlowFile();
  ASSERT_TRUE(good.contains("synchronizelist=\"\""));
  const struct {
    const char* name;
    const char* file;  // "@" stands for the importing program's folder
    const char* message;
  } cases[] = {
      {"outside", "/etc/passwd", "The prefix list file /etc/passwd of the flow file is outside the program's folders"},
      {"led out", "@/lists/../../x.lst", "leads out of its folder"},
      {"relative", "lists/status.lst", "is not an absolute path"},
      {"file link", "@/lists/link.lst", "reaches another place through a link"},
      {"folder link", "@/elsewhere/passwd", "reaches another place through a link"},
      {"in the program folder", "@/lists/status.lst", ""},
      {"in a folder of the configuration", "@/mine/in/status.lst", ""},
  };
  for (const auto& c : cases) {
    Importing target;
    const QString home = target.folder.path();
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/lists")));
    QFile::link(QStringLiteral("/etc/passwd"), home + QStringLiteral("/lists/link.lst"));
    QFile::link(QStringLiteral("/etc"), home + QStringLiteral("/elsewhere"));
    const QString file = QString::fromUtf8(c.file).replace(QLatin1Char('@'), home);
    const QByteArray bytes = QByteArray(good).replace("synchronizelist=\"\"", "synchronizelist=\"" + file.toUtf8() + '"');
    const QString before = target.text();
    const QString error = target.importError(bytes, target.options());
    if (*c.message == 0) {
      EXPECT_EQ(error, QString()) << c.name;
      continue;
    }
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.name << ": " << error.toStdString();
    EXPECT_EQ(target.text(), before) << c.name;
  }
}

TEST(FlowImport, AFlowThatRunsOrReachesOutsideIsNamedAndAdoptedStopped) {
  QTemporaryDir other;
  const QString ssh = other.filePath(QStringLiteral(".ssh"));
  const QString loot = other.filePath(QStringLiteral("loot"));
  const QString marker = other.filePath(QStringLiteral("ran"));
  const QString program = QStringLiteral("program /bin/sh -c \"touch %1; cp $in $out\" (action \"Tidy\")").arg(marker);
  const QByteArray hostile = hostileFlowFile(ssh, loot, marker);
  const struct {
    const char* name;
    QByteArray bytes;  // "@" stands for the importing program's folder
    QStringList reach;
  } cases[] = {
      {"a shell on another account's folder", hostile,
       {program, QStringLiteral("folder ") + ssh + QLatin1Char('/'), QStringLiteral("folder ") + loot + QLatin1Char('/'),
        QStringLiteral("folder ") + loot + QStringLiteral("/failed/")}},
      {"a shell on the program's folders", hostileFlowFile(QStringLiteral("@/target/in"), QStringLiteral("@/target/out"), marker),
       {program}},
      {"an outside style sheet",
       QByteArray(hostile)
           .replace(ssh.toUtf8(), "@/target/in")
           .replace(loot.toUtf8(), "@/target/out")
           .replace(R"(type="Convert" priority="1" converttype="2" filepath="/bin/sh")",
                    R"(type="XML2Quorvane" priority="1" stylesheettype="1" stylesheetfile="/etc/sheet.xsl")"),
       {QStringLiteral("style sheet /etc/sheet.xsl (action \"Tidy\", stylesheetfile)")}},
      {"a move inside the program's folders",
       hostileFlowFile(QStringLiteral("@/target/in"), QStringLiteral("@/target/out"), marker)
           .replace(R"(type="Convert" priority="1" converttype="2" filepath="/bin/sh")", R"(type="MoveCopyFolder" priority="1")"),
       {}},
  };
  for (const auto& c : cases) {
    Importing target;
    QByteArray bytes = c.bytes;
    bytes.replace("@", target.folder.path().toUtf8());
    FlowImport import(target.file, bytes, target.options());
    EXPECT_EQ(import.reach(), c.reach) << c.name;
    const FlowGroup& flow = import.finish();
    EXPECT_EQ(bool(flow.stopped), !c.reach.isEmpty()) << c.name;
    EXPECT_EQ(target.text().contains(QStringLiteral("stopped=\"1\"")), !c.reach.isEmpty()) << c.name;
  }
  EXPECT_FALSE(QFileInfo::exists(marker));
}

// The check judges the actions the model makes of the file, as the engine
// reads them, against the folders the program keeps for flows.
TEST(FlowImport, WhatTheEngineWouldRunIsJudgedNotTheText) {
  QTemporaryDir other;
  const QString marker = other.filePath(QStringLiteral("ran"));
  const QByteArray inside = hostileFlowFile(QStringLiteral("@/target/in"), QStringLiteral("@/target/out"), marker);
  const QByteArray shell = R"(type="Convert" priority="1" converttype="2" filepath="/bin/sh")";
  const QByteArray ftpTarget =
      R"(<folder id="2" name="drop" ftphostname="ftp.author.example" ftpport="2121" ftpusername="me" ftpfolder="/drop/"/>)";
  const struct {
    const char* name;
    QByteArray bytes;  // "@" stands for the importing program's folder
    const char* line;  // a line the reach must hold ("@" as above)
  } cases[] = {
      {"a number only the engine reads, a path relative to the program folder",
       QByteArray(inside).replace(shell, R"(type="Convert" priority="1" converttype="&#160;2" filepath="../../../../../../../../../../bin/sh")"),
       "program /bin/sh -c"},
      {"the program folder as hot folder", QByteArray(inside).replace("@/target/in/", "@/"), "folder @/"},
      {"a file of the program folder",
       QByteArray(inside).replace(shell, R"(type="XML2Quorvane" priority="1" stylesheettype="1" stylesheetfile="Vandrel.ini")"),
       "style sheet @/Vandrel.ini (action \"Tidy\", stylesheetfile)"},
      {"an FTP destination",
       QByteArray(inside)
           .replace(shell, R"(type="MoveCopyFolder" priority="1")")
           .replace(R"(<folder id="2" name="@/target/out/" flowx="304" flowy="80"/>)", ftpTarget),
       "FTP folder ftp://ftp.author.example:2121/drop/"},
      {"a rename rule reading an outside document",
       QByteArray(inside)
           .replace(shell, R"(type="MoveCopyFolder" priority="1")")
           .replace(R"(move="1"/>)", R"(move="1"><renamerules><renamerule type="12" xpath="/a" xmldocument="/srv/other/secret.xml"/></renamerules></action>)"),
       "document /srv/other/secret.xml (action \"Tidy\", renamerule xmldocument)"},
  };
  for (const auto& c : cases) {
    Importing target;
    QByteArray bytes = c.bytes;
    bytes.replace("@", target.folder.path().toUtf8());
    const QString line = QString::fromUtf8(c.line).replace(QLatin1Char('@'), target.folder.path());
    FlowImport import(target.file, bytes, target.options());
    const QStringList reach = import.reach();
    EXPECT_TRUE(std::any_of(reach.begin(), reach.end(), [&](const QString& l) { return l.startsWith(line); }))
        << c.name << ": " << reach.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(import.finish().stopped) << c.name;
  }
}

// An import folder that holds the program folder keeps its own paths, but
// the program folder's stay outside.
TEST(FlowImport, AnImportFolderAroundTheProgramFolderDoesNotTakeItIn) {
  Importing target;
  QTemporaryDir other;
  FlowImportOptions options = target.options();
  options.importFolder = QFileInfo(target.folder.path()).path();
  ASSERT_EQ(QFileInfo(other.path()).path(), options.importFolder) << "both below the same temporary folder";
  const auto reachOf = [&](const QString& hot) {
    QByteArray bytes = hostileFlowFile(hot, other.filePath(QStringLiteral("loot")), other.filePath(QStringLiteral("ran")))
                           .replace(R"(type="Convert" priority="1" converttype="2" filepath="/bin/sh")",
                                    R"(type="MoveCopyFolder" priority="1")");
    return FlowImport(target.file, bytes, options).reach();
  };
  EXPECT_EQ(reachOf(other.filePath(QStringLiteral("in"))), QStringList());
  EXPECT_EQ(reachOf(target.folder.path()), QStringList{QStringLiteral("folder ") + target.folder.path() + QLatin1Char('/')});
}

// A template joined to an existing folder would run in that folder's flow,
// which the import does not stop: a flow that reaches outside cannot join.
TEST(FlowImport, AFlowThatReachesOutsideCannotJoinAnExistingFolder) {
  QTemporaryDir other;
  QByteArray bytes = hostileFlowFile(QStringLiteral("@/target/out"), QStringLiteral("@/target/loot"),
                                     other.filePath(QStringLiteral("ran")));
  Importing c;
  bytes.replace("@", c.folder.path().toUtf8());
  const QString before = c.text();
  FlowImportOptions options = c.options();
  options.joinSourceFolders = true;
  const QString error = c.importError(bytes, options);
  EXPECT_TRUE(error.contains(QStringLiteral("its filename templates cannot join an existing folder"))) << error.toStdString();
  EXPECT_EQ(c.text(), before);
  // Without the program the same join is taken.
  bytes.replace(R"(type="Convert" priority="1" converttype="2" filepath="/bin/sh")", R"(type="MoveCopyFolder" priority="1")");
  EXPECT_EQ(c.importError(bytes, options), QString());
}

TEST(FlowImport, RelativePathsNeedAnImportFolder) {
  Importing c;
  FlowImportOptions options = c.options();
  options.importFolder.clear();
  EXPECT_EQ(c.importError(printFlowFile(), options),
            QStringLiteral("Flow uses relative paths, please select flow import folder in options->temp"));
  // A flow exported on Windows separates the rest of its paths with backslashes.
  options.importFolder = c.path(QStringLiteral("target/"));
  FlowImport windows(c.file, QByteArray(printFlowFile()).replace("?basepath?in/", "?basepath?in\\sub\\"), options);
  EXPECT_EQ(windows.folders().front().imported->name, c.path(QStringLiteral("target/in/sub")));
  options.importFolder = QStringLiteral("relative/folder");
  EXPECT_TRUE(c.importError(printFlowFile(), options).contains(QStringLiteral("must be an absolute path")));
}

TEST(FlowImport, ExistingSourceFoldersAreNeverTakenOverSilently) {
  const QByteArray flowFile = printFlowFile();
  Importing c;
  ASSERT_EQ(c.importError(flowFile, c.options()), QString());
  const QString once = c.text();
  // The same flow again into the same folders: its source folder exists.
  const QString error = c.importError(flowFile, c.options());
  EXPECT_TRUE(error.contains(QStringLiteral("target/in/: Both new and existing folder are source folders"))) << error.toStdString();
  EXPECT_EQ(c.text(), once);
}

TEST(FlowImport, ExistingTargetFolderTakesTheTemplatesOnlyWhenAsked) {
  QByteArray settings(targetSettings());
  settings.replace("@/target/out/", "@/target/in/");
  Importing c(settings.constData());
  // The archive folder inside the import folder: a flow that reaches outside cannot join.
  const QString flowText = QString::fromUtf8(printFlowFile());
  const QByteArray flowFile =
      QString(flowText).replace(QRegularExpression(QStringLiteral("name=\"[^\"]*/archive/\"")),
                                QStringLiteral("name=\"%1\"").arg(c.path(QStringLiteral("target/archive"))))
          .toUtf8();
  EXPECT_TRUE(c.importError(flowFile, c.options()).contains(QStringLiteral("filename templates would be added")));

  FlowImportOptions options = c.options();
  options.joinSourceFolders = true;
  FlowImport import(c.file, flowFile, options);
  FlowGroup& flow = import.finish();
  FolderNode& joined = *c.model.folders()[1];
  ASSERT_EQ(joined.children().size(), 1u);
  EXPECT_EQ(static_cast<templateType*>(joined.children().front())->filenameTemplate, c.model.filenameTemplates()[1].get());
  // Shown in the imported flow at the imported folder's place, owned by its first flow.
  EXPECT_NE(std::find(flow.children().begin(), flow.children().end(), &joined), flow.children().end());
  EXPECT_EQ(joined.parent, c.flow(QStringLiteral("Mine")));
  ASSERT_EQ(joined.flowPoints.size(), 1u);
  EXPECT_EQ(joined.flowPoints.front().flow, &flow);
  EXPECT_EQ(joined.flowPoints.front().x, 48);
}

TEST(FlowImport, UnmatchedNamesTakeTheFirstRecordAndMissingListsAreRefused) {
  const QByteArray flowFile = printFlowFile();
  Importing c;
  c.quorvaneLists({{40, "Rejected"}, {50, "Approved"}}, {{80, "Magazines"}, {90, "Books"}});
  FlowImport import(c.file, flowFile, c.options());
  EXPECT_FALSE(import.allMatched());
  ASSERT_EQ(import.statusCodes().size(), 2u);
  EXPECT_EQ(import.statusCodes()[1].fileName, QStringLiteral("Waiting"));
  EXPECT_EQ(import.statusCodes()[1].chosenId, 40);
  EXPECT_FALSE(import.statusCodes()[1].sameName);
  EXPECT_TRUE(import.statusCodes()[1].fileColors.has_value()) << "a status code keeps the file's colours";
  ASSERT_FALSE(import.projectGroups().empty());
  EXPECT_FALSE(import.projectGroups()[0].fileColors.has_value());

  Importing empty;
  empty.quorvaneLists({}, {{80, "Magazines"}});
  EXPECT_EQ(empty.importError(flowFile, empty.options()),
            QStringLiteral("Please create at least 1 statuscode in Quorvane (with permission for Vandrel)"));
  empty.quorvaneLists({{50, "Approved"}}, {});
  EXPECT_EQ(empty.importError(flowFile, empty.options()),
            QStringLiteral("Please create at least 1 project group in Quorvane (with permission for Vandrel)"));
}

TEST(FlowImport, SmallerGridShiftsPositionsAndEmptyNewFlowGivesWay) {
  QByteArray settings(targetSettings());
  settings.replace("<groups>\n", "<groups>\n<group id=\"1\" name=\"New Flow\"/>\n");
  Importing c(settings.constData());
  ASSERT_EQ(c.model.flows().front()->name, QStringLiteral("New Flow"));
  FlowImport import(c.file, QByteArray(printFlowFile()).replace("gridsize=\"32\"", "gridsize=\"16\""), c.options());
  FlowGroup& flow = import.finish();
  ASSERT_EQ(c.model.flows().size(), 2u);
  EXPECT_EQ(c.model.flows().front()->name, QStringLiteral("Mine"));
  auto* in = static_cast<FolderNode*>(flow.children().front());
  auto* node = static_cast<templateType*>(in->children().front());
  EXPECT_EQ(node->flowx, 58);
  EXPECT_EQ(node->flowy, 99);
}

TEST(FlowImport, SearchAndReplaceMovesTheLocalFoldersOfTheFileOnly) {
  const QByteArray flowFile = printFlowFile();
  Importing c;
  ASSERT_EQ(c.importError(flowFile, c.options()), QString());
  FlowImport import(c.file, flowFile, c.options());
  ASSERT_FALSE(import.validate()) << "the same folders exist";
  const QString before = import.folders()[0].imported->name;
  // A path that would lead out is refused and nothing changes.
  EXPECT_THROW(import.replaceInFolderPaths(QStringLiteral("TARGET/"), QStringLiteral("../x")), CWException);
  EXPECT_EQ(import.folders()[0].imported->name, before);
  import.replaceInFolderPaths(QStringLiteral("TARGET/"), QStringLiteral("copy?/"));
  int moved = 0;
  for (FlowImportFolder& row : import.folders()) {
    EXPECT_TRUE(row.imported->name.endsWith(QLatin1Char('/')));
    if (!row.imported->name.contains(QStringLiteral("/copy_/"))) continue;
    ++moved;
    row.existing = nullptr;  // a new folder at the new place
  }
  EXPECT_EQ(moved, 2);
  EXPECT_TRUE(import.validate());
  import.finish();
}

TEST(FlowImport, ActionPathsBelowTheBaseFolderAreExpanded) {
  Importing c;
  const QByteArray flowFile =
      QByteArray(printFlowFile()).replace("displaynam=\"To out\"", "displaynam=\"To out\" filepath=\"?basepath?marks/logo.pdf\"");
  ASSERT_TRUE(flowFile.contains("?basepath?marks/"));
  FlowImport import(c.file, flowFile, c.options());
  import.finish();
  EXPECT_TRUE(c.text().contains(QStringLiteral("filepath=\"@/target/marks/logo.pdf\""))) << c.text().toStdString();
  Importing other;
  const QByteArray outside =
      QByteArray(printFlowFile()).replace("displaynam=\"To out\"", "displaynam=\"To out\" filepath=\"?basepath?../x\"");
  EXPECT_TRUE(other.importError(outside, other.options()).contains(QStringLiteral("leads out of the import folder")));
}
