// A folder that fetches mail tells in its tooltip, while processing runs,
// how long its mail fetch worker still waits before the next check.
#include "GuiDriver.h"

#include "app/CommandLine.h"
#include "app/cipher/PasswordCipher.h"
#include "engine/CPolling.h"
#include "engine/EngineServices.h"
#include "engine/startup/VandrelEngine.h"
#include "mail/MailEnvironment.h"
#include "mail/MailWorkers.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(MailCheckTooltip, AMailFolderCountsDownToItsNextCheck) {
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  const QString settings = home + QStringLiteral("/Vandrel.XML");
  QByteArray xml = testsupport::readFile(settings);
  // The In folder fetches mail from a port nothing listens on, every five minutes.
  const QByteArray in = "name=\"" + home.toUtf8() + "/demo/In/\"";
  ASSERT_TRUE(xml.contains(in));
  xml.replace(in, in + " emailget=\"1\" emailserver=\"127.0.0.1\" emailport=\"1\" emailusername=\"u\" emailpasswordc2=\"" +
                      encodePassword(QStringLiteral("p")).toLatin1() + "\"");
  xml.replace("failtime=\"1440\"", "failtime=\"1440\" mailpollinterval=\"300000\"");
  testsupport::writeFile(settings, xml);

  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // The mail workers as the program registers them (ProgramEngine).
  VandrelEngine& engine = *driver.engine();
  const MailEnvironment mail = mailEnvironmentFor(driver.profile(), CommandLineSwitches{}, engine.sharedServices());
  const auto sender = registerMailWorkers(engine.scheduler()->workers(), mail, engine.alertMails());
  FolderNode* mailFolder = nullptr;
  for (const auto& node : engine.services().flowModel.folders()) {
    if (node->name.endsWith(QStringLiteral("/demo/In/"))) mailFolder = node.get();
  }
  ASSERT_NE(mailFolder, nullptr);
  EXPECT_FALSE(mailFolder->getInfoText().contains(QStringLiteral("Mail check in:"))) << "not while stopped";
  driver.play(QStringLiteral("start\n"));
  const QRegularExpression countdown(QStringLiteral("\nMail check in: [0-4]:[0-5]?[0-9]\n"));
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return countdown.match(mailFolder->getInfoText()).hasMatch(); }))
      << mailFolder->getInfoText().toStdString();
  driver.play(QStringLiteral("stop\nwaitstopped\n"));
  unregisterMailWorkers(engine.scheduler()->workers(), mail, *engine.alertMails(), *sender);
}

}  // namespace
