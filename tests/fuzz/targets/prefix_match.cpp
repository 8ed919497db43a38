// Prefix entries read from their XML form and matched against a file: by a
// part of its name (markers or positions, "?" wild cards or a regular
// expression, the prefix removed), by its contents and by a metadata value.
// Parts split at "%%": the entries (a document whose root's children are
// prefix elements), the name (its first line), the file's contents, the
// item's metadata as Quorvane sends it.
#include "FuzzSupport.h"

#include "actions/ActionXml.h"
#include "actions/distribute/PrefixEntry.h"
#include "model/files/File.h"
#include "model/xml/XmlDocHandle.h"

#include <libxml/parser.h>

#include <memory>

namespace {

XmlDocHandle parsed(const QByteArray& bytes) {
  return XmlDocHandle(
      xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const std::vector<QByteArray> parts = fuzzsupport::splitParts(fuzzsupport::bytes(data, size), 4);
  const XmlDocHandle entries = parsed(parts[0]);
  if (!entries || !xmlDocGetRootElement(entries.get())) return 0;
  const XmlDocHandle metadata = parts.size() > 3 ? parsed(parts[3]) : nullptr;
  File file;
  file.name = parts.size() > 1 ? QString::fromUtf8(parts[1]).section(QLatin1Char('\n'), 0, 0) : QStringLiteral("a.pdf");
  file.folder = fuzzsupport::scratchFolder();
  file.tempName = fuzzsupport::writeScratchFile(QStringLiteral("temp/a.pdf"), parts.size() > 2 ? parts[2] : QByteArray());
  file.projectCode = QStringLiteral("P1");
  file.itemCode = QStringLiteral("0007");
  for (const xmlNode* element = xmlDocGetRootElement(entries.get())->children; element; element = element->next) {
    if (element->type != XML_ELEMENT_NODE) continue;
    actions::prefixStruct entry(actions::prefixEntryText);
    actions::ElementAttributes attributes(element);
    entry.readXML(attributes, QString(), 0, -1);
    QString name;
    entry.match(file, name, metadata.get());
  }
  return 0;
}
