// Connection time-outs in seconds under an attribute prefix ("http", "ftp"),
// one row each (timeOutRows), read from and written to the root element of
// the settings.
#pragma once

#include "model/xml/SettingRows.h"
#include "model/xml/XmlAttributes.h"

#include <QString>

#include <span>

struct timeOutsType {
  // The rows' start values.
  explicit timeOutsType(QString prefix);

  quint32 connect;
  quint32 receive;
  quint32 send;
  QString prefix;

  // Older versions stored milliseconds: above 1,000 is divided by 1,000,
  // 501..1,000 becomes 60, 0 becomes 30.
  static quint32 toSeconds(quint64 value);

  void readXML(const XmlAttributes& element);
  // ` <p>connecttimeout="5" <p>sendtimeout="20" <p>receivetimeout="20"` (no trailing blank).
  void writeXML(QString& text) const;
};

using TimeOutRow = SettingRow<timeOutsType>;
// Every row in the order they are written (behind the record's prefix).
std::span<const TimeOutRow> timeOutRows();
