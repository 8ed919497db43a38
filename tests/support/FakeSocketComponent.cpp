/*
 * Runs the Python peer for one session. The script goes to it as a JSON file, its first output
 * line gives the ports, and its record comes back as another JSON file after it exits.
 */
#include "support/FakeSocketComponent.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <stdexcept>

namespace testsupport {

FakeSocketComponent::FakeSocketComponent(const ProgramFolder& folder, const QJsonArray& groups, bool startOverHttp)
    : scriptPath_(folder.file(QStringLiteral("script.json"))), resultPath_(folder.file(QStringLiteral("result.json"))) {
  const QJsonObject script{{QStringLiteral("groups"), groups}, {QStringLiteral("start_over_http"), startOverHttp}};
  writeFile(scriptPath_, QJsonDocument(script).toJson());
  process_ = std::make_unique<ChildProcess>(
      QStringLiteral("/usr/bin/python3"),
      QStringList{sourceDir() + QStringLiteral("/tests/peers/fake_socket_component.py"), scriptPath_, resultPath_});
  const std::optional<QByteArray> ready = process_->takeLine(60'000);
  if (!ready) throw std::runtime_error("fake component did not start");
  const QList<QByteArray> words = ready->trimmed().split(' ');
  // The second and fourth words are the ports; a missing word gives an empty string.
  port_ = QString::fromLatin1(words.value(1));
  httpPort_ = QString::fromLatin1(words.value(3));
}

QJsonObject FakeSocketComponent::result() {
  // The record is read only after the exit, when the peer has finished writing.
  EXPECT_EQ(process_->waitForExit(90'000), 0) << process_->errors().toStdString();
  return QJsonDocument::fromJson(readFile(resultPath_)).object();
}

}  // namespace testsupport
