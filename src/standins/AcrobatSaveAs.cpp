/*
 * Opens PDFs for an automation caller, reports page counts and sizes, and converts documents by
 * running Ghostscript. The application object takes its image resolutions from the registry once,
 * at creation, and owns the desktop where failures appear as alerts. A document must be opened
 * before it hands out its JavaScript object, which keeps the path and not the parsed document, so
 * each conversion reads the file from disk again. JPEG 2000, HTML, XML and RTF take a second step
 * from an intermediate PNG or text file beside the target; the remaining converted formats are
 * written by Ghostscript directly.
 */
#include "standins/AcrobatSaveAs.h"

#include "io/AsideFile.h"
#include "platform/IniProfile.h"
#include "platform/ghostscript/GSModule.h"
#include "standins/AcrobatSaveAsRegistry.h"
#include "standins/StandinFaults.h"

#include <Magick++.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace platform::standin {
namespace {

// findDialog compares titles exactly, so a watcher has to look for this very text.
const QString alertTitle = QStringLiteral("Adobe Acrobat");

StandinWindow alert(const QString& text) {
  return {QStringLiteral("#32770"),
          alertTitle,
          {{QStringLiteral("Static"), text, {}, {}}, {QStringLiteral("Button"), QStringLiteral("OK"), {}, {}}},
          {}};
}

enum class Output { pdf, eps, ps, jpeg, jp2, png, tiff, text, html32, html401, xml, rtf };

// One row per accepted id. Several ids may share an output, as the doc and rtf ids both do.
struct Format {
  const char* conversionId;  // null: the document's own (PDF)
  Output output;
};

const Format formats[] = {
    {nullptr, Output::pdf},
    {"com.adobe.acrobat.eps", Output::eps},
    {"com.adobe.acrobat.ps", Output::ps},
    {"com.adobe.acrobat.jpeg", Output::jpeg},
    {"com.adobe.acrobat.jp2k", Output::jp2},
    {"com.adobe.acrobat.png", Output::png},
    {"com.adobe.acrobat.tiff", Output::tiff},
    {"com.adobe.acrobat.accesstext", Output::text},
    {"com.adobe.acrobat.plain-text", Output::text},
    {"com.adobe.acrobat.html-3-20", Output::html32},
    {"com.adobe.acrobat.html-4-01-css-1-00", Output::html401},
    {"com.adobe.acrobat.xml-1-00", Output::xml},
    {"com.adobe.acrobat.rtf", Output::rtf},
    {"com.adobe.acrobat.doc", Output::rtf},
};

// An empty id matches the first row and means PDF. Other ids are compared without regard to case,
// and an unknown one gives nullopt, which saveAs turns into an alert.
std::optional<Output> outputOf(const QString& conversionId) {
  for (const Format& format : formats) {
    if (!format.conversionId && conversionId.isEmpty()) return format.output;
    if (format.conversionId && conversionId.compare(QLatin1String(format.conversionId), Qt::CaseInsensitive) == 0) {
      return format.output;
    }
  }
  return std::nullopt;
}

// PostScript and the text formats put the whole document in one file, so they are not listed. EPS
// is listed for its file naming, although saveAs gives it no resolution.
bool isPerPage(Output output) {
  return output == Output::eps || output == Output::jpeg || output == Output::jp2 || output == Output::png ||
         output == Output::tiff;
}

// The file of page `page` of a per-page output: the path itself for a
// document of one page, "<name>_Page_<n>.<ext>" otherwise; `page` 0 gives
// Ghostscript's pattern ("%d" for the page, every other "%" doubled).
QString pagePath(const QString& path, int pages, int page) {
  // The pattern is escaped even for a single page, because Ghostscript interprets "%" in any
  // output name: "50%.png" is passed as "50%%.png".
  if (pages <= 1) return page == 0 ? QString(path).replace(u'%', QLatin1String("%%")) : path;
  const QFileInfo info(path);
  // Cutting the name off the end keeps the folder exactly as the caller wrote it, separator
  // included. For "/t/a.b.png" with 3 pages, page 2 is "/t/a.b_Page_2.png" and page 0 is
  // "/t/a.b_Page_%d.png".
  const QString folder = path.left(path.size() - info.fileName().size());
  if (page == 0) {
    return QString(folder + info.completeBaseName()).replace(u'%', QLatin1String("%%")) + QStringLiteral("_Page_%d.") +
           QString(info.suffix()).replace(u'%', QLatin1String("%%"));
  }
  // arg() applies to the literal alone, so a "%1" in the folder or file name stays untouched.
  return folder + info.completeBaseName() + QStringLiteral("_Page_%1.").arg(page) + info.suffix();
}

QString escapedMarkup(const QString& line) { return line.toHtmlEscaped(); }

QString rtfEscaped(const QString& line) {
  QString out;
  for (const QChar c : line) {
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += u'\\';
      out += c;
    } else if (c.unicode() < 0x80) {
      out += c;
    } else {
      out += QStringLiteral("\\u%1?").arg(int(std::int16_t(c.unicode())));
    }
  }
  return out;
}

