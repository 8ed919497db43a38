// A local fake of an outside service, run as a child process for one test:
// a Python script from tests/peers/ that prints "READY <port>" once it
// listens on 127.0.0.1. The process is killed when the object goes away.
#pragma once

#include "support/ChildProcess.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

class PeerProcess {
 public:
  // Starts tests/peers/<script> with Debian's python3 (or $VANDREL_PYTHON) and
  // waits up to `readyTimeoutMs` for its READY line; throws std::runtime_error
  // with the peer's error output when it does not come.
  explicit PeerProcess(const QString& script, const QStringList& arguments = {}, int readyTimeoutMs = 10000);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  int port() const { return port_; }
  // Standard output after the READY line and the error output so far.
  QString output();
  QString errors();

 private:
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

}  // namespace testsupport
