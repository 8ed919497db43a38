// The connection of one mail protocol client: a CWSocket, and with TLS a
// CTlsContext and a CTlsSocket over it. It turns every failure into the
// client's own exception: socket errors into facility 7 with their errno,
// TLS failures into the client's codes with the TLS error text as details.
//
// The client owns the transport and uses it from one thread; abort() (on
// the client) raises the cancel token from any thread.
#pragma once

#include "mail/CTlsSocket.h"
#include "mail/CWSocket.h"
#include "mail/MailException.h"

#include <functional>

// The codes and the exception kind of one protocol client.
struct MailTransportCodes {
  int createTls;   // the TLS context or socket cannot be made
  int connectTls;  // the handshake failed (certificate refused, ...)
  int sendTls;
  int receiveTls;
  MailProtocol protocol;
};

class MailTransport {
 public:
  MailTransport(const MailTransportCodes& codes, const MailSocketShared& shared)
      : codes_(codes), plain_(shared) {}

  // Connects (and with TLS shakes hands); raises on failure, leaving the transport closed.
  void open(const QString& host, quint16 port, bool useTls, const platform::net::TlsOptions& tlsOptions);
  void send(QByteArrayView bytes);
  // One read; 0 when the peer ended the stream.
  std::size_t receive(char* buffer, std::size_t capacity);
  bool isReadable(int timeoutMs) const;
  void close();
  bool usesTls() const { return tls_; }

 private:
  // Runs a socket call; CWSocketException becomes the client's facility-7 error.
  template <class Call>
  auto guarded(Call&& call) -> decltype(call());

  MailTransportCodes codes_;
  CWSocket plain_;
  CTlsContext tlsContext_;
  CTlsSocket tlsSocket_;
  bool tls_ = false;
};

// What the mail settings decide about security.
struct MailSecurity {
  // TLS checks the server's certificate and host name unless turned off;
  // `caFile` names the trusted certificates of a private server.
  platform::net::TlsOptions tls;
  // Passwords in clear text (AUTH LOGIN and PLAIN, POP3 USER/PASS) go only
  // inside TLS unless this allows them on a plain connection.
  bool allowCleartextPasswords = false;
};