// The text formats, made from the document's text, one paragraph per line.
QByteArray textDocument(Output output, const QString& text, const QString& title) {
  // Blank lines at the end are dropped, while those in the middle survive as empty paragraphs.
  // Trimming each line later also removes the carriage return of a CRLF ending.
  QStringList lines = text.split(u'\n');
  while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
  QString body;
  switch (output) {
    case Output::html32:
    case Output::html401: {
      const bool css = output == Output::html401;
      body = css ? QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<HTML><HEAD><META "
                                  "http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n<STYLE "
                                  "type=\"text/css\">P { font-family: sans-serif }</STYLE>\n")
                 : QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n<HTML><HEAD><META "
                                  "http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n");
      body += QStringLiteral("<TITLE>%1</TITLE></HEAD>\n<BODY>\n").arg(escapedMarkup(title));
      for (const QString& line : lines) body += QStringLiteral("<P>%1</P>\n").arg(escapedMarkup(line.trimmed()));
      body += QStringLiteral("</BODY></HTML>\n");
      break;
    }
    case Output::xml:
      body = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TaggedPDF-doc>\n");
      for (const QString& line : lines) body += QStringLiteral("<P>%1</P>\n").arg(escapedMarkup(line.trimmed()));
      body += QStringLiteral("</TaggedPDF-doc>\n");
      break;
    case Output::rtf:
      body = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\n");
      for (const QString& line : lines) body += rtfEscaped(line.trimmed()) + QStringLiteral("\\par\n");
      body += QStringLiteral("}\n");
      break;
    default:
      body = text;
  }
  // UTF-8 agrees with the charset the HTML and XML headers declare. RTF is pure ASCII by now,
  // apart from nothing but its escapes, so the encoding leaves it unchanged.
  return body.toUtf8();
}

bool writeAtomically(const QString& path, const QByteArray& bytes) {
  return io::writeWholeFile(path, bytes, io::deliveryMode());
}

void initialiseMagickOnce() {
  // Magick++ has to be initialised before its first use, and call_once keeps that to a single run
  // even when several threads convert at once.
  static std::once_flag once;
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

// A PNG made by Ghostscript re-encoded as JPEG 2000 (bytes in and out: the
// library reads "[...]" or "name:" in paths as its own syntax).
bool pngToJpeg2000(const QString& png, const QString& jp2) {
  initialiseMagickOnce();
  QFile in(png);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = in.readAll();
  // Magick++ reports undecodable input and encoding trouble by throwing. Both end here as false,
  // so that saveAs can remove its PNG files and show an alert.
  try {
    Magick::Image image(Magick::Blob(bytes.constData(), std::size_t(bytes.size())));
    image.magick("JP2");
    Magick::Blob encoded;
    image.write(&encoded);
    return writeAtomically(jp2, QByteArray(static_cast<const char*>(encoded.data()), qsizetype(encoded.length())));
  } catch (const Magick::Exception&) {
    return false;
  }
}

}  // namespace

// The result points into dialogs_, so it must not be used after the next show or click, either of
// which can move the elements.
const StandinWindow* AcrobatDesktop::findDialog(const QString& title) const {
  for (const StandinWindow& dialog : dialogs_) {
    if (dialog.className == QLatin1String("#32770") && dialog.text == title) return &dialog;
  }
  return nullptr;
}

// Matches by address and not by content: of two identical alerts only the chosen one closes, and
// null closes none.
void AcrobatDesktop::click(const StandinWindow* dialog) {
  std::erase_if(dialogs_, [dialog](const StandinWindow& shown) { return &shown == dialog; });
}

std::unique_ptr<AcrobatApp> AcrobatApp::create(IniProfile* registry) {
  if (faultSwitchOn("acrobat.create")) return nullptr;
  std::unique_ptr<AcrobatApp> app(new AcrobatApp);
  if (!registry) return app;
  const RegistryKey root(*registry, QLatin1String(acrobatRootKey));
  // Acrobat reads its settings when it starts.
  for (const QString& version : root.subkeys()) {
    const RegistryKey handlers = root.subkey(version + QStringLiteral("\\AVConversionFromPDF\\cSettings"));
    for (const QString& name : handlers.subkeys()) {
      const RegistryKey handler = handlers.subkey(name);
      const std::optional<QString> id = handler.value(QStringLiteral("sHandlerUniqueID"));
      const std::optional<unsigned long> dpi = handler.subkey(QStringLiteral("cSettings")).dword(QStringLiteral("iResolution"));
      // A handler counts only when it has both an id and a readable number. When an id occurs
      // under several versions or handlers, the first in file order wins. Keys are lower-cased to
      // match the lookup in resolution().
      if (id && dpi && !app->resolutions_.contains(id->toLower())) app->resolutions_.insert(id->toLower(), *dpi);
    }
  }
  return app;
}

