/*
 * Keeps running totals of one document's work and throws DocumentTooLarge from the call that takes
 * a total past its cap. A total that lands exactly on the cap still passes: font 2048 is accepted,
 * font 2049 throws.
 */
#include "pdf/DocumentBudget.h"

namespace pdf {

void DocumentBudget::addFont() {
  if (++fonts_ > maxFonts) throw DocumentTooLarge(QStringLiteral("the document has more than %1 fonts").arg(maxFonts));
}

void DocumentBudget::addWidthEntries(qsizetype count) {
  // Added before the test, so the total keeps the share that broke the cap.
  widthEntries_ += count;
  if (widthEntries_ > maxWidthEntries) {
    throw DocumentTooLarge(QStringLiteral("the fonts of the document give more than %1 widths").arg(maxWidthEntries));
  }
}

void DocumentBudget::addMapEntries(qsizetype count) {
  mapEntries_ += count;
  if (mapEntries_ > maxMapEntries) {
    throw DocumentTooLarge(QStringLiteral("the character maps of the document hold more than %1 entries").arg(maxMapEntries));
  }
}

void DocumentBudget::addContentBytes(qsizetype count) {
  contentBytes_ += count;
  if (contentBytes_ > maxContentBytes) {
    throw DocumentTooLarge(
        QStringLiteral("the content to read for text (forms count each time they are drawn) passes %1 bytes")
            .arg(maxContentBytes));
  }
}

}  // namespace pdf
