/*
 * Exercises name look-ups and the connects built on them: cancel, time-out, answers, and the bound
 * on look-ups left behind. The tests that need a name server run in a sandboxed child with a fake
 * one, which leaves queries unanswered until a test sets a mode. Each child body returns an empty
 * string for success or a sentence saying what went wrong. Callers may leave before a look-up
 * ends, so several tests wait for the count of running look-ups to reach zero before they go on.
 */
#include "platform/net/HostLookup.h"
#include "support/NameServerSandbox.h"
#include "platform/net/Socket.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace {

using platform::net::CancelToken;
using platform::net::NetError;
using platform::net::Socket;
using testsupport::FakeNameServer;

// The expected error messages below spell this name out, so both have to change together.
const QString nameOnServer = QStringLiteral("lookup.vandrel.test");

// The port stays 0 from the value initialisation, which lets the system pick a free one when the
// listener binds. The tests read the real port back from the listener's local address.
sockaddr_storage loopbackAddress() {
  sockaddr_storage address{};
  auto& ipv4 = reinterpret_cast<sockaddr_in&>(address);
  ipv4.sin_family = AF_INET;
  ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// "" when `error` is what was expected, otherwise what it was.
std::string mismatch(NetError::Kind kind, const std::string& text, int errorNumber, NetError::Kind expectedKind,
                     const std::string& expectedText, int expectedErrorNumber) {
  // Kind, text and errno must all agree; one difference is enough to report all three.
  if (kind == expectedKind && text == expectedText && errorNumber == expectedErrorNumber) return {};
  return "got \"" + text + "\" kind " + std::to_string(static_cast<int>(kind)) + " errno " + std::to_string(errorNumber) +
         ", expected \"" + expectedText + "\" kind " + std::to_string(static_cast<int>(expectedKind)) + " errno " +
         std::to_string(expectedErrorNumber);
}

// A connect on a thread of its own, so that the test waits for its end with a
// deadline. One that never ends is left to the sandboxed child's exit.
class BackgroundConnect {
 public:
  // The host and the time-out are copied into the thread, but the token is held by reference and
  // must outlive it. The tests therefore declare the token before the connect.
  BackgroundConnect(const QString& host, int timeoutMs, const CancelToken& cancel)
      : thread_([this, host, timeoutMs, &cancel] {
          try {
            Socket::connect(host, 9, timeoutMs, cancel);
            // A connect that succeeds leaves this text, so failedAs() then reports a mismatch
            // instead of passing on default values.
            text_ = "connected";
          } catch (const NetError& error) {
            kind_ = error.kind();
            text_ = error.what();
            errorNumber_ = error.errorNumber();
          }
          // Stored last: the plain fields above are written before it, so whoever has seen ended()
          // return true may read them without a lock. failedAs() must not be called earlier.
          ended_.store(true);
        }) {}
  // Once the flag is set the thread has no work left and the join returns at once. Joining a
  // connect that hangs would hang the test with it.
  ~BackgroundConnect() {
    if (ended_.load()) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }
  bool ended() const { return ended_.load(); }
  std::string failedAs(NetError::Kind kind, const std::string& text, int errorNumber) const {
    return mismatch(kind_, text_, errorNumber_, kind, text, errorNumber);
  }

 private:
  NetError::Kind kind_ = NetError::Kind::Io;
  std::string text_;
  int errorNumber_ = 0;
  std::atomic<bool> ended_{false};
  // Declared last because members are initialised in this order: the thread writes to the fields
  // above as soon as it starts, so they must exist by then.
  std::thread thread_;
};

class LocalHostTest : public testing::TestWithParam<QString> {};

TEST_P(LocalHostTest, ConnectsToAListenerOnTheLoopback) {
  CancelToken cancel;
  const Socket listener = Socket::listenOn(loopbackAddress());
  const quint16 port = Socket::addressPort(listener.localAddress());
  const Socket client = Socket::connect(GetParam(), port, 5'000, cancel);
  const Socket accepted = listener.accept(5'000, cancel);
  // The peer's port equals the client's own port only if the accepted connection is the one made
  // here.
  EXPECT_EQ(Socket::addressPort(accepted.peerAddress()), Socket::addressPort(client.localAddress()));
}

INSTANTIATE_TEST_SUITE_P(NumericAndLocalHost, LocalHostTest,
                         testing::Values(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")),
                         [](const auto& testInfo) { return testsupport::caseName(testInfo.index, testInfo.param); });

TEST(HostLookupTest, SilentNameServerLookupEndsAtTheCancel) {
  testsupport::expectSandboxPassed(testsupport::runWithNameServer([](FakeNameServer& server) -> std::string {
    CancelToken cancel;
    // Without a time limit, only the cancel can end this look-up.
    BackgroundConnect connect(nameOnServer, Socket::noTimeLimit, cancel);
    // Waiting for a query makes sure the look-up is under way. A cancel raised earlier could end
    // the connect before it had asked anything.
    if (!testsupport::eventually([&] { return server.queriesReceived() > 0; })) return "no query reached the name server";
    if (connect.ended()) return "the look-up ended before the cancel";
    cancel.raise();
    if (!testsupport::eventually([&] { return connect.ended(); }, 2'000)) return "the look-up went on past the cancel";
    return connect.failedAs(NetError::Kind::Cancelled, "aborted", ECANCELED);
  }));
}

TEST(HostLookupTest, SilentNameServerLookupEndsAtTheTimeOut) {
  testsupport::expectSandboxPassed(testsupport::runWithNameServer([](FakeNameServer& server) -> std::string {
    CancelToken cancel;
    BackgroundConnect connect(nameOnServer, 300, cancel);
    // The limit is 300 ms; the wait of 3 seconds leaves room for a slow machine and still catches
    // a look-up that ignores its limit.
    if (!testsupport::eventually([&] { return connect.ended(); }, 3'000)) return "the look-up went on past its time-out";
    // The abandoned look-up still asks: proof that the wait was on the name server.
    if (!testsupport::eventually([&] { return server.queriesReceived() > 0; })) return "no query reached the name server";
    return connect.failedAs(NetError::Kind::Timeout, "cannot resolve lookup.vandrel.test: timed out", ETIMEDOUT);
  }));
}

TEST(HostLookupTest, AnsweredNameConnectsAndUnknownNameFails) {
  testsupport::expectSandboxPassed(testsupport::runWithNameServer([](FakeNameServer& server) -> std::string {
    CancelToken cancel;
    server.setMode(FakeNameServer::Mode::Loopback);
    const Socket listener = Socket::listenOn(loopbackAddress());
    // The listener's queue completes the connection, so connecting first and accepting afterwards
    // works on one thread.
    const Socket client = Socket::connect(nameOnServer, Socket::addressPort(listener.localAddress()), 10'000, cancel);
    const Socket accepted = listener.accept(10'000, cancel);
    if (Socket::addressPort(accepted.peerAddress()) != Socket::addressPort(client.localAddress())) return "wrong peer";

    server.setMode(FakeNameServer::Mode::NoSuchName);
    BackgroundConnect unknown(QStringLiteral("unknown.vandrel.test"), 10'000, cancel);
    if (!testsupport::eventually([&] { return unknown.ended(); }, 10'000)) return "the unknown name hung";
    // An answer that denies the name is a Resolve error, distinct from the Timeout of a server
    // that stays silent.
    return unknown.failedAs(NetError::Kind::Resolve, "cannot resolve unknown.vandrel.test: Name or service not known",
                            EHOSTUNREACH);
  }));
}

// Abandoned look-ups are bounded, and each frees itself once its answer comes.
TEST(HostLookupTest, AbandonedLookupsAreBoundedAndEndOnceAnswered) {
  testsupport::expectSandboxPassed(testsupport::runWithNameServer([](FakeNameServer& server) -> std::string {
    CancelToken cancel;
    for (int i = 0; i < platform::net::maxLookupsRunning; ++i) {
      try {
        // Each name is different because look-ups of one name share a thread and would never fill
        // the bound. The 1 ms limit makes the caller give up while its look-up goes on running.
        platform::net::resolveHost(QStringLiteral("n%1.vandrel.test").arg(i), QStringLiteral("80"), AF_UNSPEC, 1, cancel);
        return "a held look-up was answered";
      } catch (const NetError& error) {
        if (error.kind() != NetError::Kind::Timeout) return std::string("not a time-out: ") + error.what();
      }
    }
    try {
      platform::net::resolveHost(nameOnServer, QStringLiteral("80"), AF_UNSPEC, 10'000, cancel);
      return "a look-up beyond the bound was started";
    } catch (const NetError& error) {
      // The refusal has its own errno: EAGAIN says the bound was reached, where a look-up that had
      // started and waited in vain would give ETIMEDOUT.
      const std::string wrong = mismatch(error.kind(), error.what(), error.errorNumber(), NetError::Kind::Resolve,
                                         "cannot resolve lookup.vandrel.test: too many look-ups still running", EAGAIN);
      if (!wrong.empty()) return wrong;
    }
    // A negative answer is an answer too, and is enough to end the look-ups left behind.
    server.setMode(FakeNameServer::Mode::NoSuchName);
    if (!testsupport::eventually([] { return platform::net::lookupsRunning() == 0; })) {
      return "look-ups still running: " + std::to_string(platform::net::lookupsRunning());
    }
    server.setMode(FakeNameServer::Mode::Loopback);
    // Shows that the ended look-ups gave their places back: with the bound still used up, this
    // call would be refused.
    const auto found = platform::net::resolveHost(nameOnServer, QStringLiteral("80"), AF_INET, 10'000, cancel);
    return found != nullptr ? "" : "no address after the abandoned look-ups ended";
  }));
}

// A name whose name server hangs holds one look-up thread however often it
// is asked: each later look-up waits for the one still running within its
// own time-out; once that one has ended, the name is looked up again.
TEST(HostLookupTest, LookupsOfAHungNameShareOneThreadUntilItEnds) {
  testsupport::expectSandboxPassed(testsupport::runWithNameServer([](FakeNameServer& server) -> std::string {
    CancelToken cancel;
    for (int asked = 0; asked < 10; ++asked) {
      try {
        platform::net::resolveHost(nameOnServer, QStringLiteral("80"), AF_UNSPEC, 1, cancel);
        return "a held look-up was answered";
      } catch (const NetError& error) {
        const std::string wrong = mismatch(error.kind(), error.what(), error.errorNumber(), NetError::Kind::Timeout,
                                           "cannot resolve lookup.vandrel.test: timed out", ETIMEDOUT);
        if (!wrong.empty()) return wrong;
      }
      // The first call starts the look-up and the nine after it join it, so the count stays at 1
      // after every round. A count that grew with the rounds would mean a thread for each call.
      if (platform::net::lookupsRunning() != 1) {
        return "look-ups running after " + std::to_string(asked + 1) + " asked: " +
               std::to_string(platform::net::lookupsRunning());
      }
    }
    server.setMode(FakeNameServer::Mode::Loopback);
    // The old look-up has to be gone first, or the next call would wait for that one instead of
    // asking anew.
    if (!testsupport::eventually([] { return platform::net::lookupsRunning() == 0; })) {
      return "the held look-up did not end once answered";
    }
    const auto found = platform::net::resolveHost(nameOnServer, QStringLiteral("80"), AF_INET, 10'000, cancel);
    return found != nullptr ? "" : "no address once the name server answers";
  }));
}

// The caller leaves just as the answer comes: whichever side lets go last frees.
TEST(HostLookupTest, LookupsLeftAsTheyFinishEndCleanly) {
  testsupport::expectSandboxPassed(testsupport::runWithNameServer([](FakeNameServer& server) -> std::string {
    server.setMode(FakeNameServer::Mode::Loopback);
    CancelToken cancel;
    for (int i = 0; i < 200; ++i) {
      try {
        // The limits run through 0, 1 and 2 ms, so that over 200 rounds the caller's leaving falls
        // before, at and after the answer. The address itself does not matter here, only that both
        // sides let go properly.
        platform::net::resolveHost(nameOnServer, QStringLiteral("80"), AF_INET, i % 3, cancel);
      } catch (const NetError& error) {
        // A time-out, or the bound while earlier ones still finish.
        if (error.kind() != NetError::Kind::Timeout && error.errorNumber() != EAGAIN) return error.what();
      }
    }
    // A look-up that neither side released would keep the count above zero.
    if (!testsupport::eventually([] { return platform::net::lookupsRunning() == 0; })) {
      return "look-ups still running: " + std::to_string(platform::net::lookupsRunning());
    }
    return platform::net::resolveHost(nameOnServer, QStringLiteral("80"), AF_INET, 10'000, cancel) != nullptr
               ? ""
               : "no address after the race";
  }));
}

}  // namespace
