/*
 * Runs the blocking platform calls of a mail socket inside socketCall, so that a NetError leaves
 * as CWSocketException. Time-out, cancel token and counter are read through the owner's pointers
 * at each use, so a change by the owner holds from the next call.
 */
#include "mail/CWSocket.h"

#include "app/Logs.h"

#include <algorithm>

CWSocketException::CWSocketException(int error, QString text)
    : m_nError(error), text_(std::move(text)), utf8_(text_.toUtf8()) {
  debugLog("Warning: throwing CWSocketException for error %d", m_nError);
}

void CWSocket::connect(const QString& host, quint16 port) {
  socketCall([&] { socket_ = platform::net::Socket::connect(host, port, *shared_.timeoutMs, *shared_.cancel); });
}

std::size_t CWSocket::send(QByteArrayView bytes) {
  std::size_t total = 0;
  const auto length = static_cast<std::size_t>(bytes.size());
  // 6,000 bytes go out as 2,800, 2,800 and 400. The flag is asked before each piece, so a piece
  // already begun is not cut short by it.
  while (stillConnected() && total < length) {
    const std::size_t piece = std::min(sendPiece, length - total);
    socketCall([&] { socket_.writeAll(bytes.data() + total, piece, *shared_.timeoutMs, *shared_.cancel); });
    total += piece;
  }
  return total;
}

std::size_t CWSocket::receive(char* buffer, std::size_t capacity) {
  const std::size_t received = socketCall([&] { return socket_.readSome(buffer, capacity, *shared_.timeoutMs, *shared_.cancel); });
  count(received);
  return received;
}

bool CWSocket::isReadable(int timeoutMs) const {
  return socketCall([&] { return socket_.waitReadable(timeoutMs, *shared_.cancel); });
}

void CWSocket::count(std::size_t bytes) const {
  if (TransferCounter* counter = *shared_.transferCounter) counter->fetch_add(bytes);
}
