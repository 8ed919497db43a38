/*
 * Evaluates an XPath expression over an XML file by wrapping it in a one-template XSLT style sheet
 * and returning the text that the sheet puts out. insertFromXmlDocument parses the generated sheet
 * first, then reads and parses the document, and runs both in a context restricted by lockedDown.
 * A step that fails ends the call with a throw. The owning handles are declared in such an order
 * that the context is freed before the preferences, document and sheet it refers to.
 */
#include "actions/XsltInsert.h"

#include "actions/StyleSheet.h"
#include "app/PathFailures.h"

#include "app/CWException.h"
#include "model/files/File.h"
#include "model/xml/XmlDocHandle.h"
#include "model/xml/XmlText.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <QFile>

#include <memory>

namespace actions {
namespace {


// No network, no DTD, no entity expansion; the parser's own limits stay on.
constexpr int parseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;

// Falls back to 1, so that a failure for which libxml2 recorded no error does not print as code 0.
int lastErrorCode() {
  const xmlError* error = xmlGetLastError();
  return error ? error->code : 1;
}

// The handle is empty when the allocation fails. The caller has to test for that, because a
// context without preferences would not have these accesses forbidden.
Owned<xsltSecurityPrefs, xsltFreeSecurityPrefs> lockedDown() {
  Owned<xsltSecurityPrefs, xsltFreeSecurityPrefs> prefs(xsltNewSecurityPrefs());
  if (!prefs) return prefs;
  for (const xsltSecurityOption option : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                          XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK}) {
    xsltSetSecurityPrefs(prefs.get(), option, xsltSecurityForbid);
  }
  return prefs;
}

}  // namespace

QString insertFromXmlDocument(const QString& xpath, const QString& documentPath, const File& file) {
  // The variables are expanded in the expression before it becomes an
  // attribute value, so a value holding quotes cannot change the style sheet.
  const QString expression = file.expandVariables(xpath, false, false);
  // In XSLT 1.0 value-of takes the first selected node in document order: with two id elements
  // holding 7 and 8, the expression //id gives 7.
  const QString sheetText =
      QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                     "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:value-of select=\"%1\"/>"
                     "</xsl:template></xsl:stylesheet>")
          .arg(xmlAttributeValue(expression));
  const QByteArray sheetBytes = sheetText.toUtf8();
  XmlDocHandle sheetDoc(
      xmlReadMemory(sheetBytes.constData(), int(sheetBytes.size()), "rename-rule.xsl", "UTF-8", parseOptions));
  if (!sheetDoc) throwFail("Error initialising xlst transform (%x) %s", lastErrorCode(), expression);
  // The style sheet owns its document once it is parsed.
  Owned<xsltStylesheet, xsltFreeStylesheet> sheet(xsltParseStylesheetDoc(sheetDoc.get()));
  if (!sheet) throwFail("Error initialising xlst transform (%x) %s", lastErrorCode(), expression);
  sheetDoc.release();

  // A FIFO or device would hold the worker and the stop: regular files only, read whole within the cap.
  QString reason;
  const std::optional<QByteArray> content = StyleSheet::readRegularFile(documentPath, reason);
  if (!content) throwFailAt(documentPath, "Could not open %s (%s)", documentPath, reason);
  const QByteArray url = QFile::encodeName(documentPath);
  // The null encoding lets libxml2 detect it from the document itself; the url only names the
  // document, the bytes come from memory.
  XmlDocHandle document(xmlReadMemory(content->constData(), int(content->size()), url.constData(), nullptr, parseOptions));
  if (!document) throwFailAt(documentPath, "Could not open %s (%x)", documentPath, lastErrorCode());

  const auto prefs = lockedDown();
  Owned<xsltTransformContext, xsltFreeTransformContext> context(xsltNewTransformContext(sheet.get(), document.get()));
  // Missing preferences stop the call here, before the transformation can run unrestricted.
  if (!prefs || !context || xsltSetCtxtSecurityPrefs(prefs.get(), context.get()) != 0) {
    throwFailAt(documentPath, "Could not transform %s (%x)", documentPath, lastErrorCode());
  }
  XmlDocHandle result(
      xsltApplyStylesheetUser(sheet.get(), document.get(), nullptr, nullptr, nullptr, context.get()));
  // libxslt can hand back a result tree although the run met an error, so the state of the context
  // is tested as well.
  if (!result || context->state != XSLT_STATE_OK) throwFailAt(documentPath, "Could not transform %s (%x)", documentPath, lastErrorCode());
  xmlChar* bytes = nullptr;
  int length = 0;
  if (xsltSaveResultToString(&bytes, &length, result.get(), sheet.get()) != 0) {
    throwFailAt(documentPath, "Could not transform %s (%x)", documentPath, lastErrorCode());
  }
  // The sheet sets no output encoding, so the text is UTF-8. An empty result leaves length at 0
  // and gives an empty string.
  const QString value = QString::fromUtf8(reinterpret_cast<const char*>(bytes), length);
  xmlFree(bytes);
  return value;
}

}  // namespace actions
