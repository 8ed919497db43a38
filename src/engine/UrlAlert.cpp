/*
 * Turns an operator's alert address into one HTTP GET. parseAlertAddress() splits the text into a
 * UrlAlertTarget, and sendAlert() rebuilds the URL from those parts without the credentials, which
 * reach libcurl as separate options. A target with valid unset is refused before libcurl is
 * touched. Failures are logged and reported as false, not thrown.
 */
#include "engine/UrlAlert.h"

#include "app/Logs.h"
#include "platform/Owned.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {


// libcurl compares the returned count with what it delivered and aborts the transfer on a
// difference, so the full size is claimed although nothing is kept. Without a callback the reply
// would go to stdout.
size_t discardReply(char*, size_t size, size_t count, void*) { return size * count; }

// Also used to build the URL, not just for logs. With https, port 443 gives "host" and port 8080
// gives "host:8080".
QString hostForLog(const UrlAlertTarget& target) {
  const int defaultPort = target.secure ? 443 : 80;
  return target.port == defaultPort ? target.host : QStringLiteral("%1:%2").arg(target.host).arg(target.port);
}

QString scheme(const UrlAlertTarget& target) { return target.secure ? QStringLiteral("https") : QStringLiteral("http"); }

}  // namespace

UrlAlertTarget parseAlertAddress(const QString& address) {
  UrlAlertTarget target;
  QString rest = address.trimmed();
  if (rest.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)) {
    rest = rest.mid(7);
  } else if (rest.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
    rest = rest.mid(8);
    target.secure = true;
    target.port = 443;
  }
  const qsizetype slash = rest.indexOf(QLatin1Char('/'));
  QString hostPart = slash == -1 ? rest : rest.left(slash);
  target.path = slash == -1 ? QStringLiteral("/") : rest.mid(slash);
  // The last "@" divides, so a password may contain one: "ann:p@ss@host:8080/x" gives user "ann",
  // password "p@ss", host "host", port 8080 and path "/x".
  const qsizetype at = hostPart.lastIndexOf(QLatin1Char('@'));
  if (at != -1) {
    const QString credentials = hostPart.left(at);
    hostPart = hostPart.mid(at + 1);
    const qsizetype colon = credentials.indexOf(QLatin1Char(':'));
    target.user = colon == -1 ? credentials : credentials.left(colon);
    target.password = colon == -1 ? QString() : credentials.mid(colon + 1);
    target.hasCredentials = true;
  }
  const qsizetype colon = hostPart.indexOf(QLatin1Char(':'));
  if (colon != -1) {
    bool ok = false;
    const int port = hostPart.mid(colon + 1).toInt(&ok);
    // Returns with valid still false and the host empty; "host:", "host:0" and "host:70000" all
    // end here.
    if (!ok || port <= 0 || port > 65535) return target;
    target.port = port;
    hostPart = hostPart.left(colon);
  }
  target.host = hostPart;
  target.valid = !hostPart.isEmpty() && !hostPart.contains(QLatin1Char(' '));
  return target;
}

QString maskedAlertAddress(const QString& address) {
  const UrlAlertTarget target = parseAlertAddress(address);
  if (!target.hasCredentials) return address;
  return QStringLiteral("%1://%2:****@%3%4").arg(scheme(target), target.user, hostForLog(target), target.path);
}

bool sendAlert(const UrlAlertTarget& target, int timeoutSeconds) {
  const QString host = hostForLog(target);
  if (!target.valid) {
    writelog("folderAlertStruct::sendAlert callURL (host: %s, url : %s), not a valid address", host, target.path);
    return false;
  }
  static std::once_flag curlReady;
  // Global set-up must be complete before a handle is made; call_once also holds back a second
  // thread until the first has finished it.
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  Owned<CURL, curl_easy_cleanup> handle(curl_easy_init());
  if (!handle) {
    writelog("folderAlertStruct::sendAlert callURL (host: %s, url : %s), internet error (%lu): %s", host, target.path,
             0ul, QStringLiteral("no HTTP session"));
    return false;
  }
  CURL* curl = handle.get();
  const QByteArray url = QStringLiteral("%1://%2%3").arg(scheme(target), host, target.path).toUtf8();
  const QByteArray user = target.user.toUtf8();
  const QByteArray password = target.password.toUtf8();
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect could carry the credentials elsewhere: not followed.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which would disturb the other threads of
  // the process.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(timeoutSeconds));
  // Covers the whole call including the connect, so the two limits do not add up. Zero would mean
  // no limit here.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(timeoutSeconds));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardReply);
  // libcurl keeps only the pointer to this list, so it must live until the transfer has ended.
  const Owned<curl_slist, curl_slist_free_all> headers(curl_slist_append(nullptr, "Cache-Control: no-cache"));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  if (target.hasCredentials) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
  }
  const CURLcode result = curl_easy_perform(curl);
  if (result != CURLE_OK) {
    // libcurl does not fill the buffer for every error; the general text for the code stands in
    // when it is empty.
    const QString reason = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result)).left(999);
    writelog("folderAlertStruct::sendAlert callURL (host: %s, url : %s), internet error (%lu): %s", host, target.path,
             static_cast<unsigned long>(result), reason);
    return false;
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // An HTTP error status is still a completed transfer for libcurl, hence the separate check. A
  // 302 counts as success, since redirects are not followed.
  if (status >= 400) {
    writelog("folderAlertStruct::sendAlert callURL (host: %s, url : %s), failed: the server answered HTTP %i", host,
             target.path, int(status));
    return false;
  }
  debugLog("folderAlertStruct::sendAlert callURL host: %s, url : %s", host, target.path);
  return true;
}
