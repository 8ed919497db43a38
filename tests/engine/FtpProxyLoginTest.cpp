/*
 * Checks which commands log in to an FTP server through each kind of proxy, and to which host they
 * go. One table of cases drives two tests: the first flattens the planned steps into command lines
 * without a network, the second lets a real client talk to a fake proxy and compares what that
 * recorded. A third test covers a proxy without a user name.
 */
#include "engine/ftp/FtpClient.h"

#include "support/PeerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using ftp::FtpProxyType;

struct ProxyCase {
  FtpProxyType type;
  // False for None and Transparent, where the connection goes to the target's own host and port
  // even though proxy settings are passed in.
  bool connectsToProxy;
  std::vector<const char*> login;  // the commands up to the end of the login
};

// Target vandrel/secret on files.example:2121 through proxy user gate/gatepass.
const std::vector<ProxyCase>& proxyCases() {
  static const std::vector<ProxyCase> cases = {
      {FtpProxyType::None, false, {"USER vandrel", "PASS secret"}},
      {FtpProxyType::UserAtHost, true, {"USER vandrel@files.example:2121", "PASS secret"}},
      {FtpProxyType::HostAfterLogin, true, {"USER gate", "PASS gatepass", "USER vandrel@files.example:2121", "PASS secret"}},
      {FtpProxyType::AtProxyUserAtHost, true, {"USER vandrel@gate@files.example:2121", "PASS secret@gatepass"}},
      {FtpProxyType::HostProxyUser, true, {"USER vandrel@files.example:2121 gate", "PASS secret", "ACCT gatepass"}},
      {FtpProxyType::ProxyUserAtHost, true, {"USER gate@files.example:2121", "PASS gatepass", "USER vandrel", "PASS secret"}},
      {FtpProxyType::Site, true, {"USER gate", "PASS gatepass", "SITE files.example:2121", "USER vandrel", "PASS secret"}},
      {FtpProxyType::Open, true, {"USER gate", "PASS gatepass", "OPEN files.example:2121", "USER vandrel", "PASS secret"}},
      {FtpProxyType::Transparent, false, {"USER gate", "PASS gatepass", "USER vandrel", "PASS secret"}},
  };
  return cases;
}

ftp::FtpProxySettings proxyOf(FtpProxyType type, const QString& host, int port) {
  ftp::FtpProxySettings proxy;
  proxy.type = type;
  proxy.host = host;
  proxy.port = port;
  proxy.user = QStringLiteral("gate");
  proxy.password = QStringLiteral("gatepass");
  return proxy;
}

// Flattens a plan into the lines a server would see if it asked for everything. A User step adds
// its PASS line, and forceAccount adds ACCT after that, so one step can give three lines, as in
// USER, PASS secret, ACCT gatepass for HostProxyUser.
QStringList sentCommands(const ftp::FtpLoginPlan& plan) {
  QStringList lines;
  for (const ftp::FtpLoginStep& step : plan.steps) {
    lines << step.command;
    if (step.kind == ftp::FtpLoginStep::User) lines << QStringLiteral("PASS ") + step.password;
    if (step.forceAccount) lines << QStringLiteral("ACCT ") + step.account;
  }
  return lines;
}

QStringList expected(const ProxyCase& c) {
  QStringList lines;
  for (const char* line : c.login) lines << QString::fromUtf8(line);
  return lines;
}

TEST(FtpProxyLogin, EachTypePlansItsCommandsAndHost) {
  const ftp::FtpLoginTarget target{QStringLiteral("files.example"), QStringLiteral("vandrel"), QStringLiteral("secret"), 2121};
  for (const ProxyCase& c : proxyCases()) {
    // Names the enum value in failures, since all cases run in one loop.
    SCOPED_TRACE(static_cast<int>(c.type));
    const ftp::FtpLoginPlan plan = ftp::planLogin(target, proxyOf(c.type, QStringLiteral("proxy.example"), 8021));
    EXPECT_EQ(plan.connectHost, c.connectsToProxy ? QStringLiteral("proxy.example") : QStringLiteral("files.example"));
    EXPECT_EQ(plan.connectPort, c.connectsToProxy ? 8021 : 2121);
    EXPECT_EQ(sentCommands(plan), expected(c));
  }
}