unsigned long AcrobatApp::resolution(const QString& conversionId) const {
  return resolutions_.value(conversionId.toLower(), 2);
}

std::unique_ptr<AcrobatAVDoc> AcrobatAVDoc::create(AcrobatApp& app) {
  if (faultSwitchOn("acrobat.create")) return nullptr;
  return std::unique_ptr<AcrobatAVDoc>(new AcrobatAVDoc(app));
}

// Defined here, where AcrobatJSObject is a complete type, since the unique_ptr member has to
// delete it.
AcrobatAVDoc::~AcrobatAVDoc() = default;

// The previous document is closed first, so after a failure nothing is open. Closing also destroys
// the JavaScript object, and pointers obtained from GetJSObject become invalid.
bool AcrobatAVDoc::Open(const QString& path, const QString&) {
  Close();
  try {
    // Thrown inside the try block so that the switch takes the same route as a damaged file.
    if (faultSwitchOn("acrobat.open")) throw pdf::PdfError(pdf::ErrorKind::damaged, QStringLiteral("fault switch"));
    document_.emplace(pdf::PdfDocument::open(path));
  } catch (const pdf::PdfError&) {
    app_.desktop().show(alert(QStringLiteral(
        "There was an error opening this document. The file is damaged and could not be repaired.")));
    return false;
  }
  path_ = path;
  return true;
}

void AcrobatAVDoc::Close() {
  jsObject_.reset();
  document_.reset();
  path_.clear();
}

int AcrobatAVDoc::GetNumPages() const { return document_ ? document_->pageCount() : 0; }

std::optional<AcrobatPoint> AcrobatAVDoc::pageSize(int index) const {
  if (!document_ || index < 0 || index >= document_->pageCount()) return std::nullopt;
  // Callers count pages from 0, PdfDocument from 1.
  const pdf::Box box = document_->pageBox(index + 1, pdf::BoxKind::crop);
  double width = std::abs(box.width()), height = std::abs(box.height());
  // A quarter turn swaps the sides: a 612 x 792 box rotated by 90 is reported as 792 x 612, while
  // 180 leaves it alone.
  if (document_->pageRotation(index + 1) % 180 != 0) std::swap(width, height);
  // Clamping comes before the cast because converting an out-of-range double to an integer is
  // undefined. The cast drops the fraction, so 595.28 becomes 595.
  const auto toShort = [](double points) { return std::int16_t(std::clamp(points, -32768.0, 32767.0)); };
  return AcrobatPoint{toShort(width), toShort(height)};
}

AcrobatJSObject* AcrobatAVDoc::GetJSObject() {
  if (!document_) return nullptr;
  // Made on the first request and then reused, so repeated calls return the same pointer until
  // Close.
  if (!jsObject_) jsObject_ = std::make_unique<AcrobatJSObject>(app_, path_);
  return jsObject_.get();
}

// Returns saveAs's failure code, which lets each failing branch show its alert and leave in one
// statement.
int AcrobatJSObject::failWithAlert(const QString& text) {
  app_.desktop().show(alert(text));
  return -1;
}

