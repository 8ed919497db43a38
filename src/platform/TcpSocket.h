// A TCP client socket with time-outs on every wait. One thread may read or
// write while another calls shutdown(): the waiting call then ends with
// `closed`. The descriptor itself is released only by close() or the
// destructor, after the users of the socket have finished, so it can never be
// reused under a thread that still waits on it.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>

namespace platform {

class TcpSocket {
 public:
  static constexpr std::uint32_t noTimeLimit = 0xFFFFFFFFu;
  // Results of readSome and writeSome besides a byte count.
  static constexpr int timedOut = 0;
  static constexpr int closed = -1;

  TcpSocket() = default;
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Connects to host:port over IPv4. The port is decimal or a service name.
  // False (with errorNumber() set) when the name does not resolve, the
  // connection is refused or it takes longer than connectTimeoutMs.
  bool connectTo(const QString& host, const QString& port, std::uint32_t connectTimeoutMs);
  bool isOpen() const { return fd_.load() >= 0 && !shutDown_.load(); }

  // Up to `size` bytes: the count, timedOut when nothing arrived in time,
  // closed when the peer ended the connection or it failed.
  int readSome(char* buffer, int size, std::uint32_t timeoutMs);
  // Fills `buffer` whole; false when the connection ends or `timeoutMs`
  // passes between two pieces.
  bool readExactly(char* buffer, int size, std::uint32_t timeoutMs);
  // One send of as much as the socket takes: the count, timedOut, or closed.
  int writeSome(const char* bytes, qsizetype length, std::uint32_t timeoutMs);
  // Writes everything; false on failure, shutdown or a stalled peer.
  bool writeAll(const char* bytes, qsizetype length, std::uint32_t timeoutMs);
  bool writeAll(const QByteArray& bytes, std::uint32_t timeoutMs) {
    return writeAll(bytes.constData(), bytes.size(), timeoutMs);
  }

  // True while the connection is open, has no pending error and takes data
  // within timeoutMs. Sends nothing.
  bool isWritable(std::uint32_t timeoutMs) const;

  // Ends both directions; safe from any thread. Waiting calls return closed.
  void shutdown();
  // Releases the descriptor. Only when no other thread uses the socket.
  void close();

  // The IPv4 address of the peer as dotted text; empty when not connected.
  QString peerAddress() const;
  int errorNumber() const { return errorNumber_; }

 private:
  // poll() for `events`; 1 ready, 0 time-out, -1 failure or shut down.
  int waitFor(short events, std::uint32_t timeoutMs) const;

  std::atomic<int> fd_{-1};
  std::atomic<bool> shutDown_{false};
  int errorNumber_ = 0;
};

}  // namespace platform
