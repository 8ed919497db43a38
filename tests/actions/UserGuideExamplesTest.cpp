// The examples of docs/user-guide.md, taken from the guide itself so that the
// guide and the program cannot drift apart: every complete example and every
// action snippet (put into the guide's first example) is read as the program
// reads Vandrel.XML and passes the configuration check; an example followed
// by a "<!-- run ... -->" note is run by the real vandrel -service, which
// must turn the files the note drops into the results it expects.
//
// A note's lines, in the order they are carried out:
//   file <path> <kind>      put into the program folder before the check and
//   file <path> = <text>    the run (the path may hold blanks; "\n" in a
//                           text breaks the line)
//   template <extension>    a snippet's frame takes these names
//   smtp, ftp <folders>     the guide's mail and FTP servers, on this machine
//   quorvane <projects>     the fake Quorvane in place of the guide's server,
//                           serving this project list as its first update
//   http                    a web server in place of alerts.example.com
//   pop3 <attachments>      a POP3 server over TLS in place of the guide's,
//                           its mailbox holding one mail with these PDFs
//   drop <path> <kind> [<minutes old>]   a whole file arrives there
//   remove <path>           a file is taken away (as a RIP takes its files)
//   expect <path>           the file arrives
//   mail <text>, request <address>, log <text>, finished <text>
//                           a mail holds the text, the web server was asked
//                           for the address, Vandrel.log or finished.log
//                           holds the text
#include "actions/ActionFactory.h"
#include "engine/ConfigurationCheck.h"
#include "engine/intake/IntakeServices.h"
#include "model/xml/CSave.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderRoles.h"
#include "model/settings/MetaFields.h"
#include "model/settings/PitstopSettings.h"
#include "model/settings/RootSettings.h"
#include "model/settings/SettingsFile.h"
#include "platform/IniProfile.h"
#include "platform/ghostscript/BmpFile.h"
#include "standins/DistillerProfiles.h"
#include "support/InDesignDocument.h"
#include "support/PdfFixture.h"
#include "mail/MailFixtures.h"
#include "support/PeerProcess.h"
#include "support/QuorvaneFake.h"
#include "support/ReceivedMail.h"
#include "support/SwfFixture.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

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
// The guide's Quorvane, web and mailbox servers.
constexpr char guideQuorvaneServer[] = "hostname=\"quorvane.example.com\" port=\"443\" secure=\"1\"";
constexpr char guideWebServer[] = "alerts.example.com";
constexpr char guidePop3Server[] = "emailserver=\"pop.example.com\" emailport=\"995\"";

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
  file.draft() = RootSettings(QDir(root).filePath(QStringLiteral("work/")), QDir(root).filePath(QStringLiteral("TEMP/")));
  file.commitSettings();
  if (file.loadXMLData(text.toUtf8()) != settingsReadSettings) return {QStringLiteral("the example does not read")};
  renumberFlowObjects(model);
  if (model.flows().empty()) return {QStringLiteral("the example has no flow")};
  CheckSettings settings = checkSettingsFrom(file.draft(), false, std::make_shared<intake::IntakeServices>());
  // The Distiller profiles registered in this program folder, as the program finds them in its own.
  const platform::IniProfile registry(QDir(root).filePath(QStringLiteral("registry.ini")));
  settings.distillerProfiles = std::make_shared<const platform::standin::DistillerProfiles>(
      platform::standin::DistillerProfiles::fromRegistry(registry));
  // The PitStop installation and the InDesign worker's fonts folder, as the program finds and makes them.
  const platform::IniProfile profile(QDir(root).filePath(QStringLiteral("Vandrel.ini")));
  settings.pitstop = std::make_shared<const PitstopResources>(PitstopResources::locate(
      profile.getString(QStringLiteral("Settings"), QStringLiteral("pitstopprogramfiles"), QStringLiteral("/opt"))));
  settings.adobeFontsFolder = QDir(root).filePath(QStringLiteral("Adobe/Fonts/Vandrel/"));
  QDir().mkpath(settings.adobeFontsFolder);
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
  if (kind == QLatin1String("indd")) return testsupport::twoPageInDesignDocument();
  if (kind == QLatin1String("empty")) return {};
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

