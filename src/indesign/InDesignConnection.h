// The program's end of the wire to the InDesign stand-in: one connected
// Unix domain socket, one call at a time (the lock serialises callers of
// other threads, such as the settings page's preset list). Every call has a
// time limit; a call that misses it, or finds the peer gone, throws an
// InDesignError whose connectionLost() is true and leaves the connection
// broken: every later call fails at once until the owner starts again.
#pragma once

#include "indesign/InDesignError.h"
#include "standins/InDesignWire.h"

#include <QJsonValue>
#include <QString>

#include <chrono>
#include <cstdint>
#include <mutex>

namespace indesign {

class InDesignConnection {
 public:
  // Connects to `socketPath`, trying until `timeout` passes; throws
  // InDesignError (unavailable) when no connection came.
  InDesignConnection(const QString& socketPath, std::chrono::milliseconds timeout);
  ~InDesignConnection();
  InDesignConnection(const InDesignConnection&) = delete;
  InDesignConnection& operator=(const InDesignConnection&) = delete;

  // The answer's value; throws InDesignError for the application's errors
  // and for a broken connection.
  QJsonValue call(const platform::standin::wire::Request& request);

  void setCallTimeout(std::chrono::milliseconds timeout);

 private:
  mutable std::mutex lock_;  // guards every member below
  int socket_ = -1;
  bool broken_ = false;
  std::chrono::milliseconds callTimeout_{120'000};
};

}  // namespace indesign
