// The PitStop settings record: defaults, attributes read and written in
// their order, the describe text, the configuration check against the
// installation's lists, and finding the installation.
#include "model/settings/PitstopSettings.h"

#include "model/flow/CErrorCheck.h"
#include "model/xml/CSave.h"
#include "model/flow/FlowModel.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Turns a record into its attribute text, so that two records can be compared as one string.
QString written(const pitstopSettingsType& record) {
  CSave out;
  record.writeXML(out);
  return out.text();
}

TEST(PitstopSettings, ANewRecordWritesItsDefaultsInOrder) {
  EXPECT_EQ(written(pitstopSettingsType()),
            QStringLiteral(" pitstoppdf=\"\"  pitstopactions=\"\"  pitstopreportforward=\"0\" pitstopreportat=\".\" "
                           "pitstopreportinsertleft=\"1\"  pitstoperrorforward=\"0\" pitstoperrorat=\".\" "
                           "pitstoperrorinsertleft=\"1\"  pitstopreport=\"_log\"  pitstopwarning=\"\"  "
                           "pitstoperror=\"_error\"  pitstopreportwarning=\"1\"  pitstopreporterror=\"1\"  "
                           "pitstopoutputwarning=\"1\"  pitstopoutputerror=\"1\" "));
}

TEST(PitstopSettings, ReadingWhatWasWrittenGivesTheSameRecord) {
  pitstopSettingsType record;
  record.profile = QStringLiteral("Print/\"Press\".ppp");
  record.actionLists = QStringLiteral("Fix/Fonts.eal?/srv/lists/Colour.eal");
  record.warningText = QStringLiteral("_warn");
  record.reportSuccess = true;
  record.outputError = false;
  record.errorInsert.atText = QStringLiteral("3");
  const QString text = written(record);
  EXPECT_TRUE(text.contains(QStringLiteral("pitstoppdf=\"Print/&quot;Press&quot;.ppp\""))) << text.toStdString();
  XmlAttributeMap element;
  const QString xml = QStringLiteral("<a ") + text + QStringLiteral("/>");
  // Values are cut out by a pattern instead of a parser. That works because a quote inside a value
  // is written as &quot;, so [^"]* stops at the real end. Only that one escape has to be undone,
  // as the values set above hold no other character that needs escaping.
  for (const auto& match : QRegularExpression(QStringLiteral("(\\w+)=\"([^\"]*)\"")).globalMatch(xml)) {
    element.set(match.captured(1), match.captured(2).replace(QStringLiteral("&quot;"), QStringLiteral("\"")));
  }
  pitstopSettingsType read;
  read.readXML(element);
  EXPECT_EQ(written(read), text);
  // The insert position is kept twice: as the text "3", counted from one, and as the number 2,
  // counted from zero. The test sets only the text, so the number must have come from reading.
  EXPECT_EQ(read.errorInsert.at, 2);
}

TEST(PitstopSettings, AnElementWithoutItsAttributesReadsEmptyAndOff) {
  pitstopSettingsType record;
  // Reading does not start from the defaults. A new record has "_log", "_error" and its four
  // warning and error flags on, while an element without these attributes must clear them all.
  record.readXML(XmlAttributeMap{});
  EXPECT_EQ(record.profile, QString());
  EXPECT_EQ(record.reportText, QString());
  EXPECT_EQ(record.errorText, QString());
  EXPECT_FALSE(record.reportWarning || record.reportError || record.outputWarning || record.outputError);
  // Texts longer than their field are cut.
  record.readXML(XmlAttributeMap{{QStringLiteral("pitstopreport"), QString(150, u'x')}});
  EXPECT_EQ(record.reportText.size(), 99);
}

TEST(PitstopSettings, DescribesProfileAndActionListsByTheirTitles) {
  pitstopSettingsType record;
  record.profile = QStringLiteral("Print/Press.ppp");
  EXPECT_EQ(record.describe(), QStringLiteral("Press"));
  // A question mark separates the action lists. Each title loses its folder, after a slash or a
  // backslash, and its extension, so "a\x.eal" becomes "x" and the two are joined as "(x , b)".
  record.actionLists = QStringLiteral("a\\x.eal?b.eal");
  EXPECT_EQ(record.describe(), QStringLiteral("Press (x , b)"));
}

