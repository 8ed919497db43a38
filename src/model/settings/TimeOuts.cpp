#include "model/settings/TimeOuts.h"

#include "platform/Format.h"

quint32 timeOutsType::toSeconds(quint64 value) {
  if (value > 1000) return static_cast<quint32>(std::min<quint64>(value / 1000, UINT32_MAX));
  if (value > 500) return 60;
  if (value == 0) return 30;
  return static_cast<quint32>(value);
}

void timeOutsType::readXML(const XmlAttributes& element) {
  const auto read = [&](const char* name, quint32& target) {
    if (const auto value = element.attribute(prefix + QLatin1String(name))) {
      target = toSeconds(static_cast<quint64>(std::max<qint64>(0, leadingDecimal(*value))));
    }
  };
  read("connecttimeout", connect);
  read("sendtimeout", send);
  read("receivetimeout", receive);
}

void timeOutsType::writeXML(QString& text) const {
  text += platform::formatText(" %sconnecttimeout=\"%lu\" %ssendtimeout=\"%lu\" %sreceivetimeout=\"%lu\"", prefix,
                               connect, prefix, send, prefix, receive);
}

void timeOutsType::applyHttpMinimums() {
  connect = std::max<quint32>(connect, 5);
  receive = std::max<quint32>(receive, 20);
  send = std::max<quint32>(send, 20);
}
