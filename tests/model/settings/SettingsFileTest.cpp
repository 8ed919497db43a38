/*
 * Takes a settings document through loading, repair, saving and backup, partly as bytes in memory
 * and partly as files in a program folder made for the test. Loading fills three things at once:
 * the flow model, the field list and the draft of the root settings; saving turns them back into
 * one document. Changes to the draft are followed by commitSettings before a save, while the model
 * is changed directly. Several tests compare whole documents byte for byte, so attribute order,
 * escaping and password ciphering all count. The tests with threads check which locks a save takes
 * and which it must not wait for.
 */
#include "model/settings/SettingsFile.h"

#include "actions/ActionFactory.h"
#include "app/Logs.h"
#include "app/cipher/PasswordCipher.h"
#include "model/flow/ActionNodeBase.h"
#include "model/flow/FlowGroup.h"
#include "model/files/ActiveFiles.h"
#include "model/xml/CSave.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/settings/MetaFields.h"
#include "model/flow/TemplateNode.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace {

QByteArray fixture(const char* name = "Vandrel.XML") {
  return testsupport::readFile(testsupport::sourceDir() + QStringLiteral("/tests/model/fixtures/") + QLatin1String(name));
}

// A settings file over a model and field list of its own, in a fresh program folder.
struct Settings {
  testsupport::ProgramFolder folder;
  FlowModel model;
  MetaFieldList fields;
  CSave writer;
  // Built from the members above it, so it has to stay declared after them: members are
  // constructed in this order and destroyed in reverse.
  SettingsFile file{model, fields, writer, folder.path(), folder.path(), folder.file(QStringLiteral("Vandrel.ini"))};

  Settings() {
    fields.makeBuiltIns();
    // Reading actions is a hook of the settings file and not built into it; the test of slow reads
    // below puts its own function there.
    actions::installActionReader(file.hooks());
  }
  QString path(const char* name) const { return folder.file(QLatin1String(name)); }
  QByteArray trace() {
    // The logs are closed before the file is read, so that what was logged so far is in it.
    Logs::instance().close();
    return testsupport::readFile(path("debugLog.txt"));
  }
};

// The fixture with its password placeholders filled with real stored passwords.
QByteArray goldenText(const char* name = "Vandrel.XML") {
  // The placeholder is matched with its quotes, so only a value that is exactly C2 is replaced.
  // Comparing saved bytes with this text also relies on a password giving the same stored text
  // each time it is encoded.
  QByteArray text = fixture(name);
  return text.replace("\"C2\"", "\"" + encodePassword(QStringLiteral("secret")).toUtf8() + "\"");
}

}  // namespace

TEST(SettingsFile, HandMadeSettingsLoadAndSaveByteIdentical) {
  Settings s;
  const QByteArray golden = goldenText();
  ASSERT_EQ(s.file.loadXMLData(golden), settingsReadSettings);
  const QByteArray saved = s.file.documentBytes();
  // On a mismatch the saved document is left in the build folder, where it can be compared with
  // the fixture.
  if (saved != golden) testsupport::writeFile(testsupport::binaryDir() + QStringLiteral("/settings-roundtrip.XML"), saved);
  EXPECT_EQ(saved, golden);

  const RootSettings& r = s.file.draft();
  // Equal bytes would not show a value that was read into the wrong member and written back from
  // there, so a sample of the values is checked as well.
  EXPECT_EQ(r.password, QStringLiteral("secret"));
  EXPECT_EQ(r.port, 8080);
  EXPECT_EQ(r.httpTimeOuts.connect, 6u);
  EXPECT_EQ(r.ftpProxy.type, 2);
  EXPECT_EQ(r.alertsmstext, QStringLiteral("Folder \"%s\" & friends <down>"));
  EXPECT_FALSE(r.failingui);
  EXPECT_TRUE(r.guilocked);
  EXPECT_EQ(r.zoomfactor, -3);
  EXPECT_TRUE(r.enablesocket);
  EXPECT_EQ(r.server, QStringLiteral("web.example.net"));
  EXPECT_EQ(r.serverhttpport, QStringLiteral("8081"));
  EXPECT_EQ(r.listenport, QStringLiteral("4600"));
  EXPECT_EQ(r.comurl, QStringLiteral("http://web.example.net/com"));
  ASSERT_EQ(s.model.folders().size(), 3u);
  EXPECT_EQ(s.model.folders()[1]->settings.ftppassword, QStringLiteral("secret"));
  // The reference to another folder must become a pointer to the very node in the model, not to a
  // copy with the same name.
  EXPECT_EQ(s.model.folders()[0]->synchronizeFolders.front(), s.model.folders()[2].get());
  const auto& alerts = s.model.folders()[0]->alerts;
  EXPECT_EQ(alerts[alertEmail].options, 3u);
  EXPECT_EQ(alerts[alertEmail].text, QStringLiteral("Folder \"in\" down"));
  EXPECT_EQ(alerts[alertSms].delay, 3);
  EXPECT_EQ(alerts[alertSound].delay, -1);
  const folderAlertStruct& url = s.model.folders()[1]->alerts[alertUrl];
  // A URL alert uses the two general text members for its two addresses: text for the one called
  // when the folder goes down, to for the one when it is up again.
  EXPECT_EQ(url.text, QStringLiteral("http://alerts.example.net/down"));
  EXPECT_EQ(url.to, QStringLiteral("http://alerts.example.net/up"));
  EXPECT_EQ(s.model.flows().size(), 2u);
  EXPECT_EQ(s.model.currentFlow, s.model.flows().front());
  // The fixture brings two fields of its own, which are added to the built-in ones.
  EXPECT_EQ(s.fields.fields().size(), std::size_t(MetaFieldList::builtInCount + 2));
  EXPECT_EQ(s.file.failFolders().size(), 2u);
  // The cast is unchecked: the fixture has to keep a template as the first child of its first
  // folder.
  const auto* node = static_cast<const templateType*>(s.model.folders()[0]->children().front());
  EXPECT_EQ(node->actions().size(), 10u);
  EXPECT_EQ(node->statusid, 7);
}

