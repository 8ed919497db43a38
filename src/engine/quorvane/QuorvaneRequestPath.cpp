/*
 * Composes the request path twice with the same lambda, so the sent and the traced form differ in
 * the password alone.
 */
#include "engine/quorvane/QuorvaneRequestPath.h"

#include "engine/quorvane/CVandrelInternetSession.h"

QuorvaneRequestPath QuorvaneRequestPath::build(const QuorvaneEndpoint& endpoint, const QString& script,
                                               const QString& extraQuery, std::uint64_t tick) {
  const auto compose = [&](const QString& password) {
    return endpoint.quorvanefolder + script + QStringLiteral("?username=") + urlEncodeValue(endpoint.username) +
           QStringLiteral("&password=") + password + QStringLiteral("&version=") +
           QLatin1String(QuorvaneEndpoint::protocolVersion) + QStringLiteral("&tick=") + QString::number(tick) +
           extraQuery;
  };
  // The password is encoded here, not in compose, so the mask goes in as plain asterisks.
  return {compose(urlEncodeValue(endpoint.password)), compose(QStringLiteral("****"))};
}
