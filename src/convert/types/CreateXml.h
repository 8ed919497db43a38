// The Create XML convert type: Fix XML (the file loaded tolerantly and saved
// again as UTF-8, or transformed with the action's style sheet) and Split XML
// (one file per element of a given local name, each keeping only its own
// element of that name and everything outside those elements).
//
// Split XML works in one pass: the document is loaded once, the split
// elements are cut out and serialised once, and each part is the serialised
// rest with its own element put back; the cost grows with the number of
// parts times the size of what lies outside the split elements.
#pragma once

#include <QString>
#include <QStringList>

namespace actions {
class StyleSheet;
}

namespace convert {

struct CreateXmlJob {
  QString sourcePath;         // the file in work
  QString fileFolder;         // the file's folder and name, for the names and traces
  QString fileName;
  QString destinationFolder;  // ends with a separator
  int xmlType = 0;            // 0 Fix XML, 1 Split XML; anything else writes nothing
  bool enableStyling = false;
  const actions::StyleSheet* styleSheet = nullptr;  // Fix XML with styling
  QString elementName;        // Split XML: the local name to split at
};

// "<destination><name up to its own last dot>.XML".
QString fixXmlOutputName(const QString& destinationFolder, const QString& fileName);
// "<destination><name up to its last dot>_%03i.XML", parts counted from 1.
QString splitXmlOutputName(const QString& destinationFolder, const QString& fileName, int part);

// Writes the outputs (each aside, then renamed into place) and returns their
// paths. Loading errors pass through ("Error 140", "Error 141"); "Could not
// save XML to %s", "Error 142/143/144" (fail flag) and "Could not open
// destination file %s" (no flag) as the convert worker expects them.
QStringList convertToXML(const CreateXmlJob& job);

}  // namespace convert
