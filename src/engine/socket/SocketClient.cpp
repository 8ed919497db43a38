/*
 * Holds the control connection to the component on the web server and serves the requests that
 * arrive on it. start() connects, if need be after calling the component's URL, and starts a
 * reader thread; the reader cuts the bytes into frames, and each frame gets a thread that runs a
 * CSocketSendData. controlEnded_ is the end signal that connect and read watch. requestsMutex_
 * guards the list of requests, whose finished threads are joined when the next request starts.
 * stop() ends the link but leaves running requests alone; the destructor aborts and joins those.
 */
#include "engine/socket/SocketClient.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "engine/socket/SocketSendData.h"
#include "engine/socket/StatusText.h"
#include "platform/Owned.h"

#include <curl/curl.h>
#include <libxml/parser.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace {

constexpr long httpTimeoutMs = 30'000;

// curl takes any return value other than the full size as a write error and ends the transfer.
size_t discardBody(char*, size_t size, size_t count, void*) { return size * count; }

// curl asks this at least once a second; a nonzero answer aborts the transfer.
int stopTransfer(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::stop_token*>(cancel)->stop_requested() ? 1 : 0;
}

}  // namespace

CSocketClient::CSocketClient(SocketLinkSettings settings, SocketLinkServices services)
    : settings_(std::move(settings)), services_(std::move(services)) {
  // libxml2 sets up its global state on first use, which is not safe from
  // several threads at once; the request threads parse, so it is set up here.
  xmlInitParser();
}

CSocketClient::~CSocketClient() {
  // The reader must be gone before the list is walked, or it could still add a request. An
  // element's request is null once its thread has finished sending.
  stop();
  {
    const std::lock_guard lock(requestsMutex_);
    for (RunningRequest& running : requests_) {
      if (running.request) running.request->abort();
    }
  }
  waitForRequests();
}

