#include "actions/StyleSheet.h"

#include "app/CWException.h"
#include "model/xml/XmlDocHandle.h"

#include <QFile>

#include <libxml/parser.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>
#include <mutex>

namespace actions {
namespace {

// No network, no DTD loading, no entity expansion.
constexpr int styleSheetParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;

bool isLocal(const xmlChar* uri) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(uri));
  const int colon = text.indexOf(QLatin1Char(':'));
  const int slash = text.indexOf(QLatin1Char('/'));
  // No scheme, or "file:".
  return colon < 0 || (slash >= 0 && slash < colon) || text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

// libxslt's own loader parses included sheets with entity expansion and DTD
// loading; this one does what it does with the safe options.
xmlDocPtr safeLoader(const xmlChar* uri, xmlDictPtr dict, int /*options*/, void* /*context*/, xsltLoadType /*type*/) {
  if (!isLocal(uri)) return nullptr;
  xmlParserCtxtPtr parser = xmlNewParserCtxt();
  if (!parser) return nullptr;
  if (dict) {
    // The sheet's names are compared through its dictionary.
    if (parser->dict) xmlDictFree(parser->dict);
    parser->dict = dict;
    xmlDictReference(dict);
  }
  xmlDocPtr doc = xmlCtxtReadFile(parser, reinterpret_cast<const char*>(uri), nullptr, styleSheetParseOptions);
  xmlFreeParserCtxt(parser);
  return doc;
}

void secureProcessOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
    xsltSetDefaultSecurityPrefs(prefs);  // libxslt keeps it for the process
    xsltSetLoaderFunc(safeLoader);
  });
}

}  // namespace

StyleSheet::~StyleSheet() { xsltFreeStylesheet(sheet_); }

std::shared_ptr<const StyleSheet> StyleSheet::load(const QString& path) {
  secureProcessOnce();
  const QByteArray native = QFile::encodeName(path);
  xmlDocPtr document = xmlReadFile(native.constData(), nullptr, styleSheetParseOptions);
  if (!document) throwFail("Could not open external stylesheet");
  // On success the sheet owns the document; on failure it is ours to free.
  xsltStylesheetPtr sheet = xsltParseStylesheetDoc(document);
  if (!sheet) {
    xmlFreeDoc(document);
    throwFail("Could not create XSL Processor");
  }
  return std::shared_ptr<const StyleSheet>(new StyleSheet(path, sheet));
}

QByteArray StyleSheet::transform(_xmlDoc* input, const char** parameters) const {
  Owned<xsltTransformContext, xsltFreeTransformContext> context(xsltNewTransformContext(sheet_, input));
  if (!context) throwFail("Error 142: Could not put XML in processor");
  XmlDocHandle result(xsltApplyStylesheetUser(sheet_, input, parameters, nullptr, nullptr, context.get()));
  if (!result || context->state != XSLT_STATE_OK) throwFail("Error 143: Could not transform XML with Style Sheet");
  xmlChar* text = nullptr;
  int length = 0;
  if (xsltSaveResultToString(&text, &length, result.get(), sheet_) != 0) {
    throwFail("Error 144: Could not get output from XSL processor");
  }
  QByteArray bytes(reinterpret_cast<const char*>(text), text ? length : 0);
  xmlFree(text);
  return bytes;
}

}  // namespace actions
