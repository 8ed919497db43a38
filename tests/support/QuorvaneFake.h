// The local fake of Quorvane (tests/peers/quorvane_fake.py) as the tests
// drive it: its settings switched over its control page, and the requests it
// recorded; and the settings file of a program folder that works with it.
// Header-only: the tests that use it link the engine themselves.
#pragma once

#include "app/cipher/PasswordCipher.h"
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

// The settings (Vandrel.XML) of a program folder whose flow runs against the
// fake: the hot folder "demo/In" (folder 1) hands its files to one template
// with `actions`; "demo/Out" is folder 2, "demo/Failed" the fail folder.
// With `secondActions`, "demo/In2" (folder 3) has a template of its own with
// them. `rootAttributes` go into the root element (the service's FTP server).
struct QuorvaneFlowSettings {
  int port = 0;
  QString password = QStringLiteral("pw");
  QByteArray definition;
  QByteArray actions;
  QByteArray secondActions;
  QByteArray rootAttributes;
};

inline QByteArray quorvaneSettingsFile(const QString& home, const QuorvaneFlowSettings& flow) {
  const QByteArray templateTail = "failfolder=\"HOME/demo/Failed/\">\n<actions>\n";
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<vandrel type=\"vandrel_setup\" hostname=\"127.0.0.1\" port=\"PORT\" quorvanefolder=\"/vandrel/\" "
      "username=\"vandrel\" passwordc2=\"CIPHER\" ROOT defaultfailfolder=\"HOME/demo/Failed/\" "
      "tempfolder=\"HOME/TEMP/\" pollinterval=\"100\" remotepollinterval=\"100\">\n"
      "<templatelist>\nDEFINITION\n</templatelist>\n"
      "<folders>\n"
      "<folder id=\"1\" name=\"HOME/demo/In/\" flowx=\"48\" flowy=\"80\"/>\n"
      "<folder id=\"2\" name=\"HOME/demo/Out/\" flowx=\"304\" flowy=\"80\"/>\n"
      "SECONDFOLDER"
      "</folders>\n"
      "<groups>\n"
      "<group id=\"1\" name=\"Quorvane flow\" active=\"1\"><folders>\n"
      "<folder orgid=\"1\"><templates>\n"
      "<template orgid=\"1\" expanded=\"1\" " + templateTail + "ACTIONS\n</actions>\n</template>\n"
      "</templates>\n</folder>\n"
      "<folder orgid=\"2\"><templates>\n</templates>\n</folder>\n"
      "SECONDFLOW"
      "</folders></group>\n"
      "</groups>\n"
      "</vandrel>\n";
  const bool second = !flow.secondActions.isEmpty();
  xml.replace("SECONDFOLDER", second ? "<folder id=\"3\" name=\"HOME/demo/In2/\" flowx=\"48\" flowy=\"200\"/>\n" : "")
      .replace("SECONDFLOW", second ? "<folder orgid=\"3\"><templates>\n<template orgid=\"1\" expanded=\"1\" " +
                                          templateTail + flow.secondActions + "\n</actions>\n</template>\n"
                                          "</templates>\n</folder>\n"
                                    : QByteArray())
      .replace("DEFINITION", flow.definition)
      .replace("ACTIONS", flow.actions)
      .replace("HOME", home.toUtf8())
      .replace("PORT", QByteArray::number(flow.port))
      .replace("CIPHER", encodePassword(flow.password).toLatin1())
      .replace("ROOT", flow.rootAttributes);
  return xml;
}

}  // namespace testsupport
