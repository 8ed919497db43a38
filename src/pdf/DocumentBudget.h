// The work one document may ask of the text layer, across all its fonts and
// content: fonts built, width and map entries read, content bytes tokenised.
// Each font or stream has caps of its own, but a small file can name
// thousands of fonts or draw one form a hundred thousand times, each within
// them; past a cap of the whole document the file is hostile and fails at
// once with DocumentTooLarge naming the cap, instead of being worked through
// for minutes or gigabytes.
#pragma once

#include "pdf/PdfError.h"

#include <QtGlobal>

namespace pdf {

class DocumentBudget {
 public:
  static constexpr int maxFonts = 2048;
  static constexpr qsizetype maxWidthEntries = 2 * 1024 * 1024;
  static constexpr qsizetype maxMapEntries = 1024 * 1024;
  static constexpr qsizetype maxContentBytes = 16 * 1024 * 1024;

  // Each throws DocumentTooLarge once the document passes its cap.
  void addFont();
  void addWidthEntries(qsizetype count);
  void addMapEntries(qsizetype count);
  // Content about to be tokenised (a page's, or a form's each time it is drawn).
  void addContentBytes(qsizetype count);

 private:
  int fonts_ = 0;
  qsizetype widthEntries_ = 0;
  qsizetype mapEntries_ = 0;
  qsizetype contentBytes_ = 0;
};

}  // namespace pdf
