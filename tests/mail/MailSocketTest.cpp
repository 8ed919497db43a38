/*
 * Exercises a mail socket over a real loopback connection whose other end the test holds. The
 * fixture listens, connects the mail socket and accepts the peer, all on one thread. The mail
 * socket reaches its counter slot, connected flag, cancel token and time-out through pointers into
 * the fixture, so a test changes its behaviour in mid-connection by assigning a member.
 */
#include "mail/CWSocket.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

using platform::net::Socket;

// A mail socket connected to a peer socket of the test.
class MailSocketTest : public testing::Test {
 protected:
  void SetUp() override {
    sockaddr_storage local{};
    auto& address = reinterpret_cast<sockaddr_in&>(local);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listener_ = Socket::listenOn(local);
    // The address left the port at zero, so the system chose a free one, read back here. The
    // connect can finish before accept runs, because the kernel completes the handshake for a
    // listening socket.
    socket_.connect(QStringLiteral("127.0.0.1"), Socket::addressPort(listener_.localAddress()));
    peer_ = listener_.accept(timeoutMs_, cancel_);
  }

  // A stream may deliver the bytes in smaller pieces, hence the loop. A read of zero ends it
  // early, so a result shorter than `size` means the stream ended.
  QByteArray peerRead(std::size_t size) {
    QByteArray bytes;
    char buffer[8192];
    while (static_cast<std::size_t>(bytes.size()) < size) {
      const std::size_t got = peer_.readSome(buffer, std::min<std::size_t>(sizeof buffer, size - static_cast<std::size_t>(bytes.size())), timeoutMs_, cancel_);
      if (got == 0) break;
      bytes.append(buffer, static_cast<qsizetype>(got));
    }
    return bytes;
  }

  TransferCounter counter_{0};
  TransferCounter* counterSlot_ = nullptr;
  std::atomic<bool> connected_{true};
  platform::net::CancelToken cancel_;
  int timeoutMs_ = 5'000;
  // Stays below the four members it points to: they are then built before it and destroyed after
  // it.
  CWSocket socket_{MailSocketShared{&counterSlot_, &connected_, &cancel_, &timeoutMs_}};
  Socket listener_;
  Socket peer_;
};

TEST_F(MailSocketTest, SendsNothingOnceTheConnectedFlagIsClear) {
  connected_ = false;
  EXPECT_EQ(socket_.send("lost"), 0u);
  connected_ = true;
  EXPECT_EQ(socket_.send(""), 0u);
  const QByteArray data = testsupport::randomBytes(7000, 5);  // pieces of 2,800, 2,800 and 1,400
  EXPECT_EQ(socket_.send(data), static_cast<std::size_t>(data.size()));
  // The first bytes the peer sees are those sent while connected.
  EXPECT_EQ(peerRead(static_cast<std::size_t>(data.size())), data);
}

TEST_F(MailSocketTest, ReceivesCountOnlyWhileACounterIsSet) {
  char buffer[16];
  peer_.writeAll("abc", 3, timeoutMs_, cancel_);
  ASSERT_TRUE(socket_.isReadable(timeoutMs_));
  EXPECT_EQ(socket_.receive(buffer, sizeof buffer), 3u);
  EXPECT_EQ(counter_.load(), 0u);
  EXPECT_FALSE(socket_.isReadable(0));  // only polls

  // Counting starts here: the three bytes received earlier are not added later, so the total
  // becomes 2, not 5.
  counterSlot_ = &counter_;
  peer_.writeAll("de", 2, timeoutMs_, cancel_);
  ASSERT_TRUE(socket_.isReadable(timeoutMs_));
  EXPECT_EQ(socket_.receive(buffer, sizeof buffer), 2u);
  EXPECT_EQ(counter_.load(), 2u);

  peer_.close();
  ASSERT_TRUE(socket_.isReadable(timeoutMs_));  // the close is waiting
  EXPECT_EQ(socket_.receive(buffer, sizeof buffer), 0u);
  EXPECT_EQ(counter_.load(), 2u);
}

TEST_F(MailSocketTest, FailuresCarryTheirErrno) {
  socket_.close();
  CWSocket refused(MailSocketShared{&counterSlot_, &connected_, &cancel_, &timeoutMs_});
  // Read while the listener is still open, since closing it gives up the address.
  const quint16 port = Socket::addressPort(listener_.localAddress());
  listener_.close();
  try {
    refused.connect(QStringLiteral("127.0.0.1"), port);
    FAIL() << "connected to a closed port";
  } catch (const CWSocketException& error) {
    EXPECT_EQ(error.m_nError, ECONNREFUSED);
  }
  // Raised last because `refused` shares this token, and its connect has to fail by refusal, not
  // by cancellation.
  cancel_.raise();
  EXPECT_THROW(peer_.waitReadable(timeoutMs_, cancel_), platform::net::NetError);
}

}  // namespace