// The fixture adds an action of every convert type, each with settings of
// its own type that differ from a new action's.
TEST(SettingsFile, EveryConvertTypeLoadsAndSavesByteIdentical) {
  Settings s;
  const QByteArray golden = goldenText("ConvertTypes.XML");
  ASSERT_EQ(s.file.loadXMLData(golden), settingsReadSettings);
  const QByteArray saved = s.file.documentBytes();
  if (saved != golden) testsupport::writeFile(testsupport::binaryDir() + QStringLiteral("/convert-types-roundtrip.XML"), saved);
  EXPECT_EQ(saved, golden);
  const auto* node = static_cast<const templateType*>(s.model.folders()[0]->children()[1]);
  ASSERT_EQ(node->actions().size(), 20u);
  // The fixture lists its actions by type number, 0 to 19, so an action's index must equal its
  // type. One that was skipped or read as another type shows up here.
  for (int type = 0; type < 20; ++type) EXPECT_EQ(node->actions()[std::size_t(type)]->convertType, type);
}

TEST(SettingsFile, UnchangedModelIsNotRewrittenChangedOneRotates) {
  Settings s;
  const QByteArray golden = goldenText();
  testsupport::writeFile(s.path("Vandrel.XML"), golden);
  testsupport::writeFile(s.path("Vandrel.ini"), "[Data]\n");
  QDir().mkpath(s.path("backup"));
  ASSERT_TRUE(s.file.loadSettingsFile(s.path("Vandrel.XML")));
  // The changed backup folder makes the draft differ from the file just loaded. Without a
  // difference the first save would have nothing to write.
  s.file.draft().backupfolder = s.path("backup");
  s.file.commitSettings();

  // Only the backup folder changed: written once, then no more.
  ASSERT_TRUE(s.file.saveSettings());
  // The save moves the former file to VandrelOLD.XML, so the backup now holds the loaded bytes and
  // Vandrel.XML the new ones.
  EXPECT_EQ(testsupport::readFile(s.path("VandrelOLD.XML")), golden);
  const QByteArray first = testsupport::readFile(s.path("Vandrel.XML"));
  EXPECT_NE(first, golden);
  EXPECT_EQ(testsupport::readFile(s.path("backup/Vandrel.XML")), first);
  EXPECT_TRUE(QFileInfo::exists(s.path("backup/Vandrel.ini")));
  EXPECT_TRUE(QFileInfo(s.path("backup/DB files/Mirror files")).isDir());
  // The file holds stored passwords, so neither the group nor others may read it.
  EXPECT_EQ(QFileInfo(s.path("Vandrel.XML")).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

  ASSERT_TRUE(s.file.saveSettings());
  // A second rotation would show here: the backup would then hold the bytes of the first save and
  // no longer the loaded ones.
  EXPECT_EQ(testsupport::readFile(s.path("VandrelOLD.XML")), golden);
  EXPECT_EQ(testsupport::readFile(s.path("Vandrel.XML")), first);
  EXPECT_TRUE(s.trace().contains("saveSettings not saving Vandrel.xml since it has not changed"));
}

TEST(SettingsFile, NothingIsWrittenWhileProcessingRuns) {
  Settings s;
  bool running = true;
  // The flag is captured by reference, so setting it to false further down reaches the hook
  // without installing it again.
  s.file.hooks().processingRunning = [&] { return running; };
  int dataFileSaves = 0;
  s.file.hooks().dataFiles.push_back({QStringLiteral("stat.dat"), [&](bool) { return ++dataFileSaves, true; }});
  s.file.draft().username = QStringLiteral("changed");
  s.file.commitSettings();
  // The save reports success although it leaves the settings unwritten, and the data files are
  // saved all the same: the counter is 1 after this call.
  ASSERT_TRUE(s.file.saveSettings());
  EXPECT_FALSE(QFileInfo::exists(s.path("Vandrel.XML")));
  EXPECT_EQ(dataFileSaves, 1);
  running = false;
  // The change held back is not lost. The next save after processing has ended writes it, with no
  // further commit.
  ASSERT_TRUE(s.file.saveSettings());
  EXPECT_TRUE(testsupport::readFile(s.path("Vandrel.XML")).contains("username=\"changed\""));
  EXPECT_EQ(dataFileSaves, 2);
}

TEST(SettingsFile, TheSaveWritesItsFilesInOrderAndTheClosingSaveMarksTheListsChanged) {
  Settings s;
  QStringList order;
  bool closing = false;
  SettingsHooks& hooks = s.file.hooks();
  hooks.closing = [&] { return closing; };
  hooks.markListsChanged = [&] { order << QStringLiteral("mark"); };
  // The hooks append their name and return true through the comma operator, so the list records
  // the order of the calls and no step counts as failed.
  hooks.dataFiles.push_back({QStringLiteral("waitFiles.dat"), [&](bool) { return order << QStringLiteral("waitFiles"), true; }});
  hooks.writeFilesInWork = [&](QString&) { order << QStringLiteral("files.xml"); };
  hooks.saveFolderDatabases = [&](bool) { return order << QStringLiteral("subfolders"), true; };

  ASSERT_TRUE(s.file.saveSettings());
  // No "mark" here: an ordinary save leaves the lists' changed state alone.
  EXPECT_EQ(order, (QStringList{QStringLiteral("waitFiles"), QStringLiteral("files.xml"), QStringLiteral("subfolders")}));
  EXPECT_TRUE(QFileInfo::exists(s.path("Vandrel.XML")));

  order.clear();
  closing = true;
  ASSERT_TRUE(s.file.saveSettings());
  EXPECT_EQ(order.value(0), QStringLiteral("mark"));

  // The crash save goes on without the active-files lock that another thread holds.
  order.clear();
  closing = false;
  std::atomic<bool> held{false}, release{false};
  // The lock is taken on a second thread because the save has to meet a lock held by somebody
  // else. The main thread waits for held, so the lock is certainly taken before the save starts.
  std::thread holder([&] {
    const ActiveFilesLock lock = s.model.activeFiles().lock();
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  // The release is only set after this call, so a save that waited for the lock would hang here.
  // The result is checked with EXPECT, because leaving the test before the join would destroy a
  // running thread and end the program.
  EXPECT_TRUE(s.file.saveSettings(true));
  release = true;
  holder.join();
  // The crash save marks the lists as well, although closing is false.
  EXPECT_EQ(order, (QStringList{QStringLiteral("mark"), QStringLiteral("waitFiles"), QStringLiteral("files.xml"),
                                QStringLiteral("subfolders")}));
}

TEST(SettingsFile, ABackupCopyThatCannotBeWrittenLogsTheSystemError) {
  Settings s;
  QDir().mkpath(s.path("backup/Vandrel.XML"));  // a folder where the copy should go
  s.file.draft().backupfolder = s.path("backup");
  s.file.draft().enablebackup = true;
  s.file.commitSettings();
  ASSERT_TRUE(s.file.saveSettings());
  const QByteArray userLog = testsupport::readFile(s.path("Vandrel.log"));
  EXPECT_TRUE(userLog.contains("Could not write backup of Vandrel.xml to backupfolder error (")) << userLog.toStdString();
  // A zero would mean that the system's error code was lost before the message was put together.
  EXPECT_FALSE(userLog.contains("backupfolder error (0)")) << userLog.toStdString();
}

TEST(SettingsFile, AReadThatTakesTooLongStopsFillingTheUserLogUntilItEnds) {
  Settings s;
  // Time moves only when the reader below advances it, so the hours of reading cost the test no
  // real time.
  platform::ManualClock clock(1'000);
  const platform::ScopedClock useClock(clock);
  int actionsRead = 0;
  // Each action takes 20 s to read and complains in the user log.
  s.file.hooks().readAction = [&](const _xmlNode*, const ActionElementContext&) -> std::unique_ptr<ActionNodeBase> {
    clock.advance(20'000);
    writelog("complaint %i", ++actionsRead);
    return nullptr;
  };
  QByteArray text = goldenText();
  QByteArray many;
  for (int i = 0; i < 600; ++i) many += "<action type=\"Unknown\"/>\n";
  // The lines go into every actions list of the fixture that starts this way, and the fixture has
  // actions of its own, so the count read is tested as at least 600.
  text.replace("<actions>\n", "<actions>\n" + many);
  s.file.loadXMLData(text);
  writelog("after the read");
  Logs::instance().close();
  const QByteArray userLog = testsupport::readFile(s.path("Vandrel.log"));
  EXPECT_EQ(userLog.count("no more errors will be logged while processing this xml file"), 1);
  // Only the logging stops, not the reading: the actions after the cut are still read.
  EXPECT_GE(actionsRead, 600);
  // At 20 seconds an action, 300 complaints stand for 6000 seconds, half of the 12000 that 600
  // actions take. The log has to fall silent before that.
  EXPECT_LT(userLog.count("complaint"), 300);
  EXPECT_TRUE(userLog.contains("after the read"));
}

TEST(SettingsFile, SmallFileNeverReplacesALargeBackupWithoutADatedCopy) {
  struct Case {
    int oldSize;
    bool dated;
  };
  // The file in place has 3000 bytes and both backups are larger, yet only the one of 9000 bytes
  // is kept under a dated name. Being larger is therefore not enough; the backup has to be larger
  // by a good margin.
  for (const Case c : {Case{9000, true}, Case{7000, false}}) {
    Settings s;
    testsupport::writeFile(s.path("Vandrel.XML"), QByteArray(3000, 'a'));
    testsupport::writeFile(s.path("VandrelOLD.XML"), QByteArray(c.oldSize, 'b'));
    ASSERT_TRUE(s.file.saveSettings());
    // The underscore in the pattern keeps VandrelOLD.XML itself out of the list.
    const QStringList dated = QDir(s.folder.path()).entryList({QStringLiteral("VandrelOLD?*_*.XML")});
    EXPECT_EQ(dated.size(), c.dated ? 1 : 0) << c.oldSize;
    if (c.dated) {
      EXPECT_EQ(testsupport::readFile(s.folder.file(dated.front())).size(), c.oldSize);
    }
    // With or without a dated copy, the former settings file becomes the new backup.
    EXPECT_EQ(testsupport::readFile(s.path("VandrelOLD.XML")), QByteArray(3000, 'a'));
  }
}

TEST(SettingsFile, EmptySettingsFileIsOverwrittenAndBackupStays) {
  Settings s;
  // A settings file without content is not rotated. Otherwise its emptiness would replace the last
  // good backup.
  testsupport::writeFile(s.path("Vandrel.XML"), {});
  testsupport::writeFile(s.path("VandrelOLD.XML"), "keep");
  ASSERT_TRUE(s.file.saveSettings());
  EXPECT_EQ(testsupport::readFile(s.path("VandrelOLD.XML")), "keep");
  EXPECT_TRUE(testsupport::readFile(s.path("Vandrel.XML")).startsWith("<?xml"));
}

TEST(SettingsFile, RepairEscapesOnlyWhatIsBroken) {
  struct Case {
    QString in;
    QString out;
  };
  // In turn: entities already in place are not escaped a second time. A quote that is not followed
  // by the next attribute or the end of the element belongs to the value, so x"y becomes x&quot;y.
  // Tab and line feed become character references, as a parser would turn them into blanks, and
  // the control character 1, which XML 1.0 does not allow, is dropped. Attribute names keep their
  // case, hyphens and dots.
  const Case cases[] = {
      {QStringLiteral("<a b=\"x &amp; &quot;y&quot; &#xA;\" c=\"1\"/>"), QStringLiteral("<a b=\"x &amp; &quot;y&quot; &#xA;\" c=\"1\"/>")},
      {QStringLiteral("<a b=\"x\"y\" c=\"1&2<3>'\"/>"), QStringLiteral("<a b=\"x&quot;y\" c=\"1&amp;2&lt;3&gt;&apos;\"/>")},
      {QStringLiteral("<a b=\"t\tl\nc\x01\"/>"), QStringLiteral("<a b=\"t&#x9;l&#xA;c\"/>")},
      {QStringLiteral("<a Mixed-Case.name=\"v\"/>"), QStringLiteral("<a Mixed-Case.name=\"v\"/>")},
  };
  for (const Case& c : cases) {
    QString text = c.in;
    repairAttributeValues(text);
    EXPECT_EQ(text, c.out) << c.in.toStdString();
  }
}

TEST(SettingsFile, ValueLookingLikeAnAttributeStaysOneValue) {
  Settings s;
  FolderNode& folder = s.model.newFolder(QStringLiteral("/in/"));
  auto flow = std::make_unique<FlowGroup>();
  // The group is used through the reference that addFlowNode returns, since the pointer has been
  // moved away.
  FlowGroup& group = static_cast<FlowGroup&>(addFlowNode(s.model.root(), std::move(flow)));
  addFlowNode(group, folder);
  auto definition = std::make_unique<filenameTemplateType>();
  definition->settings.name = QStringLiteral("t");
  auto node = std::make_unique<templateType>();
  node->filenameTemplate = &s.model.appendFilenameTemplate(std::move(definition));
  addFlowNode(folder, std::move(node));
  // The quote inside the text is followed by what looks like a new attribute. If it were written
  // unescaped, reading would end the value at say and find an attribute x.
  folder.settings.description = QStringLiteral("say\" x=\"1\" & <b>");
  s.file.draft().username = QStringLiteral("a\" hostname=\"evil");
  s.file.commitSettings();
  const QByteArray bytes = s.file.documentBytes();

  Settings reread;
  ASSERT_EQ(reread.file.loadXMLData(bytes), settingsReadSettings);
  ASSERT_EQ(reread.model.folders().size(), 1u);
  EXPECT_EQ(reread.model.folders()[0]->settings.description, folder.settings.description);
  EXPECT_EQ(reread.file.draft().username, QStringLiteral("a\" hostname=\"evil"));
  // The user name tries the same with a real attribute: the host name must stay empty.
  EXPECT_TRUE(reread.file.draft().hostname.isEmpty());
  // A split-off x would be an attribute the folder does not know and would turn up among the kept
  // ones.
  EXPECT_TRUE(reread.model.folders()[0]->keptAttributes.empty());
}

TEST(SettingsFile, DamagedTextsLoadAfterTheirRepairs) {
  const QByteArray plain = goldenText();
  QString wide = QString::fromUtf8(plain);
  // Character 7 is not allowed in XML, so the text parses only once it has been removed.
  wide.insert(wide.indexOf(QStringLiteral("<monitordialogs")), QChar(7));
  // The length is given because the tail contains a zero byte, at which a plain C string would
  // end. Its four bytes make two UTF-16 units after the end of the document.
  const QByteArray utf16 = QByteArray("\xFF\xFE", 2) + platform::toUtf16LE(wide) + QByteArray("\x01\x00zz", 4);
  QByteArray ansi = "<vandrel type=\"vandrel_setup\" username=\"J\xF8rgen\"/>";
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"utf-16 with mark, control character and tail", utf16},
      {"garbage tail", plain + "\r\n\x1A garbage"},
      {"garbage before", "\xEF\xBB\xBF junk " + plain},
      {"ansi", ansi},
  };
  for (const Case& c : cases) {
    Settings s;
    EXPECT_EQ(s.file.loadXMLData(c.bytes), settingsReadSettings) << c.name;
    // This text has no folders, so the user name shows whether it was decoded properly.
    if (c.bytes == ansi) {
      EXPECT_EQ(s.file.draft().username, QStringLiteral("J\u00F8rgen"));
    } else {
      EXPECT_EQ(s.model.folders().size(), 3u) << c.name;
    }
  }
}

TEST(SettingsFile, TruncatedFileFallsBackToTheBackup) {
  Settings s;
  const QByteArray golden = goldenText();
  // Half of the document leaves elements open, which the repairs cannot mend, so the backup has to
  // be read.
  testsupport::writeFile(s.path("Vandrel.XML"), golden.left(golden.size() / 2));
  testsupport::writeFile(s.path("VandrelOLD.XML"), golden);
  ASSERT_TRUE(s.file.loadSettingsFile(s.path("Vandrel.XML")));
  EXPECT_EQ(s.model.folders().size(), 3u);
  // The damaged file is not thrown away: one copy under a name with date and time remains.
  EXPECT_EQ(QDir(s.folder.path()).entryList({QStringLiteral("Vandrel??_??_??_??_??_????.XML")}).size(), 1);
  const QByteArray trace = s.trace();
  EXPECT_TRUE(trace.contains("Error reading XML: code 0x")) << trace.toStdString();
  EXPECT_TRUE(trace.contains("MBOX : Vandrel.xml is invalid, a copy has been saved to"));

  // The next save restores Vandrel.XML and keeps the good backup.
  ASSERT_TRUE(s.file.saveSettings());
  // The damaged Vandrel.XML is not rotated by this save. If it were, it would overwrite the only
  // good copy.
  EXPECT_EQ(testsupport::readFile(s.path("VandrelOLD.XML")), golden);
  EXPECT_EQ(testsupport::readFile(s.path("Vandrel.XML")), golden);
}

TEST(SettingsFile, UnreadableFileAndBackupEndWithoutSaving) {
  Settings s;
  testsupport::writeFile(s.path("Vandrel.XML"), "<vandrel");
  testsupport::writeFile(s.path("VandrelOLD.XML"), "<vandrel");
  EXPECT_FALSE(s.file.loadSettingsFile(s.path("Vandrel.XML")));
  s.file.draft().username = QStringLiteral("x");
  s.file.commitSettings();
  // With neither file readable the save returns true but writes nothing, even though the draft was
  // changed and committed. Otherwise near-empty settings would replace the damaged file.
  EXPECT_TRUE(s.file.saveSettings());
  EXPECT_EQ(testsupport::readFile(s.path("Vandrel.XML")), "<vandrel");
}

TEST(SettingsFile, LegacyPasswordsAreReadAndSavedCipheredOnly) {
  Settings s;
  const QByteArray legacy = "<vandrel password=\"" + QByteArray("p\xE6ss").toBase64() + "\" ftppasswordw=\"" +
                            platform::toUtf16LE(QStringLiteral("w\u00E6de")).toBase64() +
                            "\"><folders><folder id=\"1\" name=\"/f/\" ftpfolder=\"/r/\" ftpport=\"21\" ftppassword=\"" +
                            QByteArray("old").toBase64() + "\"/></folders></vandrel>";
  ASSERT_EQ(s.file.loadXMLData(legacy), settingsReadSettings);
  EXPECT_EQ(s.file.draft().password, QStringLiteral("p\u00E6ss"));
  EXPECT_EQ(s.file.draft().ftppassword, QStringLiteral("w\u00E6de"));
  EXPECT_EQ(s.model.folders()[0]->settings.ftppassword, QStringLiteral("old"));
  const QByteArray saved = s.file.documentBytes();
  // The names are searched with a leading blank and the equals sign, so passwordc2 does not count
  // as password, nor ftppassword as password.
  for (const char* clear : {" password=", " passwordw=", " ftppassword=", " ftppasswordw=", " alertsmspassword=",
                            " guilockpassword="}) {
    EXPECT_FALSE(saved.contains(clear)) << clear;
  }
  EXPECT_TRUE(saved.contains(" passwordc2=\"" + encodePassword(QStringLiteral("p\u00E6ss")).toUtf8() + "\""));
}

// A proxy password entered in clear is used, and the next save keeps it ciphered only.
TEST(SettingsFile, ClearProxyPasswordsAreReadAndSavedCipheredOnly) {
  Settings s;
  // The literal is split after \xA6 because the c that follows is a hexadecimal digit and would be
  // taken into the escape.
  ASSERT_EQ(s.file.loadXMLData("<vandrel ftpproxyhost=\"p\" ftpproxypassword=\"ftp s\xC3\xA6" "cret\" "
                               "httpproxyhost=\"h\" httpproxypassword=\"web secret\"></vandrel>"),
            settingsReadSettings);
  EXPECT_EQ(s.file.draft().ftpProxy.password, QStringLiteral("ftp s\u00E6cret"));
  EXPECT_EQ(s.file.draft().httpProxy.password, QStringLiteral("web secret"));
  const QByteArray saved = s.file.documentBytes();
  EXPECT_FALSE(saved.contains("secret")) << saved.toStdString();
  EXPECT_FALSE(saved.contains(" ftpproxypassword=")) << saved.toStdString();
  EXPECT_TRUE(saved.contains(" ftpproxypasswordc2=\"" + encodePassword(QStringLiteral("ftp s\u00E6cret")).toUtf8() + "\""));
  EXPECT_TRUE(saved.contains(" httpproxypasswordc2=\"" + encodePassword(QStringLiteral("web secret")).toUtf8() + "\""));
}

TEST(SettingsFile, TheAlertMailAccountIsReadAndWrittenWithItsPasswordCiphered) {
  Settings s;
  ASSERT_EQ(s.file.loadXMLData("<vandrel alertsmstext=\"t\" emailserver=\"smtp.example.net\" emailpassword=\"clear\" "
                               "emailport=\"587\"></vandrel>"),
            settingsReadSettings);
  const emailSendStruct& mail = s.file.draft().alertMail;
  EXPECT_EQ(mail.server, QStringLiteral("smtp.example.net"));
  EXPECT_EQ(mail.password, QStringLiteral("clear"));
  EXPECT_EQ(mail.port, 587);
  // The element has no enableemail attribute, yet an account with a server comes out as enabled.
  EXPECT_TRUE(mail.enable);
  const QByteArray saved = s.file.documentBytes();
  // The attributes are compared as one run, which fixes their order and shows that unset ones,
  // such as emailto between the server and the password, are left out.
  EXPECT_TRUE(saved.contains(" alertsmstext=\"t\" enableemail=\"1\" emailserver=\"smtp.example.net\" emailpasswordc2=\"" +
                             encodePassword(QStringLiteral("clear")).toUtf8() + "\" emailport=\"587\""))
      << saved.toStdString();
  EXPECT_FALSE(saved.contains(" emailpassword="));

  Settings empty;
  ASSERT_EQ(empty.file.loadXMLData("<vandrel></vandrel>"), settingsReadSettings);
  // An account with nothing in it writes none of its attributes, not even the switch.
  EXPECT_FALSE(empty.file.documentBytes().contains("email"));
  RootSettings changed = empty.file.draft();
  changed.alertMail.server = QStringLiteral("mail.example.org");
  changed.alertMail.to = QStringLiteral("ops@example.org");
  QString text;
  changed.writeXML(text);
  EXPECT_TRUE(text.contains(QStringLiteral(" enableemail=\"1\" emailserver=\"mail.example.org\" emailto=\"ops@example.org\"")))
      << text.toStdString();
}

TEST(SettingsFile, GridSizeSetsThePositionOffset) {
  // The offsets are half of 32 minus the grid size, cut towards zero: 28 gives 2, and 35 gives -1
  // from -1.5. A missing grid size counts as 0 and gives 16.
  const std::pair<const char*, int> cases[] = {{"", 16}, {" gridsize=\"32\"", 0}, {" gridsize=\"28\"", 2}, {" gridsize=\"35\"", -1}};
  for (const auto& [attribute, offset] : cases) {
    Settings s;
    ASSERT_EQ(s.file.loadXMLData(QByteArray("<vandrel") + attribute + "/>"), settingsReadSettings);
    EXPECT_EQ(s.file.positionOffset(), offset) << attribute;
  }
}

TEST(SettingsFile, LayoutValuesTheFileLacksKeepTheirDefaults) {
  struct Case {
    const char* attributes;
    std::array<int, 4> layout;  // distance 1, distance 2, iterations, algorithm
  };
  // The layout is taken from the file only if flowdistance1 is there: in the third case
  // flowdistance2 and flowalgorithm stand without it and are ignored. In the last case its value 0
  // counts as present, so iterations and algorithm are read, while the missing second distance
  // keeps its 70.
  const Case cases[] = {{"", {100, 70, 200, 1}},
                        {" flowdistance1=\"50\"", {50, 70, 200, 1}},
                        {" flowdistance2=\"9\" flowalgorithm=\"3\"", {100, 70, 200, 1}},
                        {" flowdistance1=\"0\" flowiterations=\"7\" flowalgorithm=\"2\"", {0, 70, 7, 2}}};
  for (const Case& c : cases) {
    Settings s;
    ASSERT_EQ(s.file.loadXMLData(QByteArray("<vandrel") + c.attributes + "/>"), settingsReadSettings);
    const RootSettings& read = s.file.draft();
    EXPECT_EQ((std::array<int, 4>{read.flowdistance1, read.flowdistance2, read.flowiterations, int(read.flowalgorithm)}),
              c.layout)
        << c.attributes;
  }
}

TEST(SettingsFile, ElementNamesIgnoreCaseAndTemplatePositionsTakeNumbersOrTexts) {
  Settings s;
  ASSERT_EQ(s.file.loadXMLData("<VANDREL gridsize=\"32\"><TemplateList>"
                               "<Template name=\"t\" pcfrom=\"3\" pcto=\"x\"/></TemplateList>"
                               "<FOLDERS><Folder id=\"1\" name=\"/a/\" overwritetemp=\"1\"/></FOLDERS>"
                               "<groups><GROUP id=\"1\" name=\"g\"><folders><folder orgid=\"1\"><templates>"
                               "<TEMPLATE orgid=\"1\"><actions><ACTION type=\"movecopyfolder\"/>"
                               "<action type=\"NoSuchKind\"/></actions></TEMPLATE>"
                               "<template orgid=\"9\"/></templates></folder><folder orgid=\"7\"/></folders></GROUP>"
                               "</groups></VANDREL>"),
            settingsReadSettings);
  ASSERT_EQ(s.model.filenameTemplates().size(), 1u);
  // A position that is a number is stored as one; anything else, like the x of pcto, is kept as a
  // text to look for.
  EXPECT_EQ(s.model.filenameTemplates()[0]->settings.pcfrom.position, 3);
  EXPECT_EQ(s.model.filenameTemplates()[0]->settings.pcto.text, QStringLiteral("x"));
  ASSERT_EQ(s.model.folders().size(), 1u);
  EXPECT_EQ(s.model.folders()[0]->settings.replaceexisting, replaceSameName);
  const auto& templates = s.model.folders()[0]->children();
  // The template with orgid 9 and the folder with orgid 7 refer to nothing in the lists above
  // them. They are dropped, and the rest still loads.
  ASSERT_EQ(templates.size(), 1u);
  const auto actions = static_cast<const templateType*>(templates[0])->actions();
  // An action of an unknown type is left out without failing the read.
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]->kind(), actionMoveCopyFolder);
}

TEST(SettingsFile, TemplatePositionsBeyondAnyNameAreClampedAndCutNothing) {
  // 4294967297 was cut to its low 32 bits (position 1), -99999999999999999999
  // to 0; the extremes of an int overflowed the arithmetic of a cut.
  Settings s;
  ASSERT_EQ(s.file.loadXMLData("<vandrel><templatelist>"
                               "<template name=\"wrapped\" nopccheck=\"0\" pcfrom=\"0\" pcto=\"4294967297\"/>"
                               "<template name=\"saturated\" nopccheck=\"1\" pnall=\"0\" pnforward=\"0\" "
                               "pnfrom=\"-99999999999999999999\" pnto=\"2\"/>"
                               "<template name=\"forward\" nopccheck=\"0\" pcfrom=\"2147483647\" pcto=\"2147483647\" "
                               "pcrelativeto=\"1\"/>"
                               "<template name=\"backward\" nopccheck=\"1\" pnall=\"0\" pnforward=\"0\" pnfrom=\"-2147483648\" "
                               "pnto=\"-2147483648\" pnrelativeto=\"1\"/>"
                               "</templatelist></vandrel>"),
            settingsReadSettings);
  const auto& definitions = s.model.filenameTemplates();
  ASSERT_EQ(definitions.size(), 4u);
  // 4294967297 is 2^32 + 1. Clamping gives 1000000, far beyond the end of any file name, and
  // leaves room for adding a name's length without overflow.
  EXPECT_EQ(definitions[0]->settings.pcto.position, 1'000'000);
  EXPECT_EQ(definitions[1]->settings.pnfrom.position, -1'000'000);
  const QString noProjectCode = QStringLiteral("Error 9: Could not extract project code from filename");
  const QString noItemCode = QStringLiteral("Error 12: Could not extract itemcode/pagenumber");
  // The definitions with nopccheck 0 stop at the project code with error 9. Those with nopccheck 1
  // skip that step and fail at the item code with error 12. In "AB12.pdf", with its eight
  // characters, none of these positions cuts out anything.
  const QString expected[] = {noProjectCode, noItemCode, noProjectCode, noItemCode};
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    EXPECT_EQ(definitions[i]->cutFileName(QStringLiteral("AB12.pdf")).error, expected[i]) << i;
  }
}

