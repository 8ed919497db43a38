// The settings of one Korvenda publication (`korvendaStruct`, attributes
// beginning with "kv") and its two points in time (`timestampStruct`), read
// from the element that owns them: a Publish action or a Korvenda entry of a
// prefix list.
#pragma once

#include "model/xml/KeptXml.h"
#include "model/settings/PositionRules.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace actions {

struct timestampStruct {
  enum Kind { fromFileName = 0, immediately = 1, atHour = 2 };  // immediately: "never" for a removal

  explicit timestampStruct(const QString& prefix) : prefix(prefix), position(prefix) {}

  QString prefix;
  int type = immediately;
  int hour = 0;
  int day = -1;  // -1 any day, 0 Sunday to 6 Saturday
  int addHours = 0;
  forwardType position;  // kind 0: where the time stands in the file name

  // A missing number reads as 0.
  void readXML(const XmlAttributes& element);
  // The point in time for a file name; `base` stands for "now" (kind 1) and
  // is the day kind 2 counts from. Throws CWException (kind 0, not found).
  QDateTime extract(const QString& fileName, const QDateTime& base) const;
};

struct korvendaStruct {
  static constexpr qsizetype maxTitleLength = 499;

  QString title;
  forwardType titlePosition{QStringLiteral("kvtitle")};
  bool useExtractTitle = false;
  int language = 0;  // index into korvendaLanguages()
  forwardType languagePosition{QStringLiteral("kvlang")};
  bool useExtractLanguage = false;
  bool useSkin = false, useGroup = false, useStaticLink = false;
  int skinId = 0, groupId = 0, staticLinkId = 0;
  bool vectorize = false, displayArchive = false, displayIntoArchive = false, deleteOnUnpublish = false;
  timestampStruct publishFrom{QStringLiteral("kvfrom")};
  timestampStruct removeAt{QStringLiteral("kvto")};

  // Missing flags are off, missing numbers 0; a missing title leaves the
  // title as it is; a longer title is cut.
  void readXML(const XmlAttributes& element);
  // The record of attributes kept as read.
  static korvendaStruct fromAttributes(const KeptAttributes& attributes);
  // Sets the record's attributes in `attributes` (others stay as they are).
  void writeTo(KeptAttributes& attributes) const;
  // The configuration errors; `label` goes where the texts have "%s".
  QStringList check(const QString& label) const;
};

// "EN", "DK", "NO", "SE", "FR", "ES", "DE": the language codes by index.
const QStringList& korvendaLanguages();

// "%Y-%m-%d %H:%M" in local time.
QString formatMinuteTime(const QDateTime& time);

}  // namespace actions
