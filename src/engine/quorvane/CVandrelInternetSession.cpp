#include "engine/quorvane/CVandrelInternetSession.h"

#include "engine/quorvane/HttpTransfer.h"
#include "platform/Owned.h"

#include <curl/curl.h>

#include <mutex>

namespace {

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  explicit Transfer(qint64 limit) : reading(limit) {}
  HttpTransfer reading;
  const std::function<bool()>* keepGoing = nullptr;
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->reading.header(QByteArrayView(data, static_cast<qsizetype>(size * count)));
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  // Returning less than was given makes curl end the transfer.
  const bool kept = static_cast<Transfer*>(user)->reading.body(QByteArrayView(data, static_cast<qsizetype>(size * count)));
  return kept ? size * count : 0;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  return (*transfer->keepGoing && !(*transfer->keepGoing)()) ? 1 : 0;
}

}  // namespace

InternetError::InternetError(int code, QString message, bool timedOut)
    : code_(code), message_(std::move(message)), timedOut_(timedOut), utf8_(message_.toUtf8()) {}

struct CVandrelInternetSession::Handle {
  CURL* curl = nullptr;
  Handle() : curl(curl_easy_init()) {}
  ~Handle() {
    if (curl) curl_easy_cleanup(curl);
  }
};

CVandrelInternetSession::CVandrelInternetSession(QString agent, QuorvaneEndpoint endpoint,
                                                 std::function<bool()> keepGoing)
    : agent_(std::move(agent)), endpoint_(std::move(endpoint)), keepGoing_(std::move(keepGoing)) {
  initCurlOnce();
  raiseTimeouts(endpoint_);
}

CVandrelInternetSession::~CVandrelInternetSession() = default;

void CVandrelInternetSession::raiseTimeouts(QuorvaneEndpoint& endpoint) {
  endpoint.connectTimeout = std::max(endpoint.connectTimeout, 5);
  endpoint.receiveTimeout = std::max(endpoint.receiveTimeout, 20);
  endpoint.sendTimeout = std::max(endpoint.sendTimeout, 20);
  endpoint.totalTimeout = std::max(endpoint.totalTimeout, 1);
}

HttpReply CVandrelInternetSession::get(const QString& pathAndQuery, const QStringList& headers) {
  return perform(true, pathAndQuery, nullptr, headers);
}

HttpReply CVandrelInternetSession::post(const QString& pathAndQuery, const QByteArray& body, const QStringList& headers) {
  return perform(false, pathAndQuery, &body, headers);
}

HttpReply CVandrelInternetSession::perform(bool isGet, const QString& pathAndQuery, const QByteArray* body,
                                           const QStringList& headers) {
  if (!handle_) handle_ = std::make_unique<Handle>();
  CURL* curl = handle_->curl;
  if (!curl) throw InternetError(-1, QStringLiteral("Could not create HTTP session"), false);
  curl_easy_reset(curl);

  const QString scheme = endpoint_.secure ? QStringLiteral("https://") : QStringLiteral("http://");
  QString path = pathAndQuery;
  if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
  const QByteArray url = (scheme + endpoint_.hostname + QLatin1Char(':') + QString::number(endpoint_.port) + path).toUtf8();
  const QByteArray agent = agent_.toUtf8();

  Transfer transfer(endpoint_.maxReplyBytes);
  transfer.keepGoing = &keepGoing_;
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(endpoint_.connectTimeout));
  // A stalled transfer (under 1 byte/s for the receive time-out) is a time-out.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(endpoint_.receiveTimeout, endpoint_.sendTimeout)));
  // The Quorvane mutex is held across the call: no server may keep it longer than this.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(endpoint_.totalTimeout));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, endpoint_.verifyCertificates ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, endpoint_.verifyCertificates ? 2L : 0L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

  QByteArray proxy, proxyUser, proxyPassword;
  if (endpoint_.proxy.enabled) {
    proxy = (endpoint_.proxy.host + QLatin1Char(':') + QString::number(endpoint_.proxy.port)).toUtf8();
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
    if (endpoint_.proxy.authenticate) {
      proxyUser = endpoint_.proxy.username.toUtf8();
      proxyPassword = endpoint_.proxy.password.toUtf8();
      curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
      curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
    }
  } else {
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
  }

  curl_slist* headerList = nullptr;
  for (const QString& header : headers) headerList = curl_slist_append(headerList, header.toUtf8().constData());
  // The service answers every post in full; no "Expect: 100-continue" round trip.
  headerList = curl_slist_append(headerList, "Expect:");
  const Owned<curl_slist, curl_slist_free_all> headerOwner(headerList);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);

  if (isGet) {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }

  const CURLcode result = curl_easy_perform(curl);
  if (transfer.reading.overLimit()) {
    handle_.reset();
    throw InternetError(static_cast<int>(result),
                        QStringLiteral("The reply is larger than %1 bytes (setting maxreplymb) and was refused")
                            .arg(endpoint_.maxReplyBytes),
                        false);
  }
  // A reply cut short is still a reply: the caller reports how much arrived.
  if (result != CURLE_OK && result != CURLE_PARTIAL_FILE) {
    const bool timedOut = result == CURLE_OPERATION_TIMEDOUT;
    // A broken connection is not reused.
    handle_.reset();
    throw InternetError(static_cast<int>(result), QString::fromUtf8(curl_easy_strerror(result)), timedOut);
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (result == CURLE_PARTIAL_FILE) handle_.reset();
  return transfer.reading.finish(status);
}

QString urlEncodeValue(const QString& value) {
  QString encoded;
  for (const char c : value.toUtf8()) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_' ||
        u == '.' || u == '~') {
      encoded += QLatin1Char(c);
    } else {
      encoded += QLatin1Char('%') + QString::number(u, 16).rightJustified(2, QLatin1Char('0'));
    }
  }
  return encoded;
}

QString urlEncodeLow(const QString& text) {
  QString encoded;
  for (const char c : text.toUtf8()) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes of characters beyond ASCII are escaped too: a URL is ASCII.
    if (u < '0' || u >= 0x80) {
      encoded += QLatin1Char('%') + QString::number(u, 16).rightJustified(2, QLatin1Char('0'));
    } else {
      encoded += QLatin1Char(c);
    }
  }
  return encoded;
}
