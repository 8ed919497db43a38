// The local fake of Quorvane (tests/peers/quorvane_fake.py) as the tests
// drive it: its settings switched over its control page, and the requests it
// recorded. Header-only: the tests that use it link the engine themselves.
#pragma once

#include "engine/quorvane/CVandrelInternetSession.h"
#include "support/PeerProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace testsupport {

// A JSON string literal of `text`.
inline QByteArray jsonString(const QByteArray& text) {
  return QJsonDocument(QJsonArray{QString::fromUtf8(text)}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

// The fake service and what it recorded.
class FakeService {
 public:
  explicit FakeService(int port = 0)
      : peer_(QStringLiteral("quorvane_fake.py"),
              port == 0 ? QStringList{} : QStringList{QStringLiteral("--port"), QString::number(port)}) {}

  int port() const { return peer_.port(); }

  void control(const QByteArray& json) const {
    CVandrelInternetSession session(QStringLiteral("test"), endpoint());
    session.post(QStringLiteral("/__control"), json);
  }

  QJsonArray requests() const {
    CVandrelInternetSession session(QStringLiteral("test"), endpoint());
    return QJsonDocument::fromJson(session.get(QStringLiteral("/__requests")).body).array();
  }
  // The recorded requests to `script` with `method`.
  QList<QJsonObject> requestsTo(const QString& script, const QString& method) const {
    QList<QJsonObject> found;
    for (const QJsonValue& value : requests()) {
      const QJsonObject request = value.toObject();
      if (request[QStringLiteral("path")].toString().endsWith(script) && request[QStringLiteral("method")] == method) {
        found << request;
      }
    }
    return found;
  }

  static QByteArray body(const QJsonObject& request) {
    return QByteArray::fromBase64(request[QStringLiteral("body")].toString().toLatin1());
  }
  static QString query(const QJsonObject& request, const QString& key) {
    return request[QStringLiteral("query")].toObject()[key].toString();
  }

  // Where a client finds the fake (its pages under "/vandrel/").
  QuorvaneEndpoint endpoint() const {
    QuorvaneEndpoint endpoint;
    endpoint.hostname = QStringLiteral("127.0.0.1");
    endpoint.port = std::uint16_t(peer_.port());
    endpoint.quorvanefolder = QStringLiteral("/vandrel/");
    return endpoint;
  }

 private:

  PeerProcess peer_;
};

}  // namespace testsupport
