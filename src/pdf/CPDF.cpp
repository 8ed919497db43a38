/*
 * Manages the fonts and pending text changes of a PDF job: it extracts embedded fonts to the fonts
 * folder, finds installed fonts by name, drops changes that overlap and picks a code page.
 * openInput walks the page resources and hands the embedded fonts it builds to extractFont;
 * loadByName falls back on the same extraction when a font is not installed. fontOfRun and
 * fontByName update currentFont_, which loadByName reads, so the order of those calls matters. The
 * font records are owned here, and the raw pointers handed out end with clear.
 */
#include "pdf/CPDF.h"

#include "io/AsideFile.h"
#include "pdf/PdfNamedFont.h"
#include "pdf/PdfTextFont.h"
#include "pdf/QpdfDocument.h"
#include "pdf/QpdfText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

namespace pdf {

namespace {

constexpr int maxFontName = 64;
constexpr qsizetype maxFontProgram = 64 * 1024 * 1024;

bool printable(QChar c) { return c.unicode() >= u'!' && c.unicode() < 0x7F; }

// A font name as a file name: letters, digits, "-", "_" and "." only.
QString fileSafe(const QString& name) {
  QString safe;
  for (const QChar c : name) safe += (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'-' || c == u'_' ? c : QChar(u'_');
  if (safe.isEmpty() || safe.startsWith(u'.')) safe.prepend(u'_');
  return safe;
}

// Status 0 marks a font taken from the document; loadByName sets 1 for a loaded font and 2 for one
// not found. font must not be null.
std::unique_ptr<pdfFontType> documentFontRecord(const std::shared_ptr<const TextFont>& font) {
  auto record = std::make_unique<pdfFontType>();
  record->status = 0;
  record->documentFont = font;
  record->name = fontRecordName(font->baseFont(), &record->subset);
  return record;
}

// Pages share resource and font dictionaries, direct ones too (inherited
// from the page tree): each is read once, or every page would build again
// the fonts the first one built (pages times fonts).
class FirstVisits {
 public:
  bool first(QPDFObjectHandle object) {
    if (object.isIndirect()) return seen_.insert(object.getObjGen()).second;
    if (!seenDirect_.insert(object.getObjectPtr()).second) return false;
    held_.push_back(object);  // its address stays its own while the visits last
    return true;
  }

 private:
  std::set<QPDFObjGen> seen_;
  std::set<const QPDFObject*> seenDirect_;
  std::vector<QPDFObjectHandle> held_;
};

}  // namespace

// Strips a subset tag from either end: "ABCDEF+Arial" and "Arial+ABCDEF" both give "Arial" and set
// *subset. The front tag may be any six printable characters before a plus, the one at the end
// must be capitals. A null subset is allowed, and the name is cut to 64 characters.
QString fontRecordName(const QByteArray& documentName, bool* subset) {
  QString name = QString::fromLatin1(documentName);
  bool tagged = false;
  if (name.size() > 6) {
    if (name[6] == u'+' && std::all_of(name.begin(), name.begin() + 6, printable)) {
      name = name.mid(7);
      tagged = true;
    } else if ((name[name.size() - 7] == u'+' || name[name.size() - 7] == u'-') &&
               std::all_of(name.end() - 6, name.end(), printable) && name.size() > 7) {
      // Only a tag of six capitals counts at the end ("Arial-BoldMT" keeps its style).
      const QString tail = name.right(6);
      if (std::all_of(tail.begin(), tail.end(), [](QChar c) { return c.isUpper(); })) {
        name.chop(7);
        tagged = true;
      }
    }
  }
  if (subset) *subset = tagged;
  return name.left(maxFontName);
}

// Splits a requested name into family and style flags, 1 for italic and 2 for bold:
// "ABCDEF+Arial,BoldItalic" gives "Arial" and 3. A style that starts with none of the three words
// gives 0.
std::pair<QString, int> parseFontName(const QString& requested) {
  QString name = requested;
  if (name.size() > 7 && name[6] == u'+') name = name.mid(7, maxFontName);
  const qsizetype comma = name.indexOf(u',');
  if (comma < 0) return {name.left(maxFontName), 0};
  const QString style = name.mid(comma + 1);
  int flags = 0;
  // BoldItalic has to be tested before Bold, which it also starts with.
  if (style.startsWith(QLatin1String("BoldItalic"))) flags = 3;
  else if (style.startsWith(QLatin1String("Italic"))) flags = 1;
  else if (style.startsWith(QLatin1String("Bold"))) flags = 2;
  return {name.left(std::min<qsizetype>(comma, maxFontName)), flags};
}

CPDF::CPDF(FontSettings settings, TraceSink trace)
    : settings_(std::move(settings)), trace_(std::move(trace)), loader_(std::make_unique<NamedFontLoader>()) {}

CPDF::~CPDF() { clear(); }

void CPDF::warn(const QString& text) { warnings_ += text.left(4000) + QLatin1Char('\n'); }

void CPDF::clear() {
  changedRuns_.clear();
  placementRuns_.clear();
  changes_.clear();
  currentFont_ = nullptr;
  documentFonts_.clear();
  fontsByName_.clear();
}

void CPDF::checkOverlaps() {
  // Where the glyphs of the changes kept so far stand. A set, not a
  // comparison of every pair of glyphs: an outside file with two changes of
  // a million glyphs each would make 10^12 comparisons. NaN meets nothing,
  // -0 meets 0, as with ==.
  std::set<std::pair<double, double>> taken;
  const auto meets = [&taken](const Point& p) { return !std::isnan(p.x) && !std::isnan(p.y) && taken.count({p.x, p.y}); };
  // Changes are taken in order and the earlier one wins. A refused change leaves no positions
  // behind: with A at (1,1), B at (1,1) and (2,1), and C at (2,1), B is dropped and C stays.
  std::vector<std::unique_ptr<pdfChangeType>> kept;
  for (auto& change : changes_) {
    if (!change->hasExistingText) {
      kept.push_back(std::move(change));
      continue;
    }
    if (std::any_of(change->glyphPositions.begin(), change->glyphPositions.end(), meets)) {
      warn(QStringLiteral("change %1 overlaps with other change").arg(change->existingText));
      continue;
    }
    // Added only after the whole change passed, so a position repeated within one change does not
    // count as an overlap.
    for (const Point& p : change->glyphPositions) {
      if (!std::isnan(p.x) && !std::isnan(p.y)) taken.emplace(p.x, p.y);
    }
    kept.push_back(std::move(change));
  }
  changes_ = std::move(kept);
}

pdfFontType* CPDF::fontOfRun(const std::shared_ptr<const TextFont>& font) {
  // Keyed by address. The record holds a share of the font, so that address cannot be reused by
  // another font while the entry exists.
  auto& record = documentFonts_[font.get()];
  if (!record) record = documentFontRecord(font);
  currentFont_ = record.get();
  return record.get();
}

pdfFontType* CPDF::fontByName(const QString& name, pdfFontType* fallback) {
  // A name that failed before is found here too, with status 2, so it is neither searched nor
  // warned about again.
  for (const auto& record : fontsByName_) {
    if (record->name.compare(name, Qt::CaseInsensitive) == 0) return currentFont_ = record.get();
  }
  // Set before loadByName, which may extract this very font when its name is the requested one.
  currentFont_ = fallback;
  auto record = std::make_unique<pdfFontType>();
  record->name = name;
  loadByName(*record, name);
  fontsByName_.push_back(std::move(record));
  return currentFont_ = fontsByName_.back().get();
}

void CPDF::loadByName(pdfFontType& record, const QString& requested) {
  const auto [family, style] = parseFontName(requested);
  QString why;
  std::shared_ptr<NamedFont> font = loader_->load(family, style, &why);
  // The run's own font that is not installed: extracted from the document
  // into the Fonts folder, then looked for once more.
  if (!font && currentFont_ && currentFont_->status == 0 && currentFont_->name == requested &&
      !settings_.fontsFolder.isEmpty() && extractFont(*currentFont_, path_)) {
    // Registered after the extraction and before the second search, which looks for the file just
    // written.
    loader_->addFontFolder(settings_.fontsFolder);
    font = loader_->load(family, style, &why);
  }
  if (!font) {
    warn(QStringLiteral("Font %1 not found").arg(family));
    if (!why.isEmpty()) trace(QStringLiteral("Font %1 not found, the nearest installed font is %2").arg(family, why));
    record.status = 2;
    return;
  }
  record.status = 1;
  record.named = std::move(font);
}

// Writes the font's program to the fonts folder, under a name made from the record's. True means
// the program is on disk, newly written or already there; a failed conversion only warns and still
// returns true.
bool CPDF::extractFont(pdfFontType& record, const QString& documentPath) {
  if (record.subset) {
    warn(QStringLiteral("Font %1 is embedded as subset and cannot be extracted").arg(record.name));
    return false;
  }
  if (!record.documentFont) return false;
  const FontProgramInfo& program = record.documentFont->program();
  QString extension, target;
  // extension names the file as written; target names the format the converter should make of it.
  // Without a target the file is not converted and goes straight to the fonts folder instead of
  // its org subfolder.
  switch (program.kind) {
    case 0: extension = QStringLiteral("cff"), target = QStringLiteral("pfb"); break;
    case 1: extension = QStringLiteral("cid.cff"), target = QStringLiteral("ttf"); break;
    case 2: extension = QStringLiteral("otf"); break;
    case 9:
      if (program.subKind == 0) extension = QStringLiteral("MM"), target = QStringLiteral("ttf");
      else if (program.subKind == 1 || program.subKind == 2) extension = QStringLiteral("ttf");
      else if (program.subKind == 3) extension = QStringLiteral("pfb");
      else if (program.subKind == 4) extension = QStringLiteral("pt3"), target = QStringLiteral("ttf");
      break;
    default: target = QStringLiteral("ttf"); break;
  }
  if (program.kind == 9 && program.subKind == 3 && program.length3 != 0) {
    trace(QStringLiteral("font.length3 not zero %1 %2 filename %3  %4 %5 ")
              .arg(program.kind).arg(program.subKind).arg(documentPath, record.name, QString::fromLatin1(record.documentFont->baseFont())));
  }
  const QString name = fileSafe(record.name);
  const QString folder = target.isEmpty() ? settings_.fontsFolder : settings_.fontsFolder + QStringLiteral("/org");
  QString path = QStringLiteral("%1/%2.%3").arg(folder, name, extension);
  trace(QStringLiteral("%1 %2 filename %3  %4 %5 ")
            .arg(program.kind).arg(program.subKind).arg(documentPath, record.name, QString::fromLatin1(record.documentFont->baseFont())));
  QByteArray bytes = programOf(record);
  if (program.kind == 9 && program.subKind == 3) bytes = bytes.left(program.length1 + program.length2);
  if (bytes.isEmpty()) {
    trace(QStringLiteral("ZERO fontlength %1 %2 filename %3  %4 %5 ")
              .arg(program.kind).arg(program.subKind).arg(documentPath, record.name, QString::fromLatin1(record.documentFont->baseFont())));
    return false;
  }
  // Same name, other content: a numbered name beside it.
  for (int n = 1; QFileInfo::exists(path); ++n) {
    QFile existing(path);
    // Equal size is checked first to spare reading a file that cannot match. Returning here also
    // means that an unchanged font is not converted again.
    if (existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) return true;
    if (n > 999) return false;
    path = QStringLiteral("%1/%2_%3.%4").arg(folder, name).arg(n, 3, 10, QLatin1Char('0')).arg(extension);
  }
  QDir().mkpath(folder);
  if (!io::writeWholeFile(path, bytes, io::deliveryMode(), false)) {
    trace(QStringLiteral("Could not open font file %1").arg(path));
    return false;
  }
  if (!target.isEmpty() && convertExtractedFonts_) {
    if (settings_.fontForgePath.isEmpty() || !QFileInfo(settings_.fontForgePath).isExecutable() ||
        !settings_.runConverter) {
      warn(QStringLiteral("Font %1 is not converted to %2: the font converter %3 is not installed")
               .arg(record.name, target, settings_.fontForgePath));
    } else {
      // Cuts every extension: "Foo_001.cid.cff" gives "Foo_001". fileSafe leaves no dot in the
      // name itself.
      const QString stem = QFileInfo(path).completeBaseName().section(u'.', 0, 0);
      // Both paths are relative to the fonts folder, which is passed to the converter along with
      // the script. fileSafe lets no quote or backslash into the names, so they cannot end the
      // script's strings.
      const QString script = QStringLiteral("Open(\"org/%1\"); Generate(\"%2.%3\");").arg(QFileInfo(path).fileName(), stem, target);
      if (!settings_.runConverter(settings_.fontForgePath, {QStringLiteral("-lang=ff"), QStringLiteral("-c"), script},
                                  settings_.fontsFolder)) {
        warn(QStringLiteral("Error running fontforge"));
      }
    }
  }
  return true;
}

QByteArray CPDF::programOf(const pdfFontType& record) {
  // A program already held in the record is used as it is; reading it from the file needs
  // document_, which openInput sets and resets again when it ends.
  if (!record.documentFontProgram.isEmpty() || !document_ || !record.documentFont) return record.documentFontProgram;
  const FontProgramInfo& program = record.documentFont->program();
  if (program.objectId == 0) return {};
  return streamData(document_->impl().qpdf.getObjectByID(program.objectId, program.generation), maxFontProgram);
}

// Extracts the embedded fonts of the file at path. False means stopRequested asked to stop, with
// fonts already written left on disk; a file that cannot be opened as a PDF throws TextJobError.
bool CPDF::openInput(const QString& path, const std::function<bool()>& stopRequested) {
  std::optional<PdfDocument> document;
  try {
    document.emplace(PdfDocument::open(path, [this](const QString& w) { trace(QStringLiteral("Warning: %1").arg(w)); }));
  } catch (const PdfError&) {
    throw TextJobError(QString::fromLatin1(damagedPdfText).replace(QLatin1String("%s"), path), true);
  }
  path_ = path;
  document_ = &*document;
  // Resets document_ on every way out, exceptions included, because it points at a local object.
  // Declared after document, so it runs before the document is destroyed.
  struct Forget {
    PdfDocument*& document;
    ~Forget() { document = nullptr; }
  } forget{document_};
  PdfDocument::Impl& impl = document->impl();
  FirstVisits visits;
  FontReading fonts;
  QStringList problems;
  // The resources of the pages, of the forms they draw (at any depth) and
  // of their annotations' appearances; each read once.
  std::vector<QPDFObjectHandle> pending;
  // An appearance entry is either one form or a dictionary with a form for each state; both end up
  // in pending.
  auto appearancesOf = [&](QPDFObjectHandle annotation) {
    QPDFObjectHandle ap = annotation.isDictionary() ? annotation.getKey("/AP") : QPDFObjectHandle::newNull();
    if (!ap.isDictionary()) return;
    for (const char* kind : {"/N", "/R", "/D"}) {
      QPDFObjectHandle appearance = ap.getKey(kind);
      if (appearance.isStream()) {
        pending.push_back(appearance.getDict().getKey("/Resources"));
      } else if (appearance.isDictionary()) {
        for (const auto& state : appearance.getKeys()) {
          if (QPDFObjectHandle one = appearance.getKey(state); one.isStream()) pending.push_back(one.getDict().getKey("/Resources"));
        }
      }
    }
  };
  for (int page = 1; page <= document->pageCount(); ++page) {
    pending.push_back(impl.page(page).getAttribute("/Resources", false));
    QPDFObjectHandle annotations = impl.page(page).getObjectHandle().getKey("/Annots");
    if (annotations.isArray() && visits.first(annotations)) {
      for (QPDFObjectHandle annotation : annotations.aitems()) {
        if (visits.first(annotation)) appearancesOf(annotation);
      }
    }
    // A stack instead of recursion, so nesting depth costs no call stack; visits ends cycles such
    // as a form whose resources name the form itself.
    while (!pending.empty()) {
      QPDFObjectHandle resources = pending.back();
      pending.pop_back();
      if (!resources.isDictionary() || !visits.first(resources)) continue;
      if (QPDFObjectHandle xobjects = resources.getKey("/XObject"); xobjects.isDictionary() && visits.first(xobjects)) {
        for (const auto& key : xobjects.getKeys()) {
          QPDFObjectHandle form = xobjects.getKey(key);
          if (form.isStream() && form.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
            pending.push_back(form.getDict().getKey("/Resources"));
          }
        }
      }
      QPDFObjectHandle fontDictionaries = resources.getKey("/Font");
      // Comes after the forms were queued, so resources without fonts still lead to the fonts of
      // their forms.
      if (!fontDictionaries.isDictionary() || !visits.first(fontDictionaries)) continue;
      for (const auto& key : fontDictionaries.getKeys()) {
        QPDFObjectHandle dict = fontDictionaries.getKey(key);
        // Only a font that embeds its program is built: the others cost a look at their descriptor.
        if (!dict.isDictionary() || !visits.first(dict) || !TextFontBuilder::embedsProgram(dict)) continue;
        if (stopRequested && stopRequested()) return false;
        const std::shared_ptr<const TextFont> font = TextFontBuilder::build(dict, problems, fonts);
        const FontProgramInfo& program = font->program();
        if (program.objectId == 0) continue;  // not embedded
        // Written out and let go: a document's fonts are not all held at once.
        extractFont(*documentFontRecord(font), path);
      }
    }
  }
  for (const QString& problem : problems) trace(QStringLiteral("Warning: %1").arg(problem));
  impl.passWarnings();
  return true;
}

void CPDF::chooseCodePage() {
  QString characters;
  auto collect = [&](const QString& text) {
    for (const QChar c : text) {
      // Each character is taken once, so the count of missing ones is of distinct characters, not
      // of occurrences.
      if (c.unicode() >= 32 && !characters.contains(c)) characters += c;
    }
  };
  for (const auto& run : changedRuns_) {
    // Pieces before the first changed one are left out; a negative index counts as 0.
    for (std::size_t p = std::size_t(std::max(run->firstChangedPiece, 0)); p < run->pieces.size(); ++p) collect(run->pieces[p].text);
  }
  // New texts are written in the same code page.
  for (const auto& change : changes_) {
    if (!change->hasExistingText) collect(change->newText);
  }
  int best = 1252, fewest = -1;
  for (const int page : {1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258}) {
    int missing = 0;
    encodeCodePage(characters, page, &missing);
    // fewest is -1 until the first page is tried. Only a strictly smaller count replaces it, so on
    // a tie the earlier page stays: counts of 3, 1 and 1 for the first three pages keep 1250
    // unless a later page misses none.
    if (fewest < 0 || missing < fewest) {
      fewest = missing;
      best = page;
    }
    if (missing == 0) break;
  }
  codePage_ = best;
}

}  // namespace pdf
