/*
 * Finds the metrics of a standard font by the name a document gives it. The name loses its subset
 * tag, passes through the alias table and must then equal an entry of the font table, whose
 * position picks a slot in two static arrays. The first request for a slot parses its AFM file
 * under call_once; later requests, from any thread, get the same pointer, still owned by the
 * array. A failed read leaves null in the slot and is not tried again.
 */
#include "pdf/StandardFontMetrics.h"

#include <QFile>

#include <map>
#include <memory>
#include <mutex>

namespace pdf {
namespace {

struct StandardFont {
  const char* name;
  const char* afm;
};

// An entry's position is also its index into `once` and `loaded`, which take their size from this
// table.
constexpr std::array<StandardFont, 14> standardFonts = {{
    {"Helvetica", "NimbusSans-Regular"},
    {"Helvetica-Bold", "NimbusSans-Bold"},
    {"Helvetica-Oblique", "NimbusSans-Italic"},
    {"Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
    {"Times-Roman", "NimbusRoman-Regular"},
    {"Times-Bold", "NimbusRoman-Bold"},
    {"Times-Italic", "NimbusRoman-Italic"},
    {"Times-BoldItalic", "NimbusRoman-BoldItalic"},
    {"Courier", "NimbusMonoPS-Regular"},
    {"Courier-Bold", "NimbusMonoPS-Bold"},
    {"Courier-Oblique", "NimbusMonoPS-Italic"},
    {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic"},
    {"Symbol", "StandardSymbolsPS"},
    {"ZapfDingbats", "D050000L"},
}};

// Names that documents use for the same fonts (the common Windows names).
const std::map<QByteArray, QByteArray>& aliases() {
  // Looked up a single time per request, so a value here must be a name in standardFonts, not
  // another alias.
  static const std::map<QByteArray, QByteArray> table = {
      {"Arial", "Helvetica"},
      {"Arial,Bold", "Helvetica-Bold"},
      {"Arial,Italic", "Helvetica-Oblique"},
      {"Arial,BoldItalic", "Helvetica-BoldOblique"},
      {"ArialMT", "Helvetica"},
      {"Arial-BoldMT", "Helvetica-Bold"},
      {"Arial-ItalicMT", "Helvetica-Oblique"},
      {"Arial-BoldItalicMT", "Helvetica-BoldOblique"},
      {"Helvetica-Italic", "Helvetica-Oblique"},
      {"Helvetica-BoldItalic", "Helvetica-BoldOblique"},
      {"TimesNewRoman", "Times-Roman"},
      {"TimesNewRoman,Bold", "Times-Bold"},
      {"TimesNewRoman,Italic", "Times-Italic"},
      {"TimesNewRoman,BoldItalic", "Times-BoldItalic"},
      {"TimesNewRomanPSMT", "Times-Roman"},
      {"Times", "Times-Roman"},
      {"CourierNew", "Courier"},
      {"CourierNew,Bold", "Courier-Bold"},
      {"CourierNewPSMT", "Courier"},
  };
  return table;
}

// Returns null only when the file cannot be opened; a file without the expected lines gives zeros
// and empty tables.
std::unique_ptr<StandardFontMetrics> readAfm(const QByteArray& baseName, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  auto metrics = std::make_unique<StandardFontMetrics>();
  metrics->baseName = baseName;
  metrics->symbolic = baseName == "Symbol" || baseName == "ZapfDingbats";
  while (!file.atEnd()) {
    const QByteArray line = file.readLine(4096).trimmed();
    // For example, "C 32 ; WX 278 ; N space ; B 0 0 0 0 ;" stores width 278 under "space" and puts
    // "space" in encoding slot 32. The blank in the test keeps "CapHeight" lines out of this
    // branch.
    if (line.startsWith("C ")) {
      // C code ; WX width ; N name ; B ...
      int code = -1, width = 0;
      QByteArray name;
      for (const QByteArray& field : line.split(';')) {
        const QList<QByteArray> words = field.simplified().split(' ');
        if (words.size() < 2) continue;
        if (words[0] == "C") code = words[1].toInt();
        else if (words[0] == "WX") width = words[1].toInt();
        else if (words[0] == "N") name = words[1];
      }
      if (name.isEmpty()) continue;
      metrics->widthByName.insert(name, width);
      // A glyph outside the font's own encoding has code -1: its width is kept by name, but it
      // gets no slot.
      if (code >= 0 && code < 256) metrics->builtInEncoding[std::size_t(code)] = name;
    } else if (line.startsWith("Ascender ")) {
      metrics->ascent = line.mid(9).trimmed().toInt();
    } else if (line.startsWith("Descender ")) {
      metrics->descent = line.mid(10).trimmed().toInt();
    } else if (line.startsWith("CapHeight ")) {
      metrics->capHeight = line.mid(10).trimmed().toInt();
    } else if (line.startsWith("ItalicAngle ")) {
      metrics->italicAngle = line.mid(12).trimmed().toDouble();
    } else if (line.startsWith("FontBBox ")) {
      const QList<QByteArray> v = line.mid(9).simplified().split(' ');
      for (int i = 0; i < 4 && i < v.size(); ++i) metrics->bbox[std::size_t(i)] = v[i].toInt();
    }
  }
  // The URW files leave the vertical metrics 0; the font box stands in.
  if (metrics->ascent == 0) metrics->ascent = metrics->bbox[3];
  if (metrics->descent == 0) metrics->descent = metrics->bbox[1];
  // Must follow the ascent fallback, so that it copies the replaced value and not 0.
  if (metrics->capHeight == 0) metrics->capHeight = metrics->ascent;
  return metrics;
}

}  // namespace

QString standardFontMetricsFolder() {
  // An empty variable counts as unset. Loading asks for the folder per font, so a later change
  // reaches only fonts not yet requested.
  const QByteArray overridden = qgetenv("VANDREL_AFM_FOLDER");
  return overridden.isEmpty() ? QStringLiteral("/usr/share/fonts/type1/urw-base35") : QString::fromLocal8Bit(overridden);
}

const StandardFontMetrics* standardFontMetrics(const QByteArray& fontName) {
  QByteArray name = fontName;
  // "ABCDEF+Arial" becomes "Arial", which the alias step turns into "Helvetica"; the tag must go
  // first or the alias would not be found.
  if (name.size() > 7 && name[6] == '+') name = name.mid(7);
  if (const auto alias = aliases().find(name); alias != aliases().end()) name = alias->second;
  std::size_t index = standardFonts.size();
  for (std::size_t i = 0; i < standardFonts.size(); ++i) {
    if (name == standardFonts[i].name) index = i;
  }
  // Unknown names must leave here, as `index` is then one past the end of the arrays below.
  if (index == standardFonts.size()) return nullptr;
  // Read once per font; never changed afterwards.
  static std::array<std::once_flag, standardFonts.size()> once;
  static std::array<std::unique_ptr<StandardFontMetrics>, standardFonts.size()> loaded;
  std::call_once(once[index], [index] {
    loaded[index] = readAfm(standardFonts[index].name,
                            standardFontMetricsFolder() + QLatin1Char('/') + QLatin1String(standardFonts[index].afm) +
                                QStringLiteral(".afm"));
  });
  return loaded[index].get();
}

}  // namespace pdf
