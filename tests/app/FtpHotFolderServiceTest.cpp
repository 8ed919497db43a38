// The real program in service mode with an FTP hot folder on a local FTP
// server: files placed on the server are downloaded, moved to a local
// target byte for byte, and deleted on the server.
#include "app/PasswordCipher.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>


using testsupport::PeerProcess;
using testsupport::VandrelProcess;
using testsupport::eventually;
using testsupport::filesIn;

namespace {

using testsupport::randomBytes;

using testsupport::serviceArguments;

// A program folder whose flow reads "/in" on the FTP server at `port` and
// moves every PDF to the local Out folder.
void writeSettings(const QString& home, int port) {
  const QString settings = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<vandrel type="vandrel_setup" hostname="" defaultfailfolder="%1/Failed/" tempfolder="%1/TEMP/" pollinterval="500" remotepollinterval="500">
<templatelist>
<template name="PDF files" id="1" extension="*.pdf" nopccheck="1" pnall="1"/>
</templatelist>
<folders>
<folder id="1" name="ftp://127.0.0.1/in/" ftpfolder="/in/" ftphostname="127.0.0.1" ftpport="%2" ftpusername="vandrel" ftppasswordc2="%3" passiveftp="1" mirror="0" flowx="48" flowy="80"/>
<folder id="2" name="%1/Out/" flowx="304" flowy="80"/>
</folders>
<groups>
<group id="1" name="FTP flow" active="1"><folders>
<folder orgid="1"><templates>
<template orgid="1" expanded="1" failfolder="%1/Failed/">
<actions>
<action displaynam="Move to Out" type="MoveCopyFolder" priority="1" move="1" destinationfolderid="2" overwrite="1"/>
</actions>
</template>
</templates>
</folder>
<folder orgid="2"><templates>
</templates>
</folder>
</folders></group>
</groups>
</vandrel>
)")
                               .arg(home)
                               .arg(port)
                               .arg(encodePassword(QStringLiteral("secret")));
  testsupport::writeFile(home + QStringLiteral("/Vandrel.XML"), settings.toUtf8());
}

}  // namespace

TEST(FtpHotFolderService, FilesOnTheServerArriveInTheTargetAndLeaveTheServer) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString serverIn = home.filePath(QStringLiteral("server/in"));
  const QString out = home.filePath(QStringLiteral("Out"));
  for (const QString& folder : {serverIn, out, home.filePath(QStringLiteral("Failed"))}) ASSERT_TRUE(QDir().mkpath(folder));

  // Placed before the server starts, so no listing sees a half-written file.
  const QByteArray first = randomBytes(200'000, 1);
  const QByteArray second = randomBytes(3'000, 2);
  testsupport::writeFile(serverIn + QStringLiteral("/first.pdf"), first);
  testsupport::writeFile(serverIn + QStringLiteral("/second.pdf"), second);

  PeerProcess server(QStringLiteral("ftp_peer.py"), {QStringLiteral("--root"), home.filePath(QStringLiteral("server"))});
  writeSettings(home.path(), server.port());

  VandrelProcess vandrel(home.path(), serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CPolling")));
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 2; }))
      << filesIn(out).join(u' ').toStdString() << "\n"
      << testsupport::readFile(home.filePath(QStringLiteral("Vandrel.log"))).toStdString();
  EXPECT_EQ(testsupport::readFile(out + QStringLiteral("/first.pdf")), first);
  EXPECT_EQ(testsupport::readFile(out + QStringLiteral("/second.pdf")), second);
  EXPECT_TRUE(eventually([&] { return filesIn(serverIn).isEmpty(); })) << filesIn(serverIn).join(u' ').toStdString();
  EXPECT_TRUE(filesIn(home.filePath(QStringLiteral("Failed"))).isEmpty());

  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
}
