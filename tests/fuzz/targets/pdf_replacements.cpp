// The text changes of an outside XML file: every `replacement` element read
// into a change, overlapping changes removed, and the rest applied to the
// first page of a small PDF whose words stand in operations of their own (a
// plain line and a rotated one), as a text job applies them.
#include "FuzzSupport.h"

#include "pdf/CPDF.h"

namespace {

// "Alpha Beta Gamma" in Helvetica at (100, 500), one operation per word, and
// "fi Delta" turned by 90 degrees at (300, 200).
QByteArray pagePdf() {
  const QByteArray content =
      "BT /F1 20 Tf 100 500 Td (Alpha ) Tj (Beta) Tj ( Gamma) Tj ET\n"
      "BT /F1 12 Tf 0 1 -1 0 300 200 Tm (fi Delta) Tj ET\n";
  const QList<QByteArray> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
  };
  QByteArray pdf = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  for (qsizetype i = 0; i < objects.size(); ++i) {
    offsets.append(pdf.size());
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const QString input = fuzzsupport::writeScratchFile(QStringLiteral("page.pdf"), pagePdf());
  static const QString output = fuzzsupport::scratchFolder() + QStringLiteral("changed.pdf");
  // As a text job: a change that cannot be read fails the job; changeText
  // removes overlapping changes before it applies the rest.
  pdf::CPDF job;
  try {
    job.readReplacements(fuzzsupport::bytes(data, size));
    job.changeText(input, output);
  } catch (const pdf::TextJobError&) {
  }
  return 0;
}
