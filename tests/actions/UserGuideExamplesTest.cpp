// The examples of docs/user-guide.md, taken from the guide itself so that the
// guide and the program cannot drift apart: every complete example and every
// action snippet (put into the guide's first example) is read as the program
// reads Vandrel.XML and passes the configuration check; an example followed
// by a "<!-- run ... -->" note is run by the real vandrel -service, which
// must turn the files the note drops into the files it expects; the files a
// note names with "file" are put into the program folder before both.
#include "actions/ActionFactory.h"
#include "engine/ConfigurationCheck.h"
#include "engine/intake/IntakeServices.h"
#include "model/xml/CSave.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderRoles.h"
#include "model/settings/MetaFields.h"
#include "model/settings/RootSettings.h"
#include "model/settings/SettingsFile.h"
#include "platform/IniProfile.h"
#include "platform/ghostscript/BmpFile.h"
#include "standins/DistillerProfiles.h"
#include "support/PdfFixture.h"
#include "support/PeerProcess.h"
#include "support/SwfFixture.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::eventually;

// The guide's folders live under this base; the test puts them in a scratch folder.
constexpr char guideBase[] = "/srv/vandrel";
// The SMTP port of the guide's alert example; the test's server has its own.
constexpr char guideSmtpPort[] = "emailport=\"2525\"";
// The FTP server of the guide's examples; the test's server has its own port.
constexpr char guideFtpServer[] =
    "ftphostname=\"ftp.example.com\" ftpusername=\"press\" ftppassword=\"c2VjcmV0\" ftpport=\"21\"";

struct Example {
  QString text;      // a whole settings file
  QStringList note;  // the lines of its run note; empty: only checked
};

