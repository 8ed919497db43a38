/*
 * Turns the replacement elements of an XML text into change records. readReplacements() walks the
 * XML and has readXML() fill one record per element; numbers are read leniently, with 0 for what
 * is missing or unreadable. readXML() lines the sent positions up with the characters, spreads
 * ligatures into letters, and then derives start, width and direction from the result, so the
 * expansion has to be finished before the geometry is taken.
 */
#include "pdf/PdfChange.h"

#include "pdf/PdfTextFont.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace pdf {

// Rounds towards positive infinity, also below zero: 12.00001 becomes 12.0001 and -1.23456 becomes
// -1.2345.
double roundUp4(double v) { return std::ceil(v * 10000) / 10000; }

namespace {

// The text's leading number as the C library reads it: blanks and a plus
// sign skipped, the number taken and whatever follows ignored ("12.5pt" is
// 12.5), no number 0. The decimal point is "." whatever the locale.
template <class Number>
Number leadingNumber(QStringView text) {
  // Held in a variable because the pointers below point into it.
  const QByteArray bytes = text.trimmed().toLatin1();
  const char* first = bytes.constData();
  const char* const last = first + bytes.size();
  // from_chars() takes a minus sign but no plus.
  if (first != last && *first == '+') ++first;
  Number value{};
  // A number out of the type's range also ends here and gives 0.
  if (std::from_chars(first, last, value).ec != std::errc()) return Number{};
  return value;
}

double leadingReal(QStringView text) {
  // from_chars() accepts "inf" and "nan", which would spread through all later geometry.
  const double value = leadingNumber<double>(text);
  return std::isfinite(value) ? value : 0;
}

// As the C library's atoi ("2.0" is 2), held to the range of an int.
int leadingInteger(QStringView text) {
  // Read wider than int so that the clamp has something to hold: "3000000000" gives 2147483647.
  return int(std::clamp<long long>(leadingNumber<long long>(text), std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::max()));
}

double real(const QXmlStreamAttributes& a, const char* name) { return leadingReal(a.value(QLatin1String(name))); }

std::vector<double> reals(const QXmlStreamAttributes& a, const char* name) {
  std::vector<double> values;
  const QStringView text = a.value(QLatin1String(name));
  if (text.isEmpty()) return values;
  // An empty part counts as 0 and keeps its place: "1;;3" gives 1, 0, 3, so later values stay with
  // their characters.
  for (const QStringView part : text.split(u';')) values.push_back(leadingReal(part));
  return values;
}

}  // namespace