TEST(SettingsFile, DocumentTypeDeclarationsAreRefused) {
  Settings s;
  EXPECT_EQ(s.file.loadXMLData("<!DOCTYPE v [<!ENTITY a \"aaaa\">]><vandrel username=\"&a;\"/>"), settingsReadFailed);
  // The user name still has its start value, so neither the entity nor any other part of the
  // refused text reached the draft.
  EXPECT_EQ(s.file.draft().username, QStringLiteral("vandrel"));
}

TEST(SettingsFile, SavingWhileAnotherThreadReadsTheModel) {
  Settings s;
  ASSERT_EQ(s.file.loadXMLData(goldenText()), settingsReadSettings);
  std::atomic<bool> done = false;
  std::thread reader([&] {
    while (!done) {
      // The folders may only be walked under this lock. The snapshot is fetched while it is held,
      // so a save must not block that by taking the two in the opposite order.
      std::lock_guard lock(s.model.foldersLock);
      qsizetype length = 0;
      for (const auto& folder : s.model.folders()) length += folder->name.size();
      EXPECT_GT(length, 0);
      EXPECT_FALSE(s.file.snapshot()->hostname.isEmpty());
    }
  });
  for (int i = 0; i < 20; ++i) {
    // A new value in each round makes every save write the file, as an unchanged document would be
    // skipped. The last round sets 1000 + 19, the 1019 looked for at the end.
    s.file.draft().maxfiles = unsigned(1000 + i);
    s.file.commitSettings();
    EXPECT_TRUE(s.file.saveSettings());
  }
  // Set before the join, as the reader loops until it sees this.
  done = true;
  reader.join();
  EXPECT_TRUE(testsupport::readFile(s.path("Vandrel.XML")).contains("maxfiles=\"1019\""));
}

