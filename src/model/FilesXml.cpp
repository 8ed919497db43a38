/*
 * Writes the active files as one XML document and reads such a document back into new records.
 * Reading pulls element by element, so the files ahead of a damaged spot are kept and returned.
 * Problems go to the log, not to the caller as an error.
 */
#include "model/FilesXml.h"

#include "app/Logs.h"
#include "model/ActiveFiles.h"
#include "model/CSave.h"
#include "model/XmlAttributes.h"

#include <libxml/xmlreader.h>

namespace {

struct TextReaderDeleter {
  void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

}  // namespace

void writeFilesXml(CSave& out, const ActiveFiles& files) {
  out.add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<files>\n");
  for (const auto& file : files.records()) file->writeXML(out);
  out.add("</files>\n");
}

std::vector<std::unique_ptr<File>> readFilesXml(const QByteArray& document, const QString& sourceName,
                                                const std::vector<templateType*>& templates) {
  std::vector<std::unique_ptr<File>> files;
  // A pull reader hands over each element only once its tag is complete, so a
  // cut-off last element is never read half.
  std::unique_ptr<xmlTextReader, TextReaderDeleter> reader(
      xmlReaderForMemory(document.constData(), int(document.size()), nullptr, "UTF-8", XML_PARSE_NONET));
  if (!reader) {
    writelog("%s could not be read", sourceName);
    return files;
  }
  // The empty handler keeps libxml2 from printing its own messages; damage still shows as a
  // negative read result.
  xmlTextReaderSetErrorHandler(reader.get(), [](void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {},
                               nullptr);
  int result = 0;
  while ((result = xmlTextReaderRead(reader.get())) == 1) {
    if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT) continue;
    const auto* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader.get()));
    // The root element `files` fails this comparison and is passed over; the reader then descends
    // to its children.
    if (!name || QString::fromUtf8(name).compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) continue;
    // The expanded node belongs to the reader and is valid only until the next read, so the record
    // is built from it at once.
    const LibXmlAttributes element(xmlTextReaderExpand(reader.get()));
    files.push_back(File::readXML(element, templates));
  }
  // 0 is the normal end of the document, a negative value a parse error.
  if (result < 0) {
    writelog("%s is damaged near line %i: the %i files before that point were read, the rest is lost", sourceName,
             xmlTextReaderGetParserLineNumber(reader.get()), int(files.size()));
  }
  return files;
}
