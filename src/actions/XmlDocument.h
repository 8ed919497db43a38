// XML documents that actions and convert types read from hot folders.
//
// loadXMLDocument is tolerant of the usual defects of such files: a wrong or
// missing encoding declaration (ANSI text declared or taken as UTF-8), a
// byte-order mark followed by junk, control characters, text after the root
// element. Every parse is safe for outside input: no network, no DTD
// loading, no external entities, libxml2's size limits on.
//
// Threads: a document belongs to the thread that loaded it.
#pragma once

#include "platform/Owned.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct _xmlDoc;
struct _xmlNode;

namespace actions {

void freeXmlDocument(_xmlDoc* document);
using XmlDocumentPtr = Owned<_xmlDoc, freeXmlDocument>;

// The parser's last error, as the messages show it.
struct XmlParseError {
  int code = 0;  // 0: no error
  int line = 0;
  int column = 0;
  QString reason;
  QString sourceLine;
  bool outOfMemory = false;
};

// "line: %i char: %i errorcode: %i reason: %s (source line %s)", or
// "No parse Error" when the code is 0.
QString getXMLParseErrorText(const XmlParseError& error);

// One attempt: the bytes parsed as they are. Null on failure, with `error` set.
XmlDocumentPtr parseXmlBytes(const QByteArray& bytes, XmlParseError& error);

// Loads the file with the repairs above. Throws "Error 140: Could not open
// file" (throwW) when it cannot be read and "Error 141: Could not load XML,
// error (%i): %s" (throwFail) when no attempt parses. The returned document
// carries no encoding: it is saved as UTF-8.
XmlDocumentPtr loadXMLDocument(const QString& path);

// The document's bytes as UTF-8.
QByteArray saveXmlToBytes(_xmlDoc* document);

}  // namespace actions
