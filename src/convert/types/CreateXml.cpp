#include "convert/types/CreateXml.h"

#include "actions/StyleSheet.h"
#include "actions/XmlDocument.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "platform/Format.h"
#include "platform/AtomicFile.h"
#include "platform/Owned.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <libxml/tree.h>

#include <memory>
#include <vector>

namespace convert {
namespace {

using actions::XmlDocumentPtr;

// The name is cut at its own last dot: a dot in the folder path must not
// move the output out of the destination folder.
QString outputBase(const QString& destinationFolder, const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return destinationFolder + (dot < 0 ? fileName : fileName.left(dot));
}

void save(const QString& path, const QByteArray& bytes) {
  if (!platform::writeDelivery(path, bytes)) throwFailAt(path, "Could not save XML to %s", path);
}

QStringList fixXml(const CreateXmlJob& job) {
  const QString output = fixXmlOutputName(job.destinationFolder, job.fileName);
  XmlDocumentPtr document = actions::loadXMLDocument(job.sourcePath);
  if (!job.enableStyling) {
    save(output, actions::saveXmlToBytes(document.get()));
    return {output};
  }
  if (!job.styleSheet) throwFail("Error 142: Could not put XML in processor");
  // document() may read beside the file: where it arrived and where it is in work.
  const QByteArray bytes =
      job.styleSheet->transform(document.get(), nullptr, {job.fileFolder, QFileInfo(job.sourcePath).absolutePath()});
  if (!platform::writeDelivery(output, bytes)) throwW("Could not open destination file %s", output);
  return {output};
}

void collect(xmlNode* parent, const QByteArray& localName, std::vector<xmlNode*>& out) {
  for (xmlNode* child = parent->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (localName == reinterpret_cast<const char*>(child->name)) out.push_back(child);
    collect(child, localName, out);
  }
}

QByteArray nodeBytes(xmlDoc* document, xmlNode* node) {
  xmlBuffer* buffer = xmlBufferCreate();
  if (!buffer) throw std::bad_alloc();
  xmlNodeDump(buffer, document, node, 0, 0);
  QByteArray bytes(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  return bytes;
}

// Serialised text with the places of the cut-out elements: text pieces, each
// followed by the index of the element that stood there (-1 after the last).
struct MarkedText {
  std::vector<std::pair<QByteArray, int>> pieces;

  static MarkedText parse(const QByteArray& text, const QByteArray& markerStart) {
    MarkedText marked;
    qsizetype from = 0;
    for (;;) {
      const qsizetype at = text.indexOf(markerStart, from);
      if (at < 0) break;
      const qsizetype end = text.indexOf("?>", at);
      const int index = text.mid(at + markerStart.size(), end - at - markerStart.size()).toInt();
      marked.pieces.emplace_back(text.mid(from, at - from), index);
      from = end + 2;
    }
    marked.pieces.emplace_back(text.mid(from), -1);
    return marked;
  }
  bool holds(int index) const {
    return std::any_of(pieces.begin(), pieces.end(), [&](const auto& piece) { return piece.second == index; });
  }
  // The text with `index`'s place filled by `filling` and every other place empty.
  QByteArray with(int index, const QByteArray& filling) const {
    QByteArray out;
    for (const auto& [text, place] : pieces) {
      out += text;
      if (place == index && index >= 0) out += filling;
    }
    return out;
  }
};

QStringList splitXml(const CreateXmlJob& job) {
  XmlDocumentPtr document = actions::loadXMLDocument(job.sourcePath);
  std::vector<xmlNode*> elements;
  collect(reinterpret_cast<xmlNode*>(document.get()), job.elementName.toUtf8(), elements);
  if (elements.empty()) {
    debugLog("%s%s count of %s is 0", job.fileFolder, job.fileName, job.elementName);
    return {};
  }
  // Each element is replaced by a marker, the innermost first, so an outer
  // element holds the markers of the inner ones it contains.
  const QByteArray target = "vandrel-split-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
  const QByteArray markerStart = "<?" + target + " ";
  std::vector<Owned<xmlNode, xmlFreeNode>> cut;
  cut.reserve(elements.size());
  for (std::size_t i = elements.size(); i-- > 0;) {
    xmlNode* marker = xmlNewDocPI(document.get(), reinterpret_cast<const xmlChar*>(target.constData()),
                                  reinterpret_cast<const xmlChar*>(QByteArray::number(qulonglong(i)).constData()));
    if (!marker) throw std::bad_alloc();
    xmlReplaceNode(elements[i], marker);
    cut.emplace_back(elements[i]);
  }
  const MarkedText rest = MarkedText::parse(actions::saveXmlToBytes(document.get()), markerStart);
  QStringList outputs;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const int index = int(i);
    // An element inside another split element goes with it: its part holds neither.
    const QByteArray own = rest.holds(index)
                               ? MarkedText::parse(nodeBytes(document.get(), elements[i]), markerStart).with(-1, {})
                               : QByteArray();
    const QString output = splitXmlOutputName(job.destinationFolder, job.fileName, index + 1);
    save(output, rest.with(index, own));
    outputs << output;
  }
  debugLog("%s%s XML split to %i new files", job.fileFolder, job.fileName, int(elements.size()));
  return outputs;
}

}  // namespace

QString fixXmlOutputName(const QString& destinationFolder, const QString& fileName) {
  return outputBase(destinationFolder, fileName) + QStringLiteral(".XML");
}

QString splitXmlOutputName(const QString& destinationFolder, const QString& fileName, int part) {
  return outputBase(destinationFolder, fileName) + platform::formatText("_%03i.XML", part);
}

QStringList convertToXML(const CreateXmlJob& job) {
  switch (job.xmlType) {
    case 0:
      return fixXml(job);
    case 1:
      return splitXml(job);
    default:
      return {};
  }
}

}  // namespace convert