// The window changes a flow's own attributes (its background picture) under
// the settings lock while another thread saves: the save reads them under it
// too, which ThreadSanitizer checks (scripts/sanitize tsan).
TEST(SettingsFile, AFlowChangedUnderTheSettingsLockWhileItIsSaved) {
  Settings s;
  ASSERT_EQ(s.file.loadXMLData(goldenText()), settingsReadSettings);
  ASSERT_FALSE(s.model.flows().empty());
  FlowGroup& flow = *s.model.flows().front();
  std::atomic<bool> done = false;
  std::thread editor([&] {
    for (int i = 0; !done; ++i) {
      // The lock is taken anew in each round, so the saves get their turn between two changes, and
      // the picture and its stretch flag change together.
      std::lock_guard lock(s.file.settingsLock());
      flow.background = QStringLiteral("picture%1.png").arg(i % 2);
      flow.stretchbackground = i % 2 == 0;
    }
  });
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(s.file.saveSettings());
  done = true;
  editor.join();
  const QByteArray saved = testsupport::readFile(s.path("Vandrel.XML"));
  // The threads do not run in step, so either picture may be the one in the last save.
  EXPECT_TRUE(saved.contains("background=\"picture0.png\"") || saved.contains("background=\"picture1.png\""));
}

// Stored passwords read with the key of a private key file, which stays named
// in the settings; the key itself never enters them.
TEST(SettingsFile, PasswordsAreReadWithTheKeyOfAPrivateKeyFile) {
  Settings s;
  const QString keyFile = s.path("passwordkey");
  testsupport::writeFile(keyFile, "site key 7");
  // The key file has to be private: only its owner may read and write it.
  ASSERT_TRUE(QFile::setPermissions(keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  // Encoded with the key of the file, not the default one, so the password can only come out right
  // if the file was read before the password was decoded.
  const QString stored = PasswordCipher("site key 7").encode(QStringLiteral("quorvane pw"));
  const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vandrel type=\"vandrel_setup\" passwordkeyfile=\"" +
                          keyFile.toUtf8() + "\" passwordc2=\"" + stored.toUtf8() + "\">\n</vandrel>\n";
  ASSERT_EQ(s.file.loadXMLData(text), settingsReadSettings);
  EXPECT_EQ(s.file.draft().password, QStringLiteral("quorvane pw"));
  EXPECT_EQ(s.file.draft().passwordkeyfile, keyFile);
  const QByteArray saved = s.file.documentBytes();
  EXPECT_TRUE(saved.contains("passwordkeyfile=\"" + keyFile.toUtf8() + "\""));
  EXPECT_FALSE(saved.contains("site key 7"));
  // Loading switched the key for the whole process, so the default is put back for the tests that
  // follow.
  setPasswordKey(PasswordCipher::defaultKey());
}
