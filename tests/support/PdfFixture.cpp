/*
 * Writes small PDF files as text, with object numbers worked out by hand. The makers add whole
 * objects to a PdfBuilder, which numbers them in order and notes their offsets, and finish()
 * appends the cross-reference table and the trailer. Objects refer to each other by number, often
 * before the target is added, so each maker must add its objects in exactly the order its numbers
 * assume, with the catalog first.
 */
#include "support/PdfFixture.h"

#include <vector>

namespace testsupport {
namespace {

// Collects the bytes and the start of each object. finish() appends to the same bytes, so call it
// once, after the last add().
class PdfBuilder {
 public:
  PdfBuilder() { bytes_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"; }
  // Objects are numbered from 1 in the order they are added.
  void add(const QByteArray& body) {
    // The offset goes in first: it must be the object's start, and the grown count is the object's
    // number.
    offsets_.push_back(bytes_.size());
    bytes_ += QByteArray::number(qsizetype(offsets_.size())) + " 0 obj\n" + body + "\nendobj\n";
  }
  QByteArray finish(bool brokenXref) {
    const auto xref = bytes_.size();
    bytes_ += "xref\n0 " + QByteArray::number(qsizetype(offsets_.size()) + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets_) {
      // Each entry must be exactly 20 bytes long. The first object starts at 15, after the header,
      // and is written 0000000015; the broken table says 0000000018, which is past the object's
      // number.
      bytes_ += QByteArray::number(brokenXref ? offset + 3 : offset).rightJustified(10, '0') + " 00000 n \n";
    }
    bytes_ += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets_.size()) + 1) +
              " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return bytes_;
  }

 private:
  QByteArray bytes_;
  std::vector<qsizetype> offsets_;
};

QByteArray box(double left, double bottom, double right, double top) {
  return "[" + QByteArray::number(left) + " " + QByteArray::number(bottom) + " " + QByteArray::number(right) + " " +
         QByteArray::number(top) + "]";
}

}  // namespace

QByteArray makePdf(int pages, const PdfFixtureOptions& o) {
  // 1 catalog, 2 page tree, 3 font, then per page: the page and its
  // content; the spot colour's colour space last.
  PdfBuilder pdf;
  pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
  QByteArray kids;
  // Page n, from 0, is object 4 + 2n and its content 5 + 2n: two pages are 4 and 6, with contents
  // 5 and 7, and the colour space lands on 8.
  for (int n = 0; n < pages; ++n) kids += QByteArray::number(4 + 2 * n) + " 0 R ";
  const QByteArray mediaBox = box(0, 0, o.width, o.height);
  pdf.add("<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids + "]" +
          (o.inheritMediaBox ? " /MediaBox " + mediaBox : QByteArray()) + " >>");
  pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int n = 1; n <= pages; ++n) {
    const QByteArray colourSpace =
        o.spotColour.isEmpty() ? QByteArray() : " /ColorSpace << /CS0 " + QByteArray::number(4 + 2 * pages) + " 0 R >>";
    QByteArray page = "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >>" + colourSpace + " >> /Contents " +
                      QByteArray::number(5 + 2 * (n - 1)) + " 0 R";
    if (!o.inheritMediaBox) page += " /MediaBox " + mediaBox;
    if (o.cropBox) page += " /CropBox " + box(10, 10, o.width - 10, o.height - 10);
    pdf.add(page + " >>");
    QByteArray content = "BT /F1 24 Tf 72 720 Td (Page " + QByteArray::number(n) + ") Tj ET";
    if (!o.spotColour.isEmpty()) content += " /CS0 cs 1 scn 72 72 144 144 re f";
    // Length counts the content alone, not the line ends around it.
    pdf.add("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  if (!o.spotColour.isEmpty()) {
    // A tint of 0 gives C0, no ink; the tint of 1 set in the page content gives C1, 90 % magenta
    // and 80 % yellow.
    pdf.add("[/Separation /" + o.spotColour +
            " /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.9 0.8 0] /N 1 >>]");
  }
  return pdf.finish(o.brokenXref);
}

