// An XSL style sheet of an XML action loaded and applied to a document, and
// the XPath of an XSLT rename rule evaluated over that document. Parts split
// at "%%": the style sheet, the document, the rename rule's expression (its
// first line; "/" when absent).
#include "FuzzSupport.h"

#include "actions/StyleSheet.h"
#include "actions/XmlDocument.h"
#include "actions/XsltInsert.h"
#include "app/CWException.h"
#include "model/files/File.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const std::vector<QByteArray> parts = fuzzsupport::splitParts(fuzzsupport::bytes(data, size), 3);
  const QString sheetPath = fuzzsupport::writeScratchFile(QStringLiteral("sheet.xsl"), parts[0]);
  const QString documentPath =
      fuzzsupport::writeScratchFile(QStringLiteral("job.xml"), parts.size() > 1 ? parts[1] : QByteArray("<a/>"));
  try {
    const auto sheet = actions::StyleSheet::load(sheetPath);
    const actions::XmlDocumentPtr document = actions::loadXMLDocument(documentPath);
    sheet->transform(document.get());
  } catch (const CWException&) {
  }
  const QString xpath = parts.size() > 2 ? QString::fromUtf8(parts[2]).section(QLatin1Char('\n'), 0, 0) : QString();
  try {
    File file;
    file.name = QStringLiteral("job.xml");
    actions::insertFromXmlDocument(xpath.isEmpty() ? QStringLiteral("/") : xpath, documentPath, file);
  } catch (const CWException&) {
  }
  return 0;
}
