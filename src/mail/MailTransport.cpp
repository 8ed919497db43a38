/*
 * Carries a mail client's bytes over a plain socket or over TLS on top of it. open() sets tls_,
 * and the sending, receiving and polling calls choose their path by it until the next open().
 * Socket exceptions become mail errors of the system facility, while TLS calls that fail by their
 * return value are raised with the interface facility.
 */
#include "mail/MailTransport.h"

#include "mail/MailException.h"

template <class Call>
auto MailTransport::guarded(Call&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const CWSocketException& error) {
    throwMailError(codes_.protocol, error.m_nError, MailException::facilitySystem, error.text());
  }
}

void MailTransport::open(const QString& host, quint16 port, bool useTls, const platform::net::TlsOptions& tlsOptions) {
  close();
  tls_ = useTls;
  if (!tls_) {
    guarded([&] { plain_.connect(host, port); });
    return;
  }
  QString errors;
  if (!tlsContext_.reset(tlsOptions, errors)) throwMailError(codes_.protocol, codes_.createTls, MailException::facilityInterface, errors);
  if (!tlsSocket_.create(tlsContext_, plain_)) {
    throwMailError(codes_.protocol, codes_.createTls, MailException::facilityInterface, tlsSocket_.getTlsErrors());
  }
  const bool shaken = guarded([&] { return tlsSocket_.connect(host, port); });
  if (!shaken) {
    // Fetched before close(), so that the reason is in hand whatever closing does to the socket's
    // error text.
    const QString why = tlsSocket_.getTlsErrors();
    close();
    throwMailError(codes_.protocol, codes_.connectTls, MailException::facilityInterface, why);
  }
}

void MailTransport::send(QByteArrayView bytes) {
  if (!tls_) {
    guarded([&] { plain_.send(bytes); });
    return;
  }
  const qint64 sent = guarded([&] { return tlsSocket_.send(bytes); });
  // Zero is a failure only when there was something to send.
  if (sent < 1 && !bytes.isEmpty()) throwMailError(codes_.protocol, codes_.sendTls, MailException::facilityInterface, tlsSocket_.getTlsErrors());
}

std::size_t MailTransport::receive(char* buffer, std::size_t capacity) {
  if (!tls_) return guarded([&] { return plain_.receive(buffer, capacity); });
  const qint64 received = guarded([&] { return tlsSocket_.receive(buffer, capacity); });
  if (received < 0) throwMailError(codes_.protocol, codes_.receiveTls, MailException::facilityInterface, tlsSocket_.getTlsErrors());
  return static_cast<std::size_t>(received);
}

bool MailTransport::isReadable(int timeoutMs) const {
  try {
    // guarded() is not const, so this const method does the same translation itself.
    return tls_ ? tlsSocket_.isReadable(timeoutMs) : plain_.isReadable(timeoutMs);
  } catch (const CWSocketException& error) {
    throwMailError(codes_.protocol, error.m_nError, MailException::facilitySystem, error.text());
  }
}

void MailTransport::close() {
  // The TLS socket runs over plain_, so it closes first, while its carrier is still open.
  tlsSocket_.close();
  plain_.close();
}