TEST(FtpProxyLogin, TypesWithoutAuthenticationSkipTheProxyLoginWhenNoUserIsSet) {
  // Port 21 is deliberate: the expected command is "SITE files.example" without a port, while the
  // table's 2121 has to appear as ":2121".
  const ftp::FtpLoginTarget target{QStringLiteral("files.example"), QStringLiteral("vandrel"), QStringLiteral("secret"), 21};
  ftp::FtpProxySettings proxy = proxyOf(FtpProxyType::Site, QStringLiteral("proxy.example"), 21);
  // Only the user is cleared. The password stays set, yet neither USER gate nor PASS gatepass may
  // be planned.
  proxy.user.clear();
  EXPECT_EQ(sentCommands(ftp::planLogin(target, proxy)),
            (QStringList{QStringLiteral("SITE files.example"), QStringLiteral("USER vandrel"), QStringLiteral("PASS secret")}));
}

// The client speaks each sequence on a real connection; the fake proxy records what arrives.
TEST(FtpProxyLogin, ClientSendsEachSequenceToTheProxy) {
  // Declared before the peer, so it is destroyed after it and the folder outlasts the process that
  // records into it.
  testsupport::ProgramFolder folder;
  const QString record = folder.file(QStringLiteral("commands.txt"));
  testsupport::PeerProcess proxy(QStringLiteral("ftp_proxy_fake.py"), {QStringLiteral("--record"), record});
  for (const ProxyCase& c : proxyCases()) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // One peer serves all cases, so the record of the previous round must go before the next login
    // is compared.
    QFile::remove(record);
    QStringList log;  // outlives the client, which logs until it is gone
    ftp::FtpClient client;
    client.setLogCallback([&log](const QString& line) { log << line; });
    // Types that go to the target directly are pointed at the fake as their target.
    client.setHost(c.connectsToProxy ? QStringLiteral("files.example") : QStringLiteral("127.0.0.1"));
    client.setPort(c.connectsToProxy ? 2121 : proxy.port());
    client.setUsername(QStringLiteral("vandrel"));
    client.setPassword(QStringLiteral("secret"));
    client.setProxy(proxyOf(c.type, QStringLiteral("127.0.0.1"), proxy.port()));
    ASSERT_EQ(client.connect(), ftp::FtpResult::Ok) << client.lastError().toStdString();
    // Must come before the record is read, because the expected commands end with QUIT.
    client.disconnect();
    QStringList received = testsupport::readLines(record);
    QStringList login = expected(c);
    if (!c.connectsToProxy) {
      login.replaceInStrings(QStringLiteral("files.example:2121"), QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
    }
    // A short record stops the test here, before the list is split into login and remainder.
    ASSERT_GE(received.size(), login.size());
    EXPECT_EQ(received.mid(0, login.size()), login);
    // The remainder is compared whole, so an extra command fails as well as a missing one. For
    // None, two login lines and these four make six in all.
    EXPECT_EQ(received.mid(login.size()),
              (QStringList{QStringLiteral("SYST"), QStringLiteral("FEAT"), QStringLiteral("TYPE I"), QStringLiteral("QUIT")}));
    // The protocol log never shows a password.
    const QString joined = log.join(QLatin1Char('\n'));
    EXPECT_FALSE(joined.contains(QStringLiteral("secret"))) << joined.toStdString();
    // The proxy password also travels in "ACCT gatepass" and "PASS secret@gatepass", so masking
    // has to cover more than a plain PASS line.
    EXPECT_FALSE(joined.contains(QStringLiteral("gatepass"))) << joined.toStdString();
    // Shows that the login really was logged; with an empty log the two checks above would pass
    // without proving anything.
    EXPECT_TRUE(joined.contains(QStringLiteral("> PASS ****")));
  }
}

}  // namespace
