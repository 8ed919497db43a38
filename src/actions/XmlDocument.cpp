#include "actions/XmlDocument.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "platform/TextCodec.h"

#include <QFile>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

namespace actions {
namespace {

// No network, no DTD loading, no entity substitution; errors are collected,
// not printed.
constexpr int documentParseOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;

// A parse that ran out of memory is repeated this often before it counts as failed.
constexpr int outOfMemoryRepeats = 1;


bool isUtf16LE(const QByteArray& bytes) {
  return bytes.size() >= 2 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xFE;
}

QString sourceLineOf(const QByteArray& bytes, int line) {
  if (line <= 0) return {};
  const QString text = isUtf16LE(bytes) ? platform::fromUtf16LE(QByteArrayView(bytes).sliced(2)) : QString::fromUtf8(bytes);
  qsizetype start = 0;
  for (int i = 1; i < line; ++i) {
    start = text.indexOf(QLatin1Char('\n'), start);
    if (start < 0) return {};
    ++start;
  }
  qsizetype end = text.indexOf(QLatin1Char('\n'), start);
  if (end < 0) end = text.size();
  // A whole document on one line would otherwise fill the message.
  constexpr qsizetype longest = 200;
  QString source = text.mid(start, std::min(end - start, longest));
  if (source.endsWith(QLatin1Char('\r'))) source.chop(1);
  return source;
}

bool isControl(char16_t c) { return c < 32 && c != u'\n' && c != u'\t' && c != u'\r'; }

// Step of the UTF-16 repairs: the characters from the second one up to the
// first "<" become blanks.
QByteArray blankUtf16Junk(QByteArray bytes) {
  for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] == '<' && bytes[i + 1] == 0) break;
    bytes[i] = ' ';
    bytes[i + 1] = 0;
  }
  return bytes;
}

// Control characters become blanks, the tail after the last ">" is cut (one
// character always stays).
QByteArray repairUtf16(QByteArray bytes) {
  bytes.truncate(bytes.size() & ~qsizetype(1));
  for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
    const char16_t c = char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8));
    if (isControl(c)) {
      bytes[i] = ' ';
      bytes[i + 1] = 0;
    }
  }
  while (bytes.size() > 2 && !(bytes[bytes.size() - 2] == '>' && bytes[bytes.size() - 1] == 0)) bytes.chop(2);
  return bytes;
}

QByteArray repairBytes(QByteArray bytes) {
  for (char& c : bytes) {
    if (isControl(char16_t(quint8(c)))) c = ' ';
  }
  while (bytes.size() > 1 && !bytes.endsWith('>')) bytes.chop(1);
  return bytes;
}

// The declared encoding when the text holds encoding="..." with its closing quote.
std::optional<QString> declaredEncoding(const QString& text) {
  const QString key = QStringLiteral("encoding=\"");
  const qsizetype start = text.indexOf(key);
  if (start < 0) return std::nullopt;
  const qsizetype end = text.indexOf(QLatin1Char('"'), start + key.size());
  if (end < 0) return std::nullopt;
  return text.mid(start + key.size(), end - start - key.size());
}

struct Attempt {
  XmlDocumentPtr document;
  XmlParseError error;
};

// The attempts in order; the first that parses wins.
Attempt loadOnce(const QByteArray& bytes) {
  Attempt attempt;
  attempt.document = parseXmlBytes(bytes, attempt.error);
  if (attempt.document) return attempt;
  if (isUtf16LE(bytes)) {
    const QByteArray blanked = blankUtf16Junk(bytes);
    attempt.document = parseXmlBytes(blanked, attempt.error);
    if (attempt.document) return attempt;
    attempt.document = parseXmlBytes(repairUtf16(blanked), attempt.error);
    return attempt;
  }
  const qsizetype first = bytes.indexOf('<');
  const QByteArray fromTag = first > 0 ? bytes.mid(first) : bytes;
  attempt.document = parseXmlBytes(fromTag, attempt.error);
  if (attempt.document) return attempt;
  const QString ansi = platform::fromAnsi(fromTag);
  const auto encoding = declaredEncoding(ansi);
  // A declaration that names another encoding than UTF-8 is believed;
  // otherwise the bytes are ANSI in truth.
  const bool believeDeclaration = encoding && encoding->compare(QLatin1String("utf-8"), Qt::CaseInsensitive) != 0;
  attempt.document = parseXmlBytes(repairBytes(believeDeclaration ? fromTag : ansi.toUtf8()), attempt.error);
  return attempt;
}

}  // namespace

void freeXmlDocument(_xmlDoc* document) { xmlFreeDoc(document); }

QString getXMLParseErrorText(const XmlParseError& error) {
  if (error.code == 0) return QStringLiteral("No parse Error");
  return platform::formatText("line: %i char: %i errorcode: %i reason: %s (source line %s)", error.line, error.column,
                              error.code, error.reason, error.sourceLine);
}

XmlDocumentPtr parseXmlBytes(const QByteArray& bytes, XmlParseError& error) {
  error = {};
  Owned<xmlParserCtxt, xmlFreeParserCtxt> parser(xmlNewParserCtxt());
  if (!parser) {
    error.code = XML_ERR_NO_MEMORY;
    error.outOfMemory = true;
    error.reason = QStringLiteral("out of memory");
    return nullptr;
  }
  XmlDocumentPtr document(xmlCtxtReadMemory(parser.get(), bytes.constData(), int(bytes.size()), nullptr, nullptr,
                                            documentParseOptions));
  if (document && parser->wellFormed) return document;
  document.reset();
  const xmlError* last = xmlCtxtGetLastError(parser.get());
  error.code = last && last->code != 0 ? last->code : XML_ERR_DOCUMENT_EMPTY;
  error.outOfMemory = error.code == XML_ERR_NO_MEMORY;
  error.line = last ? last->line : 0;
  error.column = last ? last->int2 : 0;
  error.reason = last && last->message ? QString::fromUtf8(last->message).trimmed() : QStringLiteral("no document");
  error.sourceLine = sourceLineOf(bytes, error.line);
  return nullptr;
}

XmlDocumentPtr loadXMLDocument(const QString& path) {
  for (int repeat = 0;; ++repeat) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throwFileError(path, "Error 140: Could not open file");
    const QByteArray bytes = file.readAll();
    file.close();
    Attempt attempt = loadOnce(bytes);
    if (attempt.document) {
      // Saved again, the document is UTF-8 whatever the file declared.
      xmlDoc* document = attempt.document.get();
      xmlFree(const_cast<xmlChar*>(document->encoding));
      document->encoding = nullptr;
      return std::move(attempt.document);
    }
    if (attempt.error.outOfMemory && repeat < outOfMemoryRepeats) {
      debugLog("XML parseerror E_OUTOFMEMORY unloading and loading xml again");
      debugLog("XML load %i", 0);
      continue;
    }
    throwFail("Error 141: Could not load XML, error (%i): %s", 1, getXMLParseErrorText(attempt.error));
  }
}

QByteArray saveXmlToBytes(_xmlDoc* document) {
  xmlChar* text = nullptr;
  int length = 0;
  xmlDocDumpMemoryEnc(document, &text, &length, "UTF-8");
  if (!text) return {};
  QByteArray bytes(reinterpret_cast<const char*>(text), length);
  xmlFree(text);
  return bytes;
}

}  // namespace actions
