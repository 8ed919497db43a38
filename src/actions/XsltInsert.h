// The text a rename rule inserts from an XML document: the value of an XPath
// expression over the document, computed by a generated XSLT style sheet
// (libxml2/libxslt). Only the named document is read: no network, no DTD, no
// entity expansion, and the style sheet may neither read other files nor
// write anything.
#pragma once

#include <QString>

class File;

namespace actions {

// The value of `xpath` (the file's variables expanded in it) over the
// document at `documentPath`; empty when the expression selects nothing.
// Throws (throwFail) when the document cannot be opened or transformed.
QString insertFromXmlDocument(const QString& xpath, const QString& documentPath, const File& file);

}  // namespace actions
