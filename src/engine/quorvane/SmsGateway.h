// SMS alerts through the gateway: an HTTP GET of
// "?username=U&password=P&to=R&message=M" on the gateway host. Messages wait
// in a queue until sent; a gateway that answers an error status is a failed
// send, logged as such (the message is dropped, it would fail again).
#pragma once

#include <QString>

#include <deque>
#include <mutex>
#include <stop_token>

struct SmsGatewaySettings {
  QString host = QStringLiteral("sms.quorvane.net");
  int port = 80;
  QString username;  // alertsmsusername
  QString password;  // alertsmspassword
  int timeoutSeconds = 20;
};

struct smsMessageStruct {
  QString text;
  QString recipient;
};

class SmsGateway {
 public:
  explicit SmsGateway(SmsGatewaySettings settings) : settings_(std::move(settings)) {}

  void queueSMS(smsMessageStruct message);
  std::size_t queued() const;
  // Sends every queued message. A transfer error keeps the rest queued for
  // the next call. With `raise`, the first failure is thrown as CWException.
  // Returns the number of messages the gateway accepted. `cancel` aborts the
  // transfer under way (a transfer error).
  int sendSMS(bool raise, const std::stop_token& cancel = {});

 private:
  SmsGatewaySettings settings_;
  mutable std::mutex mutex_;
  std::deque<smsMessageStruct> queue_;
};
