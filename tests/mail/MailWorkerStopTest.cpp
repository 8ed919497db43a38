// Stops of the mail workers while a server accepts and never answers (or its
// name never resolves): the stop ends the wait under way within the stop's
// time-out, and an abort is never lost to a connect that follows it (the
// worker's next step, or the next alert mail). The server is
// mail_fault_peer.py with its "silent" fault.
#include "MailPeers.h"

#include "app/Logs.h"
#include "app/cipher/PasswordCipher.h"
#include "engine/EngineServices.h"
#include "mail/CFetchEmail.h"
#include "mail/CSendEmail.h"
#include "mail/MailException.h"
#include "mail/Pop3Connection.h"
#include "mail/SmtpConnection.h"
#include "model/flow/FolderNode.h"
#include "model/settings/MailSettings.h"
#include "support/NameServerSandbox.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>
#include <thread>

namespace {

using testsupport::eventually;
using testsupport::PeerProcess;

// Far beyond the workers' stop time-out: only an abort ends such a wait in time.
constexpr int neverAnsweredMs = 60'000;
static_assert(neverAnsweredMs > int(CVandrelThread::shortStopTimeout));

std::unique_ptr<PeerProcess> startFaultPeer(const char* protocol, const char* fault) {
  return std::make_unique<PeerProcess>(QStringLiteral("mail_fault_peer.py"),
                                       QStringList{QStringLiteral("--protocol"), QLatin1String(protocol),
                                                   QStringLiteral("--fault"), QLatin1String(fault)});
}

bool accepted(PeerProcess& peer, int connections) {
  return eventually([&] { return peer.output().count(QStringLiteral("ACCEPTED")) >= connections; }, 10'000);
}

// The code of the MailException `call` raises; 0 when it raises none.
int failureCode(const std::function<void()>& call) {
  try {
    call();
  } catch (const MailException& error) {
    return error.code();
  }
  return 0;
}

// One protocol client: its connect to the peer and the code of a missing greeting.
struct ClientCase {
  const char* protocol;
  int noGreetingCode;
  // Aborts, connects, takes the abort back and connects again: the two failure codes.
  std::function<std::pair<int, int>(int port)> abortThenClear;
};

void PrintTo(const ClientCase& param, std::ostream* out) { *out << param.protocol; }

template <class Connection, class Connect>
std::pair<int, int> abortConnectClearConnect(Connection& connection, Connect connect) {
  connection.abort();
  const int aborted = failureCode(connect);
  connection.clearAbort();
  return {aborted, failureCode(connect)};
}

const std::atomic<bool> connectedFlag{true};

MailSecurity cleartext() {
  MailSecurity security;
  security.allowCleartextPasswords = true;
  return security;
}

const ClientCase clientCases[] = {
    {"pop3", ETIMEDOUT,
     [](int port) {
       CKWDPOP3Connection connection(connectedFlag);
       connection.setSecurity(cleartext());
       connection.setReplyTimeout(1'000);
       return abortConnectClearConnect(connection, [&] {
         connection.connect(QStringLiteral("127.0.0.1"), mailtest::user, mailtest::password, port,
                            CKWDPOP3Connection::loginUserPass, false);
       });
     }},
    {"smtp", ETIMEDOUT,
     [](int port) {
       CKWDSMTPConnection connection(connectedFlag);
       connection.setReplyTimeout(1'000);
       return abortConnectClearConnect(connection, [&] {
         connection.connect(QStringLiteral("127.0.0.1"), smtp::AuthNone, {}, {}, port, false);
       });
     }},
};

class MailAbortTest : public testing::TestWithParam<ClientCase> {};

// A stop may come just before the worker connects: the connect must not
// take the abort back, or the worker would wait for the server's answer.
TEST_P(MailAbortTest, AnAbortHoldsForTheNextConnectUntilTakenBack) {
  const ClientCase& param = GetParam();
  const auto silent = startFaultPeer(param.protocol, "silent");
  const auto [aborted, cleared] = param.abortThenClear(silent->port());
  EXPECT_EQ(aborted, ECANCELED);
  EXPECT_EQ(cleared, param.noGreetingCode);  // the greeting's wait ran to its time-out
}

INSTANTIATE_TEST_SUITE_P(Clients, MailAbortTest, testing::ValuesIn(clientCases),
                         [](const testing::TestParamInfo<ClientCase>& caseInfo) {
                           return std::string(caseInfo.param.protocol);
                         });

// The mail workers' environment on `services`, processing on, with waits
// that only a stop ends in time.
MailEnvironment stoppableEnvironment(const std::shared_ptr<EngineServices>& services) {
  MailEnvironment environment;
  environment.services = services;
  environment.model = &services->flowModel;
  environment.runState->processingRunning = true;
  environment.security = cleartext();
  environment.replyTimeoutMs = neverAnsweredMs;
  environment.pollInterval = [] { return neverAnsweredMs; };
  return environment;
}

// Makes `folder` (at `path`) fetch from `server`:`port`.
void fetchFrom(FolderNode& folder, const QString& path, const QString& server, int port) {
  folder.name = path;
  folder.keptAttributes = {{QStringLiteral("emailget"), QStringLiteral("1")},
                           {QStringLiteral("emailserver"), server},
                           {QStringLiteral("emailport"), QString::number(port)},
                           {QStringLiteral("emailusername"), mailtest::user},
                           {QStringLiteral("emailpasswordc2"), encodePassword(mailtest::password)}};
}

// The mail workers' environment on services of the test's own.
class MailWorkerStopTest : public testing::Test {
 protected:
  MailWorkerStopTest() : environment_(stoppableEnvironment(services_)) {
    environment_.alertSettings = [this] {
      emailSendStruct record;
      record.server = QStringLiteral("127.0.0.1");
      record.port = static_cast<std::uint16_t>(smtpPort_.load());
      record.from = QStringLiteral("vandrel@example.com");
      record.subject = QStringLiteral("alert");
      return record;
    };
  }

  // As the engine stops: processing first, then the worker, which must end in time.
  void expectStopInTime(CVandrelThread& worker) {
    environment_.runState->processingRunning = false;
    EXPECT_TRUE(worker.stop(true));
    EXPECT_FALSE(worker.isAbandoned());
  }

  std::shared_ptr<EngineServices> services_ = std::make_shared<EngineServices>();
  MailEnvironment environment_;
  std::atomic<int> smtpPort_{0};
};

TEST_F(MailWorkerStopTest, AFetchWaitingForItsServerStopsInTime) {
  const auto silent = startFaultPeer("pop3", "silent");
  testsupport::ProgramFolder home;
  FolderNode folder;
  fetchFrom(folder, home.path(), QStringLiteral("127.0.0.1"), silent->port());
  const auto worker = makeFetchWorker(folder, environment_);
  const auto failuresLogged = [] {
    return QString::fromUtf8(testsupport::readFile(Logs::instance().userLogPath())).count(QStringLiteral("Could not fetch mail"));
  };
  const qsizetype before = failuresLogged();
  worker->start();
  ASSERT_TRUE(accepted(*silent, 1));
  expectStopInTime(*worker);
  // The stop's cancel is no failure of the mailbox: nothing in the user log.
  EXPECT_EQ(failuresLogged(), before);
}

// The engine clears the connected flag before it stops the workers. A
// QUIT's reply that arrives after that ends the check like any stop: it
// must not leave the worker as an exception, which is handled as a crash
// and restarts the program.
TEST_F(MailWorkerStopTest, AStopWhileQuittingEndsTheCheckWithoutAFailure) {
  const auto slowQuit = startFaultPeer("pop3", "slow-quit");
  testsupport::ProgramFolder home;
  FolderNode folder;
  fetchFrom(folder, home.path(), QStringLiteral("127.0.0.1"), slowQuit->port());
  const auto worker = makeFetchWorker(folder, environment_);
  std::thread stopper([&] {
    if (eventually([&] { return slowQuit->output().contains(QStringLiteral("CMD QUIT")); }, 10'000)) {
      environment_.runState->processingRunning = false;
    }
  });
  EXPECT_NO_THROW(worker->check());
  stopper.join();
  EXPECT_FALSE(environment_.runState->processingRunning.load()) << "the check never sent QUIT";
}

// The server's name never resolves, its name server holding the query: the
// stop still ends the fetch in time.
TEST(MailWorkerNameStopTest, AFetchWaitingForItsNameServerStopsInTime) {
  testsupport::expectSandboxPassed(testsupport::runWithNameServer([](testsupport::FakeNameServer& server) -> std::string {
    const auto services = std::make_shared<EngineServices>();
    MailEnvironment environment = stoppableEnvironment(services);
    testsupport::ProgramFolder home;
    FolderNode folder;
    fetchFrom(folder, home.path(), QStringLiteral("pop3.vandrel.test"), 110);
    const auto worker = makeFetchWorker(folder, environment);
    worker->start();
    if (!eventually([&] { return server.queriesReceived() > 0; })) return "no query reached the name server";
    environment.runState->processingRunning = false;
    if (!worker->stop(true) || worker->isAbandoned()) return "the fetch did not stop in time";
    return "";
  }));
}

// Of two alert mails the stop comes during the first: neither connects
// after the stop, and both go out in the next run.
TEST_F(MailWorkerStopTest, AStopDuringAlertMailsKeepsThemForTheNextRun) {
  const auto silent = startFaultPeer("smtp", "silent");
  smtpPort_ = silent->port();
  auto alerts = std::make_shared<QueuedAlertMails>();
  alerts->queueAlertMail({{QStringLiteral("ops@example.com")}, QStringLiteral("first")});
  alerts->queueAlertMail({{QStringLiteral("ops@example.com")}, QStringLiteral("second")});
  const auto worker = std::make_shared<CSendEmail>(environment_, alerts);
  worker->start();
  ASSERT_TRUE(accepted(*silent, 1));
  expectStopInTime(*worker);
  EXPECT_EQ(silent->output().count(QStringLiteral("ACCEPTED")), 1);

  const auto answering = startFaultPeer("smtp", "");
  smtpPort_ = answering->port();
  environment_.runState->processingRunning = true;
  worker->start();
  EXPECT_TRUE(eventually([&] { return answering->output().count(QStringLiteral("CMD QUIT")) == 2; }, 10'000))
      << answering->output().toStdString();
  EXPECT_EQ(answering->output().count(QStringLiteral("CMD DATA")), 2);
  expectStopInTime(*worker);
}

}  // namespace
