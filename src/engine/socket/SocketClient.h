// Vandrel's end of the socket link: one control connection to the component
// on the user's web server (started over HTTP when it does not answer), a
// reader thread that cuts request frames out of it, and one thread per
// request, which answers on a data connection to the same host.
//
// Requests come only from the control connection this object opened to the
// configured peer; their data connections go only to that peer's address.
//
// start, stop and IsRunning belong to the owner's thread (the scheduler's).
#pragma once

#include "engine/socket/SocketFrames.h"
#include "engine/socket/SocketLinkServices.h"
#include "engine/socket/SocketLinkSettings.h"
#include "platform/net/Socket.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

class CSocketSendData;

class CSocketClient {
 public:
  static constexpr int readBufferSize = 1'500;
  static constexpr int probeTimeoutMs = 1'000;
  // More requests at once wait in the control stream, so a flooding peer
  // cannot make the program start threads without end.
  static constexpr std::size_t maxRunningRequests = 32;

  // Events of the control connection.
  enum Event : std::uint32_t { EVT_CONSUCCESS = 0, EVT_CONFAILURE = 1, EVT_CONDROP = 2, EVT_ZEROLENGTH = 3 };

  CSocketClient(SocketLinkSettings settings, SocketLinkServices services);
  // Stops the reader, ends every request's data connection and waits for them.
  ~CSocketClient();
  CSocketClient(const CSocketClient&) = delete;
  CSocketClient& operator=(const CSocketClient&) = delete;

  const SocketLinkSettings& settings() const { return settings_; }
  // Only while the link is stopped.
  void setSettings(SocketLinkSettings settings) { settings_ = std::move(settings); }

  // Makes the control connection and starts reading it. With a report (the
  // options page's test) the outcome goes there and the connection is closed
  // again; `cancel` ends the test's connect and its request of the
  // component's URL.
  bool start(QString* report = nullptr, const std::stop_token& cancel = {});
  // The control connection is open, read, and would take data. Writes nothing:
  // any byte on it would be read by the component as part of a frame.
  bool IsRunning() const;
  // Closes the control connection and ends the reader thread. Running
  // requests finish on their own threads.
  void stop();

  // Waits until every request thread has ended.
  void waitForRequests();

 private:
  struct RunningRequest {
    std::unique_ptr<CSocketSendData> request;
    std::thread thread;
    bool done = false;  // under requestsMutex_
  };

  void run();
  void OnDataReceived(const char* bytes, int count);
  void OnEvent(Event event);
  void startRequest(socketlink::RequestFrame frame);
  void reapFinished();
  // Ends the control connection now (from any thread): the reader stops
  // without reporting a drop and the peer sees the close.
  void endControl();
  bool controlOpen() const { return control_.isOpen() && !controlEnded_.raised(); }
  // Connects the control connection; false with connectError_ set.
  bool connectControl();
  // GET of the component's URL; false after a transfer failure (report set).
  bool requestComponentUrl(const QString& object, QString* report, bool& reached, const std::stop_token& cancel);

  SocketLinkSettings settings_;
  SocketLinkServices services_;
  platform::net::Socket control_;
  // Raised by endControl(); wakes the reader at once.
  platform::net::CancelToken controlEnded_;
  QString peerAddress_;
  int connectError_ = 0;
  std::thread reader_;
  std::atomic<bool> readerRunning_{false};
  socketlink::RequestFrameReader frames_;

  mutable std::mutex requestsMutex_;
  std::condition_variable requestEnded_;
  std::list<RunningRequest> requests_;
};
