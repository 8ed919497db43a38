// The fake component of the socket link (tests/peers/fake_socket_component.py),
// run for one scripted session.
#pragma once

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace testsupport {

class FakeSocketComponent {
 public:
  // `groups` as the script describes them; with `startOverHttp` it listens
  // only after a GET of "...?start" on its HTTP port.
  FakeSocketComponent(const ProgramFolder& folder, const QJsonArray& groups, bool startOverHttp = false);
  FakeSocketComponent(const FakeSocketComponent&) = delete;
  FakeSocketComponent& operator=(const FakeSocketComponent&) = delete;

  const QString& port() const { return port_; }
  const QString& httpPort() const { return httpPort_; }
  // Waits for the session's end and returns its record.
  QJsonObject result();

 private:
  QString scriptPath_;
  QString resultPath_;
  std::unique_ptr<ChildProcess> process_;
  QString port_;
  QString httpPort_;
};

}  // namespace testsupport
