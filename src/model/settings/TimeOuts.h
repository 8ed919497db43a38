// Connection time-outs in seconds under an attribute prefix ("http", "ftp"),
// read from and written to the root element of the settings.
#pragma once

#include "model/xml/XmlAttributes.h"

#include <QString>

struct timeOutsType {
  explicit timeOutsType(QString prefix) : prefix(std::move(prefix)) {}

  quint32 connect = 5;
  quint32 receive = 20;
  quint32 send = 20;
  QString prefix;

  // Older versions stored milliseconds: above 1,000 is divided by 1,000,
  // 501..1,000 becomes 60, 0 becomes 30.
  static quint32 toSeconds(quint64 value);

  void readXML(const XmlAttributes& element);
  // ` <p>connecttimeout="5" <p>sendtimeout="20" <p>receivetimeout="20"` (no trailing blank).
  void writeXML(QString& text) const;
  // The HTTP client never runs with less than 5, 20 and 20 seconds.
  void applyHttpMinimums();
};
