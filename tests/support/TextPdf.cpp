/*
 * Writes small PDFs from scratch and reads word positions back through pdftotext. makeTextPdf()
 * numbers the objects, writes them while noting their byte offsets, then derives the
 * cross-reference table and trailer from those offsets. embeddedFontPdf() is a ready-made caller
 * of it; streamObject() and toUnicodeMap() produce pieces that fit into a TextPdf.
 */
#include "support/TextPdf.h"

#include "support/ChildProcess.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace testsupport {

// /Length counts data alone, not the line feed before endstream, so data may hold arbitrary bytes.
QByteArray streamObject(const QByteArray& data, const QByteArray& extraDictEntries) {
  return "<< /Length " + QByteArray::number(data.size()) + " " + extraDictEntries + " >>\nstream\n" + data +
         "\nendstream";
}

QByteArray makeTextPdf(const TextPdf& pdf) {
  // 1 catalog, 2 pages, 3 content, 4 resources, 5.. pages, extras from 10.
  QList<std::pair<int, QByteArray>> objects;
  QByteArray kids;
  // Page objects take numbers from 5 and extras start at 10, so a PDF with extra objects has room
  // for five pages; a sixth would share number 10.
  for (int p = 0; p < pdf.pages; ++p) kids += QByteArray::number(5 + p) + " 0 R ";
  objects.append({1, "<< /Type /Catalog /Pages 2 0 R >>"});
  objects.append({2, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pdf.pages) + " >>"});
  objects.append({3, streamObject(pdf.content)});
  QByteArray fonts = "<< ";
  for (const auto& [name, dict] : pdf.fonts) fonts += "/" + name + " " + dict + " ";
  objects.append({4, "<< /Font " + fonts + ">> " + pdf.resources + " >>"});
  for (int p = 0; p < pdf.pages; ++p) {
    objects.append({5 + p, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(pdf.width) + " " +
                               QByteArray::number(pdf.height) + "] /Resources 4 0 R /Contents 3 0 R " + pdf.pageEntries +
                               " >>"});
  }
  for (int i = 0; i < pdf.extraObjects.size(); ++i) objects.append({TextPdf::firstExtraObject + i, pdf.extraObjects[i]});
  // The highest number must come last, because the table size is read from the last object.
  std::sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  QByteArray out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  const int size = objects.last().first + 1;
  // Numbers without an object keep -1 and become free entries. With one page and one extra,
  // objects 1 to 5 and 10 exist, size is 11, and 0 and 6 to 9 are free.
  QList<qsizetype> offsets(size, -1);
  for (const auto& [number, body] : objects) {
    offsets[number] = out.size();
    out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  out += "xref\n0 " + QByteArray::number(size) + "\n";
  for (int i = 0; i < size; ++i) {
    // Both kinds of entry are exactly 20 bytes long, the space before the line feed included,
    // because readers find an entry by multiplying.
    if (offsets[i] < 0) out += "0000000000 65535 f \n";
    else out += QByteArray::number(offsets[i]).rightJustified(10, '0') + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + QByteArray::number(size) + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) +
         "\n%%EOF\n";
  return out;
}

// Codes are padded to codeBytes, so 65 becomes "<41>" or "<0041>". Just the first UTF-16 unit of a
// text is written, so the text must not be empty.
QByteArray toUnicodeMap(const QList<std::pair<unsigned, QString>>& codes, int codeBytes) {
  auto hex = [](unsigned value, int bytes) {
    return "<" + QByteArray::number(value, 16).rightJustified(bytes * 2, '0').toUpper() + ">";
  };
  QByteArray map =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test def\n1 begincodespacerange\n" +
      hex(0, codeBytes) + hex(codeBytes == 1 ? 0xFF : 0xFFFF, codeBytes) + "\nendcodespacerange\n" +
      QByteArray::number(codes.size()) + " beginbfchar\n";
  for (const auto& [code, text] : codes) map += hex(code, codeBytes) + " " + hex(text.at(0).unicode(), 2) + "\n";
  return map + "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
}

QList<WordBox> pdfWordBoxes(const QString& path, int page) {
  const auto number = QString::number(page);
  const auto run = runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), number,
                                                           QStringLiteral("-l"), number, path, QStringLiteral("-")});
  QList<WordBox> words;
  QXmlStreamReader xml(run.output);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("word")) continue;
    // Attributes are taken first, because readElementText() moves the reader on to the end tag.
    const auto a = xml.attributes();
    WordBox box;
    box.xMin = a.value(QLatin1String("xMin")).toDouble();
    box.yMin = a.value(QLatin1String("yMin")).toDouble();
    box.xMax = a.value(QLatin1String("xMax")).toDouble();
    box.yMax = a.value(QLatin1String("yMax")).toDouble();
    box.text = xml.readElementText();
    words << box;
  }
  return words;
}

QByteArray embeddedFontPdf(const QByteArray& program, const QByteArray& subsetTag) {
  TextPdf pdf;
  pdf.content = "BT /F1 12 Tf 10 10 Td (a) Tj /F2 12 Tf (b) Tj ET";
  const QByteArray descriptor = " /FontDescriptor << /Type /FontDescriptor /Flags 32 /FontBBox [0 0 1000 1000] "
                                "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 10 0 R >>";
  pdf.fonts = {{"F1", "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 32 /Widths [500]" +
                          descriptor + " >>"},
               {"F2", "<< /Type /Font /Subtype /TrueType /BaseFont /" + subsetTag +
                          "+DejaVuSans-Bold /FirstChar 32 /LastChar 32 /Widths [500]" + descriptor + " >>"}};
  // Becomes object 10, the number both font descriptors name in /FontFile2.
  pdf.extraObjects = {streamObject(program, "/Length1 " + QByteArray::number(program.size()))};
  return makeTextPdf(pdf);
}

}  // namespace testsupport