// A note's own text: "\n" breaks its lines, the guide's folders are the program folder's.
QString noteText(QString text, const QString& root) {
  return text.replace(QLatin1String("\\n"), QLatin1String("\n")).replace(QLatin1String(guideBase), root);
}

// The files a note's "file" lines put into the program folder: "file <path>
// <kind>" (the path may hold blanks) or "file <path> = <text>".
void placeFiles(const QStringList& note, const QString& root) {
  for (const QString& line : note) {
    if (!line.startsWith(QLatin1String("file "))) continue;
    const QString rest = line.mid(5);
    const qsizetype equals = rest.indexOf(QLatin1String(" = "));
    const qsizetype split = equals >= 0 ? equals : rest.lastIndexOf(u' ');
    const QString path = root + u'/' + rest.left(split);
    QDir().mkpath(QFileInfo(path).path());
    testsupport::writeFile(path, equals >= 0 ? noteText(rest.mid(equals + 3), root).toUtf8()
                                             : fixture(rest.mid(split + 1), QFileInfo(path).fileName(), root));
  }
}

// The servers a note asks for, on this machine in place of the guide's.
class NotePeers {
 public:
  NotePeers(const QStringList& note, const QString& root) : received_(root + QStringLiteral("/smtp-received")), root_(root) {
    for (const QString& line : note) {
      const QString word = line.section(u' ', 0, 0);
      if (word == QLatin1String("smtp")) startSmtp();
      if (word == QLatin1String("ftp")) startFtp(line.split(u' ').mid(1));
      if (word == QLatin1String("quorvane")) startQuorvane(line.section(u' ', 1));
      if (word == QLatin1String("http")) startWeb();
      if (word == QLatin1String("pop3")) startPop3(line.split(u' ').mid(1));
    }
  }

  // The example's settings with the servers of this machine.
  QString settings(QString text) const {
    for (const auto& [guide, here] : replacements_) {
      EXPECT_TRUE(text.contains(guide)) << guide.toStdString();
      text.replace(guide, here);
    }
    return text;
  }

  bool mailed(const QString& text) const {
    const QStringList mails = QDir(received_).entryList({QStringLiteral("*.eml")}, QDir::Files);
    return std::any_of(mails.begin(), mails.end(),
                       [&](const QString& mail) { return testsupport::readableMailText(received_ + u'/' + mail).contains(text); });
  }

  // Whether the web server was asked for `address` (path and query).
  bool asked(const QString& address) const {
    const QUrl wanted(QStringLiteral("http://host") + address);
    const QJsonArray requests = web_->requests();
    return std::any_of(requests.begin(), requests.end(), [&](const QJsonValue& value) {
      const QJsonObject request = value.toObject();
      if (request[QStringLiteral("path")].toString() != wanted.path()) return false;
      const auto items = QUrlQuery(wanted).queryItems();
      return std::all_of(items.begin(), items.end(), [&](const auto& item) {
        return testsupport::FakeService::query(request, item.first) == item.second;
      });
    });
  }

 private:
  void startSmtp() {
    QDir().mkpath(received_);
    smtp_ = std::make_unique<testsupport::PeerProcess>(
        QStringLiteral("smtp_peer.py"), QStringList{QStringLiteral("--out"), received_, QStringLiteral("--mechanisms"), {}});
    replacements_.emplace_back(QLatin1String(guideSmtpPort), QStringLiteral("emailport=\"%1\"").arg(smtp_->port()));
  }

  // The guide's FTP server, its account and folders.
  void startFtp(const QStringList& folders) {
    const QString server = root_ + QStringLiteral("/ftp/");
    for (const QString& folder : folders) QDir().mkpath(server + folder);
    ftp_ = std::make_unique<testsupport::PeerProcess>(
        QStringLiteral("ftp_peer.py"), QStringList{QStringLiteral("--root"), server, QStringLiteral("--user"),
                                                   QStringLiteral("press"), QStringLiteral("--password"),
                                                   QStringLiteral("secret")});
    replacements_.emplace_back(
        QLatin1String(guideFtpServer),
        QStringLiteral("ftphostname=\"127.0.0.1\" ftpusername=\"press\" ftppassword=\"c2VjcmV0\" ftpport=\"%1\"").arg(ftp_->port()));
  }

