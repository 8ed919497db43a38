// TLS from the first byte (implicit TLS) over a CWSocket. The server's
// certificate and host name are verified unless the options turn that off;
// a CA file may name the trusted certificates of a private server.
//
// Failures of the TLS library are reported by the results (false, or a
// count below 1) and described by getTlsErrors(); failures of the
// connection underneath throw CWSocketException. Writes go in pieces of at
// most 3,200 bytes and stop between pieces once the connected flag is clear;
// while a send runs, the transfer counter shows how much of it went out.
#pragma once

#include "mail/CWSocket.h"

#include <memory>

// The TLS library's client context of one connection, made anew at every connect.
class CTlsContext {
 public:
  // False when the context cannot be made (for instance an unreadable CA file).
  bool reset(const platform::net::TlsOptions& options, QString& errors);
  const platform::net::TlsContext* get() const { return context_.get(); }

 private:
  std::unique_ptr<platform::net::TlsContext> context_;
};

class CTlsSocket {
 public:
  static constexpr std::size_t sendPiece = 3200;

  // Binds to the socket (not yet connected); false without a context.
  bool create(const CTlsContext& context, CWSocket& socket);
  // The TCP connect (throws CWSocketException) and the handshake (false on failure).
  bool connect(const QString& host, quint16 port);
  // The bytes sent (fewer when the connected flag cleared), or -1 on failure.
  qint64 send(QByteArrayView bytes);
  // The bytes read, 0 when the peer ended the stream, -1 on failure.
  qint64 receive(char* buffer, std::size_t capacity);
  bool isReadable(int timeoutMs) const;
  void close();
  // The text of the last TLS failure, emptied by the call.
  QString getTlsErrors();

 private:
  // Runs a TLS call: a TLS failure is recorded and reported as false.
  template <class Call>
  bool tlsCall(Call&& call);

  const CTlsContext* context_ = nullptr;
  CWSocket* socket_ = nullptr;
  QString errors_;
};