int AcrobatJSObject::saveAs(const QString& path, const QString& conversionId, const ProgramRunner& run) {
  if (faultSwitchOn("acrobat.crash")) throw AutomationError("The server threw an exception.");
  if (faultSwitchOn("acrobat.dialog")) {
    const QByteArray text = qgetenv("VANDREL_STANDIN_DIALOG");
    return failWithAlert(text.isEmpty() ? QStringLiteral("The document could not be saved. There was a problem "
                                                         "reading this document (14).")
                                        : QString::fromUtf8(text));
  }
  const std::optional<Output> output = outputOf(conversionId);
  if (!output) return failWithAlert(QStringLiteral("The conversion %1 is not installed.").arg(conversionId));
  // An unknown conversion has already returned, leaving an existing target in place. From here the
  // old file must go: QFile::copy does not overwrite, and a leftover would pass the existence
  // check after Ghostscript has run.
  QFile::remove(path);
  if (*output == Output::pdf) {
    // The document saved as it is.
    return QFile::copy(path_, path) ? 0 : failWithAlert(QStringLiteral("The file %1 could not be saved.").arg(path));
  }
  // The page count is needed before the run, since it decides whether the output names carry page
  // numbers.
  int pages = 0;
  try {
    pages = pdf::PdfDocument::open(path_).pageCount();
  } catch (const pdf::PdfError&) {
    return failWithAlert(QStringLiteral("The document could not be read."));
  }
  const bool textFormat = *output == Output::text || *output == Output::html32 || *output == Output::html401 ||
                          *output == Output::xml || *output == Output::rtf;
  // The suffix is appended to the full target name: "a.html" is extracted to "a.html.txt". For a
  // two-page "a.jp2" the work name "a.jp2.png" yields "a.jp2_Page_1.png", which later becomes
  // "a_Page_1.jp2".
  const QString work = textFormat && *output != Output::text ? path + QStringLiteral(".txt")
                       : *output == Output::jp2              ? path + QStringLiteral(".png")
                                                             : path;
  QStringList arguments{QStringLiteral("-dSAFER"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH")};
  switch (*output) {
    case Output::eps:
      arguments << QStringLiteral("-sDEVICE=eps2write");
      break;
    case Output::ps:
      arguments << QStringLiteral("-sDEVICE=ps2write");
      break;
    case Output::jpeg:
      arguments << QStringLiteral("-sDEVICE=jpeg") << QStringLiteral("-dJPEGQ=85");
      break;
    case Output::png:
    case Output::jp2:
      arguments << QStringLiteral("-sDEVICE=png16m");
      break;
    case Output::tiff:
      arguments << QStringLiteral("-sDEVICE=tiff24nc") << QStringLiteral("-sCompression=lzw");
      break;
    // PDF has returned above, so only the text formats arrive here. HTML, XML and RTF need the
    // plain text as their raw material.
    default:
      arguments << QStringLiteral("-sDEVICE=txtwrite");
      break;
  }
  // Only the image formats are rasterised at a chosen resolution. A conversion without a stored
  // value gets 2 dpi from resolution().
  if (isPerPage(*output) && *output != Output::eps) {
    arguments << QStringLiteral("-r%1").arg(app_.resolution(conversionId)) << QStringLiteral("-dTextAlphaBits=4")
              << QStringLiteral("-dGraphicsAlphaBits=4");
  }
  const int perPageFiles = isPerPage(*output) ? pages : 1;
  arguments << QStringLiteral("-sOutputFile=") + pagePath(work, perPageFiles, 0);
  // The endless PostScript loop runs before the document is read; the "-f" that follows ends the
  // "-c" code, so the path is taken as a file.
  if (faultSwitchOn("acrobat.hang")) arguments << QStringLiteral("-c") << QStringLiteral("{ } loop");
  arguments << QStringLiteral("-f") << path_;
  const QString& ghostscript = ghostscript::consoleProgram();
  if (ghostscript.isEmpty()) return failWithAlert(QStringLiteral("The conversion %1 is not installed.").arg(conversionId));
  const ProgramResult result = run(ghostscript, arguments);
  // Codes from 128 up are raised as a failed call and show no alert; lower non-zero codes are
  // handled as an ordinary save failure below.
  if (result.exitCode >= 128) throw AutomationError("The remote procedure call failed.", AutomationError::callFailed);
  const auto cleanUp = [&] {
    for (int page = 1; page <= perPageFiles; ++page) QFile::remove(pagePath(work, perPageFiles, page));
  };
  // A zero exit code is not enough: the first output file must exist too. On failure the files
  // under the work name are removed, which for the direct formats means partial results.
  if (result.exitCode != 0 || !QFileInfo::exists(pagePath(work, perPageFiles, 1))) {
    cleanUp();
    // The two-argument arg() replaces both markers in one pass, so a "%2" in the file name is not
    // expanded. Only the last 300 characters of the output are shown, with whitespace collapsed.
    return failWithAlert(QStringLiteral("The file %1 could not be saved. %2")
                             .arg(QFileInfo(path).fileName(), result.output.simplified().right(300)));
  }
  if (*output == Output::jp2) {
    for (int page = 1; page <= perPageFiles; ++page) {
      if (!pngToJpeg2000(pagePath(work, perPageFiles, page), pagePath(path, perPageFiles, page))) {
        cleanUp();
        return failWithAlert(QStringLiteral("The file %1 could not be saved.").arg(QFileInfo(path).fileName()));
      }
    }
    cleanUp();
  } else if (work != path) {
    QFile text(work);
    const bool read = text.open(QIODevice::ReadOnly);
    const QByteArray document =
        textDocument(*output, read ? QString::fromUtf8(text.readAll()) : QString(), QFileInfo(path_).completeBaseName());
    text.close();
    // The extracted text is removed before the outcome is tested, so it goes on success and
    // failure alike.
    QFile::remove(work);
    if (!read || !writeAtomically(path, document)) {
      return failWithAlert(QStringLiteral("The file %1 could not be saved.").arg(QFileInfo(path).fileName()));
    }
  }
  return 0;
}

}  // namespace platform::standin