bool CSocketClient::start(QString* report, const std::stop_token& cancel) {
  // stop() also resets controlEnded_, so it has to run before the callback below is set up; a
  // cancel raised earlier would be wiped out.
  stop();
  // A cancelled test ends its connect at once.
  const std::stop_callback endConnect(cancel, [this] { controlEnded_.raise(); });
  bool reached = false;
  // At most two connects: the first failure calls comUrl and waits 300 ms, the second calls it
  // with "?start" and leaves the connecting to a later start().
  for (bool firstAttempt = true;; firstAttempt = false) {
    if (connectControl()) break;
    debugLog("CSocketComm WSAGetLastError() %i", connectError_);
    const QString object = firstAttempt ? settings_.comUrl : settings_.comUrl + QStringLiteral("?start");
    debugLog("CSocketClient::start starting url %s", object);
    if (!requestComponentUrl(object, report, reached, cancel)) {
      // Neither the component nor its URL answered (a stopped test is no failure).
      if (!cancel.stop_requested() && services_.componentUnreachable) services_.componentUnreachable();
      return false;
    }
    if (!firstAttempt || cancel.stop_requested()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  if (control_.isOpen()) {
    // With a report this is only a test: the connection is closed again and no reader starts.
    if (report) {
      control_.close();
      *report = QStringLiteral("Connection succeeded!");
      debugLog("CSocketClient::start Client socket connected and listening  to %s %s", settings_.server,
               settings_.listenPort);
      return true;
    }
    peerAddress_ = platform::net::Socket::addressText(control_.peerAddress());
    // Half a frame left from the last connection would spoil the first frame of this one.
    frames_ = {};
    // Set before the thread starts, so that it cannot overwrite the false that run() stores at its
    // end.
    readerRunning_ = true;
    reader_ = std::thread([this] { run(); });
    debugLog("CSocketClient::start Client socket connected and listening  to %s %s", settings_.server,
             settings_.listenPort);
    return true;
  }
  if (reached) {
    // The component's URL answered but the component does not listen yet;
    // the scheduler's next pass connects to it.
    debugLog("CSocketClient::start Could not start listening to %s %s", settings_.server, settings_.listenPort);
    if (report) *report = QStringLiteral("Could not start listening");
    return false;
  }
  if (services_.componentUnreachable) services_.componentUnreachable();
  debugLog("CSocketClient::start Could not connect to %s %s", settings_.server, settings_.listenPort);
  if (report) {
    *report = platform::formatText("Could not connect to com dll last socket error %lu (%s)", connectError_,
                                   std::strerror(connectError_));
  }
  return false;
}

bool CSocketClient::connectControl() {
  try {
    // IPv4, where the component listens.
    control_ = platform::net::Socket::connect(settings_.server, settings_.listenPort, AF_INET,
                                              settings_.connectTimeLimitMs(), controlEnded_);
    control_.setKeepAlive();
    connectError_ = 0;
    return true;
  } catch (const platform::net::NetError& failure) {
    connectError_ = failure.errorNumber();
    return false;
  }
}

bool CSocketClient::requestComponentUrl(const QString& object, QString* report, bool& reached,
                                        const std::stop_token& cancel) {
  static std::once_flag curlReady;
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const Owned<CURL, curl_easy_cleanup> curl(curl_easy_init());
  const int port = settings_.httpPort.toInt();
  const QString path = object.startsWith(QLatin1Char('/')) ? object : QLatin1Char('/') + object;
  const QByteArray url = QStringLiteral("http://%1:%2%3").arg(settings_.server).arg(port).arg(path).toUtf8();
  // Stays empty when curl gives no text of its own; the general text for the result code is used
  // then.
  char errorText[CURL_ERROR_SIZE] = {};
  CURLcode result = CURLE_FAILED_INIT;
  if (curl) {
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, httpTimeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeoutMs));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, discardBody);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText);
    // The callback data is a plain void pointer, so curl gets a non-const copy that lives until
    // the transfer is over.
    std::stop_token token = cancel;
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, stopTransfer);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &token);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    result = curl_easy_perform(curl.get());
  }
  if (result != CURLE_OK) {
    const QString message = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result)).left(1000);
    debugLog("CSocketClient::start : CInternetException (%lu) %s", static_cast<unsigned long>(result), message);
    if (report) *report = platform::formatText("Error connecting to URL (error %lu) %s", static_cast<unsigned long>(result), message);
    return false;
  }
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  debugLog("CSocketClient::start dll on server %s url %s port %i status %lu sendrequest ok %i", settings_.server,
           object, port, static_cast<unsigned long>(status), 1);
  // Any HTTP answer counts, even a 404: a completed transfer is enough to show that the server is
  // there.
  reached = true;
  return true;
}

bool CSocketClient::IsRunning() const {
  if (!controlOpen() || !readerRunning_) return false;
  if (control_.isWritable(probeTimeoutMs)) return true;
  debugLog("CSocketClient::IsRunning() written %lu", 0);
  return false;
}

// Neither closes nor joins, so the reader thread may call it itself; stop() joins the reader and
// must be called from another thread.
void CSocketClient::endControl() {
  controlEnded_.raise();
  control_.shutdown();
}

void CSocketClient::stop() {
  endControl();
  {
    // Wakes a reader that waits for a free request slot.
    const std::lock_guard lock(requestsMutex_);
  }
  // The lock taken between raising the signal and this call lets a reader that has just tested its
  // condition reach the wait first, so it cannot miss the notification.
  requestEnded_.notify_all();
  if (reader_.joinable()) reader_.join();
  control_.close();
  // Cleared only after the join; earlier, the reader could miss the signal and go on reading.
  controlEnded_.reset();
}

void CSocketClient::run() {
  debugLog("CSocketComm::SocketThreadProc starting");
  char buffer[readBufferSize];
  while (!controlEnded_.raised()) {
    std::size_t count = 0;
    try {
      count = control_.readSome(buffer, readBufferSize, platform::net::Socket::noTimeLimit, controlEnded_);
    } catch (const platform::net::NetError&) {
      // A failed connection counts as dropped, unless it was ended here.
    }
    // Zero bytes means the other side closed, the read failed or the link was ended here; only the
    // first two are reported as a drop.
    if (count == 0) {
      if (!controlEnded_.raised()) OnEvent(EVT_CONDROP);
      break;
    }
    OnDataReceived(buffer, static_cast<int>(count));
  }
  readerRunning_ = false;
  debugLog("CSocketComm::SocketThreadProc stopping");
}

