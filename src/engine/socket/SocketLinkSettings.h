// The settings of the socket link to the server-side component on the user's
// web server. The settings file reader fills this record; until it has, the
// construction defaults hold.
#pragma once

#include <QString>

#include <algorithm>
#include <climits>
#include <cstdint>

struct SocketLinkSettings {
  bool enabled = false;               // enablesocket
  QString server;                     // server: host name or address of the web server
  QString httpPort = QStringLiteral("80");       // serverhttpport
  QString listenPort = QStringLiteral("4500");   // listenport: the component's TCP port
  QString comUrl;                     // comurl: requested over HTTP to start the component
  // How long a connection to the component may take before it counts as failed.
  std::uint32_t connectTimeoutMs = 10'000;

  // The same as a socket wait limit.
  int connectTimeLimitMs() const { return static_cast<int>(std::min<std::uint32_t>(connectTimeoutMs, INT_MAX)); }
};