QByteArray makeResourcePdf() {
  // One pixel of 8 bits a component, so an image's data has as many bytes as its colour space has
  // components: 3 for RGB, 4 for CMYK, 1 for a palette index.
  const QByteArray pixel = "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace ";
  const auto stream = [](const QByteArray& dictionary, const QByteArray& data) {
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  PdfBuilder pdf;
  pdf.add("<< /Type /Catalog /Pages 2 0 R >>");                                                            // 1
  pdf.add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");                                                     // 2
  pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << "
          "/Font << /F1 5 0 R /F2 6 0 R /F3 8 0 R /F4 10 0 R >> "
          "/XObject << /Rgb 11 0 R /Icc 12 0 R /Cmyk 14 0 R /Palette 15 0 R /Fm1 16 0 R >> >> >>");        // 3
  // The page's content draws nothing but the form; its fonts and other images can be found only
  // through its resources.
  pdf.add(stream("", "/Fm1 Do"));                                                                           // 4
  pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");                                        // 5
  pdf.add("<< /Type /Font /Subtype /TrueType /BaseFont /EmbeddedSans /FontDescriptor 7 0 R >>");            // 6
  pdf.add("<< /Type /FontDescriptor /FontName /EmbeddedSans /FontFile2 17 0 R >>");                         // 7
  pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /CidSans /Encoding /Identity-H /DescendantFonts [9 0 R] >>");  // 8
  // This descriptor is written inside the font, while object 6 refers to a separate one. Both name
  // object 17 as the font file, whose bytes are plain text and not a font.
  pdf.add("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /CidSans /FontDescriptor << /FontFile3 17 0 R >> >>");  // 9
  pdf.add("<< /Type /Font /Subtype /Type3 /Name /Glyphs /FontMatrix [1 0 0 1 0 0] /CharProcs << >> >>");   // 10
  pdf.add(stream(pixel + "/DeviceRGB", "abc"));                                                            // 11
  pdf.add(stream(pixel + "[/ICCBased 13 0 R]", "abc"));                                                    // 12
  pdf.add(stream("/N 3", "icc"));                                                                           // 13
  pdf.add(stream(pixel + "/DeviceCMYK", "abcd"));                                                          // 14
  pdf.add(stream(pixel + "[/Indexed /DeviceRGB 0 <000000>]", "a"));                                       // 15
  // The form is object 16 and both lists and draws itself as Again, so a walk over the resources
  // ends only if it remembers the forms it has been in.
  pdf.add(stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /Font << /F9 18 0 R >> "
                 "/XObject << /Grey 19 0 R /Again 16 0 R >> >>",
                 "BT /F9 9 Tf (x) Tj ET /Grey Do /Again Do"));                                            // 16
  pdf.add(stream("", "font file"));                                                                         // 17
  pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");                                          // 18
  pdf.add(stream(pixel + "/DeviceGray", "a"));                                                             // 19
  return pdf.finish(false);
}

QByteArray makeSharedFontsPdf(int pages, int fonts) {
  const auto fontDictionary = [fonts](const char* prefix) {
    QByteArray entries = "<< ";
    for (int n = 1; n <= fonts; ++n) {
      entries += "/F" + QByteArray::number(n) + " << /Type /Font /Subtype /Type1 /BaseFont /" + prefix +
                 QByteArray::number(n) + " >> ";
    }
    return entries + ">>";
  };
  // 1 catalog, 2 page tree, 3 the shared resources, 4 the content, then the pages.
  PdfBuilder pdf;
  pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
  QByteArray kids;
  for (int n = 0; n < pages; ++n) kids += QByteArray::number(5 + n) + " 0 R ";
  pdf.add("<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids +
          "] /MediaBox [0 0 200 200] /Resources << /Font " + fontDictionary("Inherited") + " >> >>");
  pdf.add("<< /Font " + fontDictionary("Shared") + " >>");
  // Both dictionaries have an F1, so this one stream shows Shared1 or Inherited1 depending on the
  // page; it needs `fonts` to be at least 1.
  const QByteArray content = "BT /F1 12 Tf 20 20 Td (x) Tj ET";
  pdf.add("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
  for (int n = 1; n <= pages; ++n) {
    // With 3 pages, 1 and 3 name object 3, while page 2 has no Resources entry and so takes the
    // page tree's.
    pdf.add(QByteArray("<< /Type /Page /Parent 2 0 R /Contents 4 0 R") + (n % 2 == 1 ? " /Resources 3 0 R" : "") +
            " >>");
  }
  return pdf.finish(false);
}

QByteArray makePdf(const QList<PdfPage>& pages) {
  // 1 catalog, 2 page tree, then per page: the page and its content.
  PdfBuilder pdf;
  pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
  QByteArray kids;
  for (qsizetype n = 0; n < pages.size(); ++n) kids += QByteArray::number(3 + 2 * n) + " 0 R ";
  pdf.add("<< /Type /Pages /Count " + QByteArray::number(pages.size()) + " /Kids [" + kids + "] >>");
  for (qsizetype n = 0; n < pages.size(); ++n) {
    const PdfPage& p = pages[n];
    // Resources and content go in as given, so they must be valid PDF syntax. Page n, from 0, is
    // object 3 + 2n and its content 4 + 2n.
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox " + box(0, 0, p.width, p.height) + " /Rotate " +
            QByteArray::number(p.rotate) + " /Resources << " + p.resources + " >> /Contents " +
            QByteArray::number(4 + 2 * n) + " 0 R >>");
    pdf.add("<< /Length " + QByteArray::number(p.content.size()) + " >>\nstream\n" + p.content + "\nendstream");
  }
  return pdf.finish(false);
}

}  // namespace testsupport
