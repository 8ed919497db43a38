/*
 * Keeps SMS messages in a queue guarded by mutex_ and sends them one by one from the front over a
 * single session. sendSMS copies the front message and lets the lock go for the transfer, so
 * queueSMS can add messages meanwhile. An answer of the gateway removes the message; a transfer
 * error leaves it and ends the run.
 */
#include "engine/quorvane/SmsGateway.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "engine/quorvane/CVandrelInternetSession.h"

void SmsGateway::queueSMS(smsMessageStruct message) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(message));
}

std::size_t SmsGateway::queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

int SmsGateway::sendSMS(bool raise, const std::stop_token& cancel) {
  QuorvaneEndpoint gateway;
  gateway.hostname = settings_.host;
  gateway.port = settings_.port;
  gateway.connectTimeout = gateway.receiveTimeout = gateway.sendTimeout = settings_.timeoutSeconds;
  CVandrelInternetSession session(QStringLiteral("Vandrel"), gateway, [&cancel] { return !cancel.stop_requested(); });
  int sent = 0;
  QString firstFailure;
  for (;;) {
    smsMessageStruct message;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) break;
      message = queue_.front();
    }
    const auto query = [&](const QString& password) {
      return QStringLiteral("/?username=%1&password=%2&to=%3&message=%4")
          .arg(urlEncodeValue(settings_.username), password, urlEncodeValue(message.recipient),
               urlEncodeLow(message.text));
    };
    try {
      const HttpReply reply = session.get(query(urlEncodeValue(settings_.password)));
      debugLog("CPolling::sendSMS url : %s", query(QStringLiteral("****")));
      if (reply.status >= 200 && reply.status < 300) {
        ++sent;
      } else {
        const QString text = platform::formatText("SMS to %s failed, the gateway answered HTTP %i", message.recipient,
                                                  static_cast<int>(reply.status));
        writelog("%s", text);
        // A refusal does not stop the run: the rest is still tried, and with raise the first text
        // is thrown at the end.
        if (firstFailure.isEmpty()) firstFailure = text;
      }
      // Any HTTP answer takes the message off the queue. queueSMS only appends, so the front is
      // still the message just sent as long as one sendSMS runs at a time.
      std::lock_guard lock(mutex_);
      queue_.pop_front();
    } catch (const InternetError& e) {
      const QString text = platform::formatText("internet error (%lu / %x): %s", static_cast<unsigned long>(e.code()),
                                                e.code(), e.message());
      debugLog("CPolling::sendSMS %s internet error (%lu): %s", message.recipient,
               static_cast<unsigned long>(e.code()), e.message());
      if (raise) throwW("%s", text);
      return sent;
    }
  }
  if (raise && !firstFailure.isEmpty()) throwW("%s", firstFailure);
  return sent;
}