// The guide's examples in their order: whole settings files as they stand,
// action snippets inside the first example in place of its action.
std::vector<Example> guideExamples() {
  const QString guide =
      QString::fromUtf8(testsupport::readFile(testsupport::sourceDir() + QStringLiteral("/docs/user-guide.md")));
  std::vector<Example> examples;
  QString frame;
  const QRegularExpression block(QStringLiteral("```xml\\n(.*?)```\\n(?:<!-- run\\n(.*?)-->)?"),
                                 QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression frameAction(QStringLiteral("<actions>\\n.*</actions>"),
                                              QRegularExpression::DotMatchesEverythingOption);
  for (auto match = block.globalMatch(guide); match.hasNext();) {
    const QRegularExpressionMatch found = match.next();
    const QString text = found.captured(1);
    QStringList note = found.captured(2).split(u'\n', Qt::SkipEmptyParts);
    if (text.startsWith(QLatin1String("<?xml")) && text.contains(QLatin1String("<vandrel "))) {
      if (frame.isEmpty()) frame = text;
      examples.push_back({text, note});
    } else if (text.startsWith(QLatin1String("<action")) && !frame.isEmpty()) {
      QString whole = frame;
      whole.replace(frameAction, QStringLiteral("<actions>\n") + text + QStringLiteral("</actions>"));
      for (const QString& line : note) {
        if (line.startsWith(QLatin1String("template "))) {
          whole.replace(QStringLiteral("extension=\"*.PDF\""), QStringLiteral("extension=\"%1\"").arg(line.mid(9)));
        }
      }
      examples.push_back({whole, note});
    }
  }
  return examples;
}

// The example's text for the program folder `root`, its folders made as the
// operator makes them.
QString placed(const QString& example, const QString& root) {
  QString text = example;
  text.replace(QLatin1String(guideBase), root);
  const QRegularExpression folder(QStringLiteral("\"(%1/[^\"]*/)\"").arg(QRegularExpression::escape(root)));
  for (auto match = folder.globalMatch(text); match.hasNext();) QDir().mkpath(match.next().captured(1));
  return text;
}

// The lines the configuration check reports for `text`.
QStringList checkErrors(const QString& text, const QString& root) {
  FlowModel model;
  MetaFieldList fields;
  fields.makeBuiltIns();
  CSave writer;
  SettingsFile file{model, fields, writer, root, root};
  actions::installActionReader(file.hooks());
  // The defaults the program gives before reading: the program folder's TEMP.
  file.settings() = RootSettings(QDir(root).filePath(QStringLiteral("work/")), QDir(root).filePath(QStringLiteral("TEMP/")));
  if (file.loadXMLData(text.toUtf8()) != settingsReadSettings) return {QStringLiteral("the example does not read")};
  renumberFlowObjects(model);
  if (model.flows().empty()) return {QStringLiteral("the example has no flow")};
  CheckSettings settings = checkSettingsFrom(file.settings(), false, std::make_shared<intake::IntakeServices>());
  // The Distiller profiles registered in this program folder, as the program finds them in its own.
  const platform::IniProfile registry(QDir(root).filePath(QStringLiteral("registry.ini")));
  settings.distillerProfiles = std::make_shared<const platform::standin::DistillerProfiles>(
      platform::standin::DistillerProfiles::fromRegistry(registry));
  settings.currentTempFolder = QDir(root).filePath(QStringLiteral("TEMP/current/"));
  settings.renewTempSubFolder = nullptr;
  QDir().mkpath(settings.currentTempFolder);
  if (!settings.tempFolder.isEmpty()) QDir().mkpath(settings.tempFolder);
  CErrorCheck check(model, settings);
  check.setLogLines(false);
  if (!check.Error(false)) return {};
  QStringList found;
  for (const CheckMessage& message : check.messages()) found << message.text;
  return found;
}

// A 16 x 16 grey picture in the BMP format.
QByteArray bmp() {
  const QTemporaryDir scratch;
  const QString path = scratch.filePath(QStringLiteral("grey.bmp"));
  EXPECT_TRUE(platform::ghostscript::writeBmp({16, 16, QByteArray(16 * 16 * 3, char(200))}, 72, path));
  return testsupport::readFile(path);
}

// The content of a file of `kind` in the program folder `root`.
QByteArray fixture(const QString& kind, const QString& name, const QString& root) {
  if (kind.startsWith(QLatin1String("pdf"))) return testsupport::makePdf(kind.mid(3).toInt());
  const QString fixtures = testsupport::sourceDir() + QStringLiteral("/tests/convert/fixtures/");
  if (kind == QLatin1String("jpeg")) return testsupport::readFile(fixtures + QStringLiteral("images/photo300.jpg"));
  if (kind == QLatin1String("tiff")) return testsupport::readFile(fixtures + QStringLiteral("images/low50.tif"));
  if (kind == QLatin1String("orders")) return testsupport::readFile(fixtures + QStringLiteral("orders.xml"));
  if (kind == QLatin1String("bmp")) return bmp();
  if (kind == QLatin1String("swf")) return testsupport::makeSwf({{{10, 5, 20, 15, 0xFF0000}}});
  if (kind == QLatin1String("ps")) return "%!PS-Adobe-3.0\n/Helvetica findfont 24 scalefont setfont\n72 720 moveto (Hello) show showpage\n";
  if (kind == QLatin1String("eps")) {
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 120 60\n"
           "newpath 10 10 moveto 110 50 lineto 0 0 1 setrgbcolor 6 setlinewidth stroke\nshowpage\n%%EOF\n";
  }
  if (kind == QLatin1String("joboptions")) return "<<\n /CompatibilityLevel 1.4\n /EmbedAllFonts true\n>> setdistillerparams\n";
  if (kind == QLatin1String("registry")) {
    return "[HKEY_CURRENT_USER\\Software\\Adobe\\PDF Settings]\n@=" + root.toUtf8() + "/profiles/\n";
  }
  return "text of " + name.toUtf8();
}

// The files a note's "file <path> <kind>" lines put into the program folder.
void placeFiles(const QStringList& note, const QString& root) {
  for (const QString& line : note) {
    const QStringList words = line.split(u' ');
    if (words.first() != QLatin1String("file")) continue;
    const QString path = root + u'/' + words.at(1);
    QDir().mkpath(QFileInfo(path).path());
    testsupport::writeFile(path, fixture(words.at(2), QFileInfo(path).fileName(), root));
  }
}

// A mail as stored, its quoted-printable soft line breaks joined again.
QString mailText(const QString& path) {
  return QString::fromUtf8(testsupport::readFile(path)).remove(QStringLiteral("=\r\n")).remove(QStringLiteral("=\n"));
}

// Runs `text` in the real program as the note says.
void runExample(const QString& example, const QStringList& note) {
  testsupport::ProgramFolder program;
  const QString root = program.path();
  QString text = example;
  std::unique_ptr<testsupport::PeerProcess> smtp;
  const QString received = root + QStringLiteral("/smtp-received");
  if (note.contains(QStringLiteral("smtp"))) {
    QDir().mkpath(received);
    smtp = std::make_unique<testsupport::PeerProcess>(
        QStringLiteral("smtp_peer.py"), QStringList{QStringLiteral("--out"), received, QStringLiteral("--mechanisms"), {}});
    ASSERT_TRUE(text.contains(QLatin1String(guideSmtpPort)));
    text.replace(QLatin1String(guideSmtpPort), QStringLiteral("emailport=\"%1\"").arg(smtp->port()));
  }
  std::unique_ptr<testsupport::PeerProcess> ftp;
  for (const QString& line : note) {
    if (!line.startsWith(QLatin1String("ftp "))) continue;
    // The guide's FTP server, its account and folders, on this machine.
    const QString server = root + QStringLiteral("/ftp/");
    for (const QString& folder : line.split(u' ').mid(1)) QDir().mkpath(server + folder);
    ftp = std::make_unique<testsupport::PeerProcess>(
        QStringLiteral("ftp_peer.py"), QStringList{QStringLiteral("--root"), server, QStringLiteral("--user"),
                                                   QStringLiteral("press"), QStringLiteral("--password"),
                                                   QStringLiteral("secret")});
    ASSERT_TRUE(text.contains(QLatin1String(guideFtpServer)));
    text.replace(QLatin1String(guideFtpServer),
                 QStringLiteral("ftphostname=\"127.0.0.1\" ftpusername=\"press\" ftppassword=\"c2VjcmV0\" ftpport=\"%1\"")
                     .arg(ftp->port()));
  }
  testsupport::writeFile(root + QStringLiteral("/Vandrel.XML"), placed(text, root).toUtf8());
  placeFiles(note, root);
  const auto userLog = [&] { return QString::fromUtf8(testsupport::readFile(root + QStringLiteral("/Vandrel.log"))); };
  testsupport::VandrelProcess vandrel(root, testsupport::serviceArguments);
  const QString staging = root + QStringLiteral("/staging/");
  QDir().mkpath(staging);
  for (const QString& line : note) {
    const QStringList words = line.split(u' ');
    const QString rest = line.section(u' ', 1).replace(QLatin1String(guideBase), root);
    if (words.first() == QLatin1String("drop")) {
      // Whole files, as a copy tool delivers them: written aside, then renamed in.
      const QString name = QFileInfo(words.at(1)).fileName();
      testsupport::writeFile(staging + name, fixture(words.at(2), name, root));
      ASSERT_TRUE(QFile::rename(staging + name, root + u'/' + words.at(1))) << words.at(1).toStdString();
    } else if (words.first() == QLatin1String("expect")) {
      EXPECT_TRUE(eventually([&] { return QFileInfo::exists(root + u'/' + rest); }, 90'000))
          << rest.toStdString() << " did not arrive\n" << userLog().toStdString();
    } else if (words.first() == QLatin1String("mail")) {
      EXPECT_TRUE(eventually(
          [&] {
            const QStringList mails = QDir(received).entryList({QStringLiteral("*.eml")}, QDir::Files);
            return std::any_of(mails.begin(), mails.end(),
                               [&](const QString& mail) { return mailText(received + u'/' + mail).contains(rest); });
          },
          90'000))
          << "no mail with " << rest.toStdString() << "\n" << userLog().toStdString();
    } else if (words.first() == QLatin1String("log")) {
      EXPECT_TRUE(eventually([&] { return userLog().contains(rest); }, 90'000))
          << rest.toStdString() << " not in\n" << userLog().toStdString();
    }
  }
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
}

}  // namespace

TEST(UserGuide, EveryExampleLoadsWithoutConfigurationErrors) {
  const std::vector<Example> examples = guideExamples();
  ASSERT_GE(examples.size(), 26u) << "the guide has an example per topic";
  for (std::size_t i = 0; i < examples.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "example " << i + 1 << ":\n" << examples[i].text.toStdString());
    testsupport::ProgramFolder program;
    placeFiles(examples[i].note, program.path());
    EXPECT_EQ(checkErrors(placed(examples[i].text, program.path()), program.path()), QStringList());
  }
}

TEST(UserGuide, EveryExampleWithARunNoteRunsInTheService) {
  const std::vector<Example> examples = guideExamples();
  std::size_t run = 0;
  for (std::size_t i = 0; i < examples.size(); ++i) {
    if (examples[i].note.isEmpty()) continue;
    SCOPED_TRACE(testing::Message() << "example " << i + 1 << ":\n" << examples[i].text.toStdString());
    runExample(examples[i].text, examples[i].note);
    ++run;
  }
  EXPECT_GE(run, 23u);
}
