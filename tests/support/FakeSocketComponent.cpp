#include "support/FakeSocketComponent.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <stdexcept>

namespace testsupport {

FakeSocketComponent::FakeSocketComponent(const ProgramFolder& folder, const QJsonArray& groups, bool startOverHttp)
    : scriptPath_(folder.file(QStringLiteral("script.json"))), resultPath_(folder.file(QStringLiteral("result.json"))) {
  const QJsonObject script{{QStringLiteral("groups"), groups}, {QStringLiteral("start_over_http"), startOverHttp}};
  writeFile(scriptPath_, QJsonDocument(script).toJson());
  process_.start(QStringLiteral("python3"),
                 {sourceDir() + QStringLiteral("/tests/peers/fake_socket_component.py"), scriptPath_, resultPath_});
  if (!process_.waitForReadyRead(60'000)) throw std::runtime_error("fake component did not start");
  const QList<QByteArray> words = process_.readLine().trimmed().split(' ');
  port_ = QString::fromLatin1(words.value(1));
  httpPort_ = QString::fromLatin1(words.value(3));
}

FakeSocketComponent::~FakeSocketComponent() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(5'000);
  }
}

QJsonObject FakeSocketComponent::result() {
  EXPECT_TRUE(process_.waitForFinished(90'000));
  EXPECT_EQ(process_.exitCode(), 0) << process_.readAllStandardError().toStdString();
  return QJsonDocument::fromJson(readFile(resultPath_)).object();
}

}  // namespace testsupport