void pdfChangeType::readXML(const QXmlStreamAttributes& a) {
  hasExistingText = a.hasAttribute(QLatin1String("orgtext"));
  existingText = a.value(QLatin1String("orgtext")).toString();
  glyphCount = 1;
  if (hasExistingText) {
    glyphCount = int(existingText.size());
    for (const QChar c : existingText) {
      // Counts letters after expansion, so that the positions get their final size at once and the
      // shifting below needs no growth.
      if (const Ligature* l = ligatureOf(c)) glyphCount += int(std::strlen(l->letters)) - 1;
    }
  }
  newText = a.value(QLatin1String("newtext")).toString();
  newTextLength = int(newText.size());
  replacementType = leadingInteger(a.value(QLatin1String("replacementtype")));
  newFontName = a.value(QLatin1String("newfontname")).toString();
  hasNewColour = a.hasAttribute(QLatin1String("newcolor"));
  newColour = leadingInteger(a.value(QLatin1String("newcolor")));
  fontSize = roundUp4(real(a, "fontsize"));
  newFontSize = a.hasAttribute(QLatin1String("newfontsize")) ? roundUp4(real(a, "newfontsize")) : 0;
  rotation = roundUp4(real(a, "rotation"));

  // One value per character as sent (a ligature has one); values beyond
  // the characters are ignored, missing ones are 0.
  glyphPositions.assign(std::size_t(std::max(glyphCount, 1)), Point{});
  const std::vector<double> xs = reals(a, "x"), ys = reals(a, "y");
  for (std::size_t i = 0; i < glyphPositions.size(); ++i) {
    if (i < xs.size()) glyphPositions[i].x = xs[i];
    if (i < ys.size()) glyphPositions[i].y = ys[i];
  }
  if (hasExistingText) {
    // Expand ligatures: the letters behind one take the positions between
    // its own and the next one's.
    QString expanded;
    // Index of the current letter in the expanded text; positions before it are final.
    std::size_t index = 0;
    for (const QChar c : existingText) {
      const Ligature* l = ligatureOf(c);
      if (!l) {
        expanded += c;
        ++index;
        continue;
      }
      const int n = int(std::strlen(l->letters));
      expanded += QLatin1String(l->letters);
      // Shift the positions behind it n - 1 places back.
      for (std::size_t k = glyphPositions.size() - 1; k >= index + std::size_t(n); --k) {
        // Runs from the back so that each source is read before it is overwritten. For "a", an fi
        // ligature and "b" sent with x at 0, 5 and 11, the array starts as 0, 5, 11, 0 and the
        // shift makes the last entry 11; the "i" then gets 8, halfway from 5 to 11.
        glyphPositions[k] = glyphPositions[k - std::size_t(n - 1)];
      }
      const Point lig = glyphPositions[index];
      const std::size_t nextIndex = index + std::size_t(n);
      // A ligature at the end of the text has no next position, so its letters share its own.
      const Point next = nextIndex < glyphPositions.size() ? glyphPositions[nextIndex] : lig;
      for (int k = 1; k < n; ++k) {
        const double t = double(k) / n;
        glyphPositions[index + std::size_t(k)] = {lig.x + (next.x - lig.x) * t, lig.y + (next.y - lig.y) * t};
      }
      index += std::size_t(n);
    }
    existingText = expanded;
  }
  // front() and back() are valid even for an empty orgtext, as the array was given at least one
  // entry.
  start = glyphPositions.front();
  width = hasExistingText ? distance(glyphPositions.front(), glyphPositions.back()) : real(a, "width");
  // Written as a negation so that a NaN fails as well.
  if (!(width > 0.00001)) throw TextJobError(QStringLiteral("xml must contain width larger zero"));
  dx = width * std::cos(rotation);
  dy = width * std::sin(rotation);
  // The attribute newx decides alone: without it newy is ignored, and with it a missing newy is 0.
  newPosition = a.hasAttribute(QLatin1String("newx")) ? Point{real(a, "newx"), real(a, "newy")} : start;
  // True within about 45 degrees of the horizontal, in either reading direction. The angle was
  // rounded up before: 0.785398 has become 0.7854 and counts as steep.
  nearHorizontal = std::abs(rotation) <= 0.7853981625 || std::abs(rotation) >= 2.3561944875;
}

// An empty font name and a size of 0 mean "as before". The comparisons are exact, which works for
// the position because newPosition is a copy of start when no new one was sent.
bool pdfChangeType::needsOwnPiece(const QString& runFontName, double runFontSize) const {
  return (!newFontName.isEmpty() && newFontName != runFontName) || (newFontSize != 0 && newFontSize != runFontSize) ||
         newPosition.x != start.x || newPosition.y != start.y;
}

void readReplacements(std::vector<std::unique_ptr<pdfChangeType>>& changes, const QByteArray& xml) {
  QXmlStreamReader reader(xml);
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    if (reader.name().compare(QLatin1String("replacement"), Qt::CaseInsensitive) != 0) continue;
    auto change = std::make_unique<pdfChangeType>();
    change->readXML(reader.attributes());
    // Appended only once readXML() has succeeded, so a failing change leaves no half-filled
    // record.
    changes.push_back(std::move(change));
    // Moves past the element's content, so a replacement nested in another is not read.
    reader.skipCurrentElement();
  }
  // XML that ends too early is accepted with the changes found so far, which also makes empty
  // input mean no changes.
  if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
    throw TextJobError(QStringLiteral("The replacements cannot be read: %1").arg(reader.errorString()));
  }
}

}  // namespace pdf
