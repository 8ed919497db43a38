// A file from a hot folder through the Create XML convert type: fixed
// (loaded with the repairs, saved as UTF-8) and split at the elements of a
// local name. Parts split at "%%": the document, then the element name (its
// first line; "item" when absent). The outputs go to the scratch folder.
#include "FuzzSupport.h"

#include "app/CWException.h"
#include "convert/types/CreateXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const std::vector<QByteArray> parts = fuzzsupport::splitParts(fuzzsupport::bytes(data, size), 2);
  convert::CreateXmlJob job;
  job.sourcePath = fuzzsupport::writeScratchFile(QStringLiteral("in/job.xml"), parts[0]);
  job.fileFolder = fuzzsupport::scratchFolder() + QStringLiteral("in/");
  job.fileName = QStringLiteral("job.xml");
  job.destinationFolder = fuzzsupport::scratchFolder() + QStringLiteral("out/");
  QDir().mkpath(job.destinationFolder);
  const QString element = parts.size() > 1 ? QString::fromUtf8(parts[1]).section(QLatin1Char('\n'), 0, 0) : QString();
  job.elementName = element.isEmpty() ? QStringLiteral("item") : element;
  for (const int type : {0, 1}) {
    job.xmlType = type;
    try {
      convert::convertToXML(job);
    } catch (const CWException&) {
    }
  }
  return 0;
}