  // The fake Quorvane, serving `projects` as its first update.
  void startQuorvane(const QString& projects) {
    quorvane_ = std::make_unique<testsupport::FakeService>();
    quorvane_->control("{\"updates\": [" + testsupport::jsonString(noteText(projects, root_).toUtf8()) + "]}");
    replacements_.emplace_back(QLatin1String(guideQuorvaneServer),
                               QStringLiteral("hostname=\"127.0.0.1\" port=\"%1\" secure=\"0\"").arg(quorvane_->port()));
  }

  void startWeb() {
    web_ = std::make_unique<testsupport::FakeService>();
    replacements_.emplace_back(QLatin1String(guideWebServer), QStringLiteral("127.0.0.1:%1").arg(web_->port()));
  }

  // Dovecot over TLS with one mail holding `attachments` (PDFs), the
  // program trusting its certificate.
  void startPop3(const QStringList& attachments) {
    const QString folder = root_ + QStringLiteral("/pop3/");
    QDir().mkpath(folder);
    QString why;
    ASSERT_TRUE(testsupport::makeLocalCertificate(folder, &why)) << why.toStdString();
    QList<mailtest::Attachment> parts;
    for (const QString& name : attachments) parts.append({name.toUtf8(), testsupport::makePdf(1)});
    testsupport::writeFile(folder + QStringLiteral("order.eml"), mailtest::mailWith("Order", "The order", parts));
    pop3_ = std::make_unique<testsupport::PeerProcess>(
        QStringLiteral("dovecot_peer.py"),
        QStringList{QStringLiteral("--cert"), folder + QStringLiteral("cert.pem"), QStringLiteral("--key"),
                    folder + QStringLiteral("key.pem"), QStringLiteral("--user"), QStringLiteral("orders"),
                    QStringLiteral("--password"), QStringLiteral("secret"), QStringLiteral("--seed"),
                    folder + QStringLiteral("order.eml")},
        20'000);
    ASSERT_TRUE(eventually([&] { return pop3_->output().startsWith(QStringLiteral("POP3S ")); }, 5'000));
    testsupport::writeFile(root_ + QStringLiteral("/Vandrel.ini"),
                           "[Settings]\nmailcafile=" + folder.toUtf8() + "cert.pem\n");
    replacements_.emplace_back(QLatin1String(guidePop3Server),
                               QStringLiteral("emailserver=\"127.0.0.1\" emailport=\"%1\"")
                                   .arg(pop3_->output().mid(6).trimmed().toInt()));
  }

  QString received_;
  QString root_;
  std::vector<std::pair<QString, QString>> replacements_;
  std::unique_ptr<testsupport::PeerProcess> smtp_;
  std::unique_ptr<testsupport::PeerProcess> ftp_;
  std::unique_ptr<testsupport::PeerProcess> pop3_;
  std::unique_ptr<testsupport::FakeService> quorvane_;
  std::unique_ptr<testsupport::FakeService> web_;
};

// Puts a whole file into the program folder as a copy tool delivers it:
// written aside, then renamed in; a fourth word back-dates it by that many
// minutes.
void drop(const QStringList& words, const QString& root) {
  const QString staging = root + QStringLiteral("/staging/");
  QDir().mkpath(staging);
  const QString name = QFileInfo(words.at(1)).fileName();
  testsupport::writeFile(staging + name, fixture(words.at(2), name, root));
  if (words.size() > 3) {
    QFile file(staging + name);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * words.at(3).toLongLong()),
                                 QFileDevice::FileModificationTime));
  }
  ASSERT_TRUE(QFile::rename(staging + name, root + u'/' + words.at(1))) << words.at(1).toStdString();
}