void CSocketClient::OnDataReceived(const char* bytes, int count) {
  std::vector<socketlink::RequestFrame> complete;
  bool broken = false;
  try {
    frames_.feed(bytes, count, complete);
  } catch (const CWException& e) {
    debugLog("CSocketClient::OnDataReceived  exception : %s", e.message());
    writelog("Socket link to %s closed: %s", settings_.server, e.message());
    broken = true;
  }
  for (socketlink::RequestFrame& frame : complete) startRequest(std::move(frame));
  // After a bad length the stream has no frame boundary left to find.
  if (broken) endControl();
}

void CSocketClient::OnEvent(Event event) {
  switch (event) {
    case EVT_CONDROP:
      socketlink::setStatusText(QStringLiteral("Connection to webserver was dropped by webserver"));
      debugLog("CSocketClient::OnEvent EVT_CONDROP");
      endControl();
      break;
    case EVT_CONSUCCESS:
      debugLog("CSocketClient::OnEvent EVT_CONSUCCESS");
      break;
    case EVT_CONFAILURE:
      socketlink::setStatusText(QStringLiteral("Connection to webserver failed"));
      debugLog("CSocketClient::OnEvent EVT_CONFAILURE");
      endControl();
      break;
    case EVT_ZEROLENGTH:
      debugLog("CSocketClient::OnEvent EVT_ZEROLENGTH");
      break;
    default:
      debugLog("CSocketClient::OnEvent unknown socket event");
  }
}

void CSocketClient::startRequest(socketlink::RequestFrame frame) {
  reapFinished();
  std::unique_lock lock(requestsMutex_);
  // Runs on the reader thread: while maxRunningRequests threads are at work, nothing more is read
  // from the connection. When the link ends, the wait is given up and this request starts all the
  // same.
  requestEnded_.wait(lock, [this] {
    const auto running = std::count_if(requests_.begin(), requests_.end(), [](const RunningRequest& r) { return !r.done; });
    return static_cast<std::size_t>(running) < maxRunningRequests || !controlOpen();
  });
  // The thread keeps a reference to this element, which std::list leaves valid through later
  // inserts and splices.
  RunningRequest& running = requests_.emplace_back();
  running.request = std::make_unique<CSocketSendData>(std::move(frame), peerAddress_, services_, settings_.connectTimeLimitMs());
  // requestsMutex_ is held to the end of this method, so the thread cannot mark itself done, and
  // the element cannot be taken away, before running.thread is assigned.
  running.thread = std::thread([this, &running] {
    running.request->sendData();
    std::unique_ptr<CSocketSendData> finished;
    {
      const std::lock_guard guard(requestsMutex_);
      // Taken out under the lock because the destructor calls abort() through this pointer;
      // destroyed outside it so that others need not wait.
      finished = std::move(running.request);
    }
    finished.reset();
    {
      const std::lock_guard guard(requestsMutex_);
      // Set last: from here on reapFinished() may take the element and join its thread.
      running.done = true;
    }
    requestEnded_.notify_all();
  });
  debugLog("Thread id %lu CSocket sendfile thread",
           static_cast<unsigned long>(std::hash<std::thread::id>{}(running.thread.get_id())));
}

void CSocketClient::reapFinished() {
  std::list<RunningRequest> finished;
  {
    const std::lock_guard lock(requestsMutex_);
    for (auto it = requests_.begin(); it != requests_.end();) {
      // After the splice the node belongs to finished, so its successor is fetched first.
      auto next = std::next(it);
      if (it->done) finished.splice(finished.end(), requests_, it);
      it = next;
    }
  }
  for (RunningRequest& running : finished) running.thread.join();
}

void CSocketClient::waitForRequests() {
  std::list<RunningRequest> all;
  {
    const std::lock_guard lock(requestsMutex_);
    all.splice(all.end(), requests_);
  }
  // Joined without the lock, which a running thread still needs to finish. The spliced elements
  // keep their addresses.
  for (RunningRequest& running : all) running.thread.join();
}
