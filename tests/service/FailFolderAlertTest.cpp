// "Mail me when a file fails" in the real program in service mode: the
// template's fail folder is a hot folder of the flow, monitored, with an
// e-mail alert. A file that fails lands there, the monitor finds it there
// longer than the folder's monitor time and the
// alert mail reaches aiosmtpd on 127.0.0.1; the folder, used only as a fail
// folder, is still in Vandrel.XML after the service's save.
#include "actions/ServiceHome.h"
#include "support/PeerProcess.h"
#include "support/ReceivedMail.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;

// The item code stands between "_" and the extension; a file that is no PDF
// fails the split at once.
const CheckCase splitFlow{"Split", "extension=\"*.PDF\" nopccheck=\"1\" pnall=\"0\" pnfrom=\"_\" pnto=\".\"", "",
                          "<action type=\"SplitFile\" destinationfolderid=\"1\" pageseparator=\"-\" "
                          "replacepagenumber=\"1\" splitter=\"0\"/>",
                          {}};

using testsupport::mailsIn;

TEST(FailFolderAlert, AFailedFileInAMonitoredFailFolderSendsTheAlertMail) {
  ServiceHome home;
  const QString received = home.path(QStringLiteral("smtp"));
  QDir().mkpath(received);
  testsupport::PeerProcess smtp(QStringLiteral("smtp_peer.py"),
                                {QStringLiteral("--out"), received, QStringLiteral("--mechanisms"), {}});
  const QString fail = home.path(QStringLiteral("fail/"));
  // Folder 5, the fail folder, shown in the flow without templates or actions of its own.
  home.writeSettings({&splitFlow},
                     "enableemail=\"1\" emailserver=\"127.0.0.1\" emailport=\"" + QByteArray::number(smtp.port()) +
                         "\" emailfrom=\"vandrel@example.com\" emailsubject=\"A file failed\" "
                         "emailtext=\"Look into $path\"",
                     "<folder id=\"5\" name=\"" + fail.toUtf8() +
                         "\" monitor=\"1\" monitortime=\"1\" emailalertoptions=\"13\" "
                         "emailalertto=\"ops@example.com\" emailalertdelay=\"0\"/>\n");
  const QString settings = home.path(QStringLiteral("Vandrel.XML"));
  testsupport::writeFile(settings,
                         testsupport::readFile(settings).replace("</folders></group>", "<folder orgid=\"5\"/>\n</folders></group>"));
  testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
  home.drop(QStringLiteral("broken_1-2.pdf"), "not a PDF at all\n", "Split");
  ASSERT_TRUE(eventually([&] { return QFile::exists(fail + QStringLiteral("broken_1-2.pdf")); }, 60'000))
      << home.userLog().toStdString();
  // The folder's monitor time (a minute) has passed for it.
  QFile failed(fail + QStringLiteral("broken_1-2.pdf"));
  ASSERT_TRUE(failed.open(QIODevice::ReadWrite));
  ASSERT_TRUE(failed.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
  failed.close();
  ASSERT_TRUE(eventually([&] { return !mailsIn(received).isEmpty(); }, 60'000))
      << home.userLog().toStdString();
  const QString mail = testsupport::readableMailText(received + u'/' + mailsIn(received).first());
  EXPECT_TRUE(mail.contains(QStringLiteral("Look into ") + fail)) << mail.toStdString();
  EXPECT_TRUE(testsupport::readFile(received + QStringLiteral("/1.json")).contains("ops@example.com"));
  EXPECT_TRUE(home.userLog().contains(QStringLiteral("Folder alert email raised for ") + fail))
      << home.userLog().toStdString();
  ServiceHome::stop(vandrel);
  const QByteArray saved = testsupport::readFile(settings);
  const qsizetype at = saved.indexOf("name=\"" + fail.toUtf8() + '"');
  ASSERT_GE(at, 0) << saved.toStdString();
  const QByteArray element = saved.mid(at, saved.indexOf("/>", at) - at);
  EXPECT_TRUE(element.contains("monitor=\"1\" monitortime=\"1\"")) << element.toStdString();
  EXPECT_TRUE(element.contains("emailalertoptions=\"13\"  emailalertto=\"ops@example.com\"")) << element.toStdString();
}

}  // namespace