TEST(PitstopSettings, TheCheckFindsWhatTheInstallationDoesNotOffer) {
  QTemporaryDir dir;
  // A real file outside the installation's lists: its full path is accepted because the file
  // exists.
  testsupport::writeFile(dir.filePath(QStringLiteral("own.ppp")), "maxpages 1\n");
  PitstopResources resources;
  resources.profileNames = {QStringLiteral("Print/Press.ppp")};
  resources.actionListNames = {QStringLiteral("Fix/Fonts.eal")};
  struct Case {
    QString profile, actionLists;
    QStringList messages;
  };
  // A listed name passes, and so does the path of an existing file. Names are compared with their
  // case, so "print/press.ppp" is not "Print/Press.ppp". An empty profile is reported too, which
  // leaves two blanks in the message. A missing full path gets a profile message without the word
  // Pitstop, and each missing action list gets its own message, in the order of the list.
  const std::vector<Case> cases{
      {QStringLiteral("Print/Press.ppp"), QStringLiteral("Fix/Fonts.eal"), {}},
      {dir.filePath(QStringLiteral("own.ppp")), {}, {}},
      {QStringLiteral("print/press.ppp"), {}, {QStringLiteral("P: Pitstop PDF profile print/press.ppp could not be found")}},
      {QString(), {}, {QStringLiteral("P: Pitstop PDF profile  could not be found")}},
      {dir.filePath(QStringLiteral("gone.ppp")), QStringLiteral("Fix/Fonts.eal?Other.eal?/nowhere/x.eal"),
       {QStringLiteral("P: PDF profile %1 could not be found").arg(dir.filePath(QStringLiteral("gone.ppp"))),
        QStringLiteral("P: Action List Other.eal could not be found"),
        QStringLiteral("P: Action List /nowhere/x.eal could not be found")}},
  };
  for (const Case& c : cases) {
    // A new model and check for each case keep the messages of one from being counted in the next.
    FlowModel model;
    CErrorCheck check(model);
    check.setLogLines(false);
    pitstopSettingsType record;
    record.profile = c.profile;
    record.actionLists = c.actionLists;
    record.check(check, nullptr, QStringLiteral("P: "), resources);
    QStringList messages;
    for (const CheckMessage& m : check.messages()) {
      EXPECT_TRUE(m.isError);
      messages << m.text;
    }
    EXPECT_EQ(messages, c.messages) << c.profile.toStdString();
  }
}

TEST(PitstopSettings, TheInstallationIsFoundUnderTheRootAndItsResourcesListed) {
  QTemporaryDir dir;
  // The closing slash lets the file names below be appended directly; the folder that is found
  // comes back without it, hence the cleanPath in the expectations.
  const QString server = dir.filePath(QStringLiteral("Enfocus/Other/PitStop Server 13/"));
  // The mixed spellings matter: "c.PPP" must be listed although its extension is in capitals, and
  // "notes.txt" must be left out.
  for (const char* file : {"PitStop server.EXE", "Resources/PDF Profiles/b.ppp", "Resources/PDF Profiles/A/c.PPP",
                           "Resources/PDF Profiles/notes.txt", "Resources/Action Lists/Fix/fonts.eal"}) {
    QDir().mkpath(QFileInfo(server + QLatin1String(file)).path());
    testsupport::writeFile(server + QLatin1String(file), "");
  }
  const PitstopResources found = PitstopResources::locate(dir.path());
  EXPECT_EQ(found.serverFolder, QDir::cleanPath(server));
  EXPECT_EQ(found.profilesFolder, QDir::cleanPath(server) + QStringLiteral("/Resources/PDF Profiles/"));
  // Names are relative to the profiles folder, keep their subfolder and spelling, and come sorted.
  EXPECT_EQ(found.profileNames, (QStringList{QStringLiteral("A/c.PPP"), QStringLiteral("b.ppp")}));
  EXPECT_EQ(found.actionListNames, QStringList{QStringLiteral("Fix/fonts.eal")});
  EXPECT_TRUE(PitstopResources::locate(QString()).serverFolder.isEmpty());
  // The search expects the Enfocus folder below the root it is given. Starting inside that folder
  // finds nothing, although the server lies beneath it.
  EXPECT_TRUE(PitstopResources::locate(dir.filePath(QStringLiteral("Enfocus"))).serverFolder.isEmpty());
}

}  // namespace
