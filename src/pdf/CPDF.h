// One PDF text job (`CPDF`): the change list, the text runs of page 1, the
// font records, and the replacement of texts (`changeText`) and extraction
// of embedded fonts (`openInput`). Built on the caller's stack for one job;
// everything it holds is its own (no state is shared between jobs), so jobs
// on different threads do not meet.
#pragma once

#include "pdf/FontSettings.h"
#include "pdf/PdfChange.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfRun.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace pdf {

class NamedFont;
class NamedFontLoader;
class TextFont;

// A font record: a font of the document or one loaded by name.
struct pdfFontType {
  int status = 2;  // 0 document font, 1 loaded by name, 2 not available
  std::shared_ptr<const TextFont> documentFont;
  std::shared_ptr<NamedFont> named;
  QString name;  // without subset tag, at most 64 characters
  bool subset = false;
  double widestGlyph = 0;
  QByteArray resourceName;  // where a loaded font stands in the written page
  QByteArray documentFontProgram;  // the embedded program's bytes, once read
};

class CPDF {
 public:
  explicit CPDF(FontSettings settings = {}, TraceSink trace = {});
  ~CPDF();
  CPDF(const CPDF&) = delete;
  CPDF& operator=(const CPDF&) = delete;

  std::vector<std::unique_ptr<pdfChangeType>>& changes() { return changes_; }
  // Appends the `replacement` elements of an XML text to the change list.
  void readReplacements(const QByteArray& xml) { pdf::readReplacements(changes_, xml); }
  const QString& warnings() const { return warnings_; }
  void warn(const QString& text);

  // Writes `output`: `input` with the changes applied on page 1. Throws
  // TextJobError, or StreamTooLarge for a stream that decodes past its
  // limit; the output is then not written. Runs once per object.
  void changeText(const QString& input, const QString& output);
  // Removes changes whose glyph positions meet an earlier change's.
  void checkOverlaps();
  // Writes the embedded fonts of `path` into the Fonts folder. Throws
  // TextJobError "Could not open PDF %s: the file is damaged" (fail now) when it cannot
  // open the file, and DocumentTooLarge when a stream decodes past its limit
  // or the document passes a cap of its fonts. `stopRequested` is asked
  // before each font: once it says yes the job ends there and returns false.
  bool openInput(const QString& path, const std::function<bool()>& stopRequested = {});
  void clear();

  // Font records.
  pdfFontType* fontOfRun(const std::shared_ptr<const TextFont>& font);
  pdfFontType* fontByName(const QString& name, pdfFontType* fallback);
  bool extractFont(pdfFontType& record, const QString& documentPath);
  int codePage() const { return codePage_; }

 private:
  QByteArray programOf(const pdfFontType& record);
  void readingPass(const PageText& page);
  void joinContinuedChanges();
  QByteArray writeRun(pdfRunType& run, class TextOutput& out);
  QByteArray writeNewTexts(class TextOutput& out);
  void trace(const QString& text) const {
    if (trace_) trace_(text);
  }
  void loadByName(pdfFontType& record, const QString& requested);
  void applyMatches(pdfRunType& run);
  void chooseCodePage();

  FontSettings settings_;
  TraceSink trace_;
  std::vector<std::unique_ptr<pdfChangeType>> changes_;
  std::vector<std::unique_ptr<pdfRunType>> changedRuns_;
  std::vector<std::unique_ptr<pdfRunType>> placementRuns_;
  std::map<const TextFont*, std::unique_ptr<pdfFontType>> documentFonts_;
  std::vector<std::unique_ptr<pdfFontType>> fontsByName_;
  pdfFontType* currentFont_ = nullptr;
  std::unique_ptr<NamedFontLoader> loader_;
  QString warnings_;
  QString path_;
  PdfDocument* document_ = nullptr;  // during a job: the document read
  int codePage_ = 1252;
  bool convertExtractedFonts_ = true;
};

// The name of a font record: without a subset tag ("ABCDEF+Name" or
// "Name+ABCDEF"), at most 64 characters; `subset` says whether it had one.
QString fontRecordName(const QByteArray& documentName, bool* subset);
// Family and style (0 regular, 1 italic, 2 bold, 3 bold italic) of a font
// name for loading: "Arial,BoldItalic" is Arial with style 3.
std::pair<QString, int> parseFontName(const QString& name);

}  // namespace pdf
