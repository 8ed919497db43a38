/*
 * Sets plain lines as a PDF that is put together by hand as bytes and then handed to qpdf. The
 * lines are cut to length, grouped into pages of absolutely placed text, and joined with fixed
 * catalog, page tree and font objects. The object numbers written into references must match the
 * positions in the object list, and the cross-reference table is made last from the recorded byte
 * offsets.
 */
#include "pdf/PdfTextDocument.h"

#include "pdf/PdfDocument.h"
#include "pdf/PdfWriter.h"

namespace pdf {
namespace {

// With 12 points a line, the 60th baseline lies at 92, or at 68 on the first page, where the title
// takes 24 points.
constexpr int linesPerPage = 60;
constexpr qsizetype charactersPerLine = 100;

// A literal string of the format, in the fonts' WinAnsi encoding.
QByteArray literal(const QString& text) {
  QByteArray out("(");
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '(' || u == ')' || u == '\\') {
      out += '\\';
      out += char(u);
    } else if (u >= 0x20 && u < 0x7f) {
      out += char(u);
    } else if (u >= 0xa0 && u <= 0xff) {
      // From 0xa0 up the octal form has three digits, so a digit that follows cannot be read as
      // part of the escape: U+00E9 becomes \351.
      out += '\\' + QByteArray::number(u, 8);
    } else {
      out += '?';
    }
  }
  return out + ')';
}

// Long lines continue on the next ones.
QStringList wrapped(const QStringList& lines) {
  QStringList out;
  for (const QString& line : lines) {
    // An empty line would get no pass through the loop below, so its blank row is added here.
    if (line.isEmpty()) out.append(line);
    for (qsizetype at = 0; at < line.size(); at += charactersPerLine) out.append(line.mid(at, charactersPerLine));
  }
  return out;
}

QByteArray pageContent(const QString& title, const QStringList& lines, bool first) {
  QByteArray content = "BT\n";
  int y = 800;
  if (first) {
    content += "/F2 14 Tf 1 0 0 1 50 " + QByteArray::number(y) + " Tm " + literal(title) + " Tj\n";
    y -= 24;
  }
  // Needed on each page: it replaces the title's font, and a content stream starts with no font
  // set.
  content += "/F1 9 Tf\n";
  for (const QString& line : lines) {
    content += "1 0 0 1 50 " + QByteArray::number(y) + " Tm " + literal(line) + " Tj\n";
    y -= 12;
  }
  return content + "ET\n";
}

QByteArray documentBytes(const QString& title, const QStringList& text) {
  const QStringList lines = wrapped(text);
  QList<QByteArray> objects{
      {},  // the catalog's page tree, filled below
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
  };
  QByteArray kids;
  int pages = 0;
  // The second condition gives an empty text one page, so its title still shows.
  for (qsizetype at = 0; at < lines.size() || pages == 0; at += linesPerPage, ++pages) {
    const QByteArray content = pageContent(title, lines.mid(at, linesPerPage), pages == 0);
    // The list holds three objects at first, so the first page is 5, its content 6 and the next
    // page 7.
    const int pageNumber = int(objects.size()) + 2;  // objects are numbered from 2 (1 is the catalog)
    objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> "
               ">> /Contents " + QByteArray::number(pageNumber + 1) + " 0 R >>";
    objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream";
    kids += QByteArray::number(pageNumber) + " 0 R ";
  }
  objects[0] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
  // After this shift, the object at index i has number i + 1.
  objects.prepend("<< /Type /Catalog /Pages 2 0 R >>");

  QByteArray pdf = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  for (qsizetype i = 0; i < objects.size(); ++i) {
    offsets << pdf.size();
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  // Each entry must be exactly 20 bytes, hence the padding and the space before the line end.
  for (const qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  return pdf + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
}

}  // namespace

void writeTextDocument(const QString& path, const QString& title, const QStringList& lines, WarningSink warnings) {
  // Written through qpdf, which compresses the pages and checks what we made.
  const PdfDocument document = PdfDocument::fromBytes(documentBytes(title, lines), path, warnings);
  writeDocument(document, path, {}, warnings);
}

}  // namespace pdf
