// Metrics of the 14 standard fonts that a PDF may name without embedding
// them, read from the metric-compatible URW fonts' AFM files (Debian
// fonts-urw-base35). Each font's metrics are read once per process and are
// immutable afterwards, so any thread may use them.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>

namespace pdf {

struct StandardFontMetrics {
  QByteArray baseName;                 // the standard name, e.g. "Helvetica-Bold"
  QHash<QByteArray, int> widthByName;  // glyph name -> advance in 1/1000 em
  std::array<QByteArray, 256> builtInEncoding;  // code -> glyph name (the font's own encoding)
  int ascent = 0, descent = 0, capHeight = 0;
  double italicAngle = 0;
  std::array<int, 4> bbox{};
  bool symbolic = false;  // Symbol and ZapfDingbats
};

// The metrics of a standard font by its name (aliases such as "Arial,Bold"
// and "TimesNewRoman" included; a subset tag is ignored); null when the
// name is not a standard font or its metrics file cannot be read.
const StandardFontMetrics* standardFontMetrics(const QByteArray& fontName);

// The folder of the AFM files (an installation may move it).
QString standardFontMetricsFolder();

}  // namespace pdf
