#include "model/settings/FilesXml.h"

#include "app/Logs.h"
#include "model/xml/XmlAttributes.h"
#include "platform/Owned.h"

#include <QSet>

#include <libxml/xmlreader.h>

std::vector<std::unique_ptr<File>> readFilesXml(const QByteArray& document, const QString& sourceName,
                                                const std::vector<templateType*>& templates) {
  std::vector<std::unique_ptr<File>> files;
  // A pull reader hands over each element only once its tag is complete, so a
  // cut-off last element is never read half.
  Owned<xmlTextReader, xmlFreeTextReader> reader(
      xmlReaderForMemory(document.constData(), int(document.size()), nullptr, "UTF-8", XML_PARSE_NONET));
  if (!reader) {
    writelog("%s could not be read", sourceName);
    return files;
  }
  xmlTextReaderSetErrorHandler(reader.get(), [](void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {},
                               nullptr);
  // A file is known by its temporary copy and the moment it entered work: a
  // second element with both is the same file listed twice (an edited file),
  // which would otherwise be worked on twice.
  QSet<QString> seen;
  int result = 0;
  while ((result = xmlTextReaderRead(reader.get())) == 1) {
    if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT) continue;
    const auto* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader.get()));
    if (!name || QString::fromUtf8(name).compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) continue;
    // The attributes straight from the start tag: expanding the element would
    // read past it, and fails when the document ends right after it.
    XmlAttributeMap element;
    while (xmlTextReaderMoveToNextAttribute(reader.get()) == 1) {
      element.set(QString::fromUtf8(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader.get()))),
                  QString::fromUtf8(reinterpret_cast<const char*>(xmlTextReaderConstValue(reader.get()))));
    }
    xmlTextReaderMoveToElement(reader.get());
    const QString tempName = element.attribute(QStringLiteral("tempname")).value_or(QString());
    const QString created = element.attribute(QStringLiteral("time")).value_or(QString());
    if (!tempName.isEmpty() && !created.isEmpty()) {
      const QString key = tempName + QLatin1Char('\n') + created;
      if (seen.contains(key)) {
        writelog("%s lists the file with the temporary copy %s twice; the second entry near line %i is dropped",
                 sourceName, tempName, xmlTextReaderGetParserLineNumber(reader.get()));
        continue;
      }
      seen.insert(key);
    }
    files.push_back(readFileXml(element, templates));
  }
  if (result < 0) {
    writelog("%s is damaged near line %i: the %i files before that point were read, the rest is lost", sourceName,
             xmlTextReaderGetParserLineNumber(reader.get()), int(files.size()));
  }
  return files;
}
