// The blocking TCP socket of the mail clients, on the platform's socket
// layer (IPv4 and IPv6 by name or address). It sends in pieces of at most
// 2,800 bytes and stops between two pieces once the program's connected flag
// is clear (returning the short count, no error); each receive is one read
// that advances the owner's transfer counter. Every wait is bounded by the
// time-out of the owner and wakes when the owner's cancel token is raised.
// Failures throw CWSocketException with their errno.
//
// One thread uses a socket; the counter slot and the flags belong to its owner.
#pragma once

#include "platform/net/Socket.h"

#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>

using TransferCounter = std::atomic<std::uint64_t>;

class CWSocketException : public std::exception {
 public:
  CWSocketException(int error, QString text);
  int m_nError;  // the errno
  // The system's text for the errno, or the socket layer's when it says more.
  const QString& text() const { return text_; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString text_;
  QByteArray utf8_;
};

// What a mail socket shares with its owner, a protocol connection.
struct MailSocketShared {
  TransferCounter* const* transferCounter;   // the owner's slot: a counter or null
  const std::atomic<bool>* connectedFlag;    // the program's connected flag
  const platform::net::CancelToken* cancel;  // raised by the owner's abort
  const int* timeoutMs;                      // every wait: connect, send, reply
};

class CWSocket {
 public:
  static constexpr std::size_t sendPiece = 2800;

  explicit CWSocket(const MailSocketShared& shared) : shared_(shared) {}

  // Resolves the host (a name or an IPv4/IPv6 address) and connects to the
  // first address that answers within the time-out.
  void connect(const QString& host, quint16 port);
  std::size_t send(QByteArrayView bytes);
  // One read of at most `capacity` bytes; 0 when the peer closed.
  std::size_t receive(char* buffer, std::size_t capacity);
  bool isReadable(int timeoutMs) const;
  void close() { socket_.close(); }

  // For the TLS layer that runs on this connection.
  platform::net::Socket& handle() { return socket_; }
  const MailSocketShared& shared() const { return shared_; }
  bool stillConnected() const { return shared_.connectedFlag->load(); }
  void count(std::size_t bytes) const;

 private:
  MailSocketShared shared_;
  platform::net::Socket socket_;
};

// Runs a platform socket call; its NetError becomes CWSocketException.
template <class Call>
auto socketCall(Call&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const platform::net::NetError& error) {
    const int number = error.errorNumber() != 0 ? error.errorNumber() : EIO;
    throw CWSocketException(number, QString::fromStdString(error.what()));
  }
}