// Runs `text` in the real program as the note says.
void runExample(const QString& example, const QStringList& note) {
  testsupport::ProgramFolder program;
  const QString root = program.path();
  const NotePeers peers(note, root);
  if (testing::Test::HasFatalFailure()) return;
  testsupport::writeFile(root + QStringLiteral("/Vandrel.XML"), placed(peers.settings(example), root).toUtf8());
  placeFiles(note, root);
  const auto fileText = [&](const char* name) {
    return QString::fromUtf8(testsupport::readFile(root + u'/' + QLatin1String(name)));
  };
  const auto userLog = [&] { return fileText("Vandrel.log"); };
  testsupport::VandrelProcess vandrel(root, testsupport::serviceArguments);
  for (const QString& line : note) {
    const QStringList words = line.split(u' ');
    const QString& word = words.first();
    const QString rest = line.section(u' ', 1).replace(QLatin1String(guideBase), root);
    if (word == QLatin1String("drop")) {
      drop(words, root);
    } else if (word == QLatin1String("remove")) {
      EXPECT_TRUE(QFile::remove(root + u'/' + rest)) << rest.toStdString();
    } else if (word == QLatin1String("expect")) {
      EXPECT_TRUE(eventually([&] { return QFileInfo::exists(root + u'/' + rest); }, 90'000))
          << rest.toStdString() << " did not arrive\n" << userLog().toStdString();
    } else if (word == QLatin1String("mail")) {
      EXPECT_TRUE(eventually([&] { return peers.mailed(rest); }, 90'000))
          << "no mail with " << rest.toStdString() << "\n" << userLog().toStdString();
    } else if (word == QLatin1String("request")) {
      EXPECT_TRUE(eventually([&] { return peers.asked(rest); }, 90'000))
          << rest.toStdString() << " was not asked for\n" << userLog().toStdString();
    } else if (word == QLatin1String("log")) {
      EXPECT_TRUE(eventually([&] { return userLog().contains(rest); }, 90'000))
          << rest.toStdString() << " not in\n" << userLog().toStdString();
    } else if (word == QLatin1String("finished")) {
      EXPECT_TRUE(eventually([&] { return fileText("finished.log").contains(rest); }, 90'000))
          << rest.toStdString() << " not in\n" << fileText("finished.log").toStdString() << userLog().toStdString();
    }
  }
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
}

// The numbers (from 1, in guide order) of the examples with a run note. Each
// runs as a test of its own so that ctest spreads them over its jobs.
std::vector<std::size_t> runnableExamples() {
  const std::vector<Example> examples = guideExamples();
  std::vector<std::size_t> numbers;
  for (std::size_t i = 0; i < examples.size(); ++i) {
    if (!examples[i].note.isEmpty()) numbers.push_back(i + 1);
  }
  return numbers;
}

}  // namespace

TEST(UserGuide, EveryExampleLoadsWithoutConfigurationErrors) {
  const std::vector<Example> examples = guideExamples();
  ASSERT_GE(examples.size(), 33u) << "the guide has an example per topic";
  for (std::size_t i = 0; i < examples.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "example " << i + 1 << ":\n" << examples[i].text.toStdString());
    testsupport::ProgramFolder program;
    placeFiles(examples[i].note, program.path());
    EXPECT_EQ(checkErrors(placed(examples[i].text, program.path()), program.path()).join(u'\n').toStdString(), "");
  }
}

TEST(UserGuide, EveryTopicHasAnExampleThatRuns) { EXPECT_GE(runnableExamples().size(), 33u); }

class UserGuideRun : public testing::TestWithParam<std::size_t> {};

TEST_P(UserGuideRun, RunsInTheService) {
  const Example example = guideExamples().at(GetParam() - 1);
  SCOPED_TRACE(testing::Message() << "example " << GetParam() << ":\n" << example.text.toStdString());
  runExample(example.text, example.note);
}

INSTANTIATE_TEST_SUITE_P(Guide, UserGuideRun, testing::ValuesIn(runnableExamples()),
                         [](const testing::TestParamInfo<std::size_t>& example) {
                           return "Example" + std::to_string(example.param);
                         });
