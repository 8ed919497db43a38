// The path of every request to Quorvane:
// "<folder><script>?username=U&password=P&version=6002&tick=N<extra>".
// The service takes its credentials in the query, so both are percent-encoded
// and the traced form never shows the password.
#pragma once

#include "engine/quorvane/QuorvaneEndpoint.h"

#include <QString>

#include <cstdint>

struct QuorvaneRequestPath {
  QString path;    // sent
  QString traced;  // for the logs: the password masked

  // `extraQuery` begins with "&" or is empty.
  static QuorvaneRequestPath build(const QuorvaneEndpoint& endpoint, const QString& script, const QString& extraQuery,
                                   std::uint64_t tick);
};
