#include "actions/StyleSheet.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "model/flow/LocalPathRule.h"
#include "model/xml/XmlDocHandle.h"
#include "platform/UniqueFd.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <libxml/parser.h>
#include <libxml/uri.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace actions {
namespace {

// No network, no DTD loading, no entity expansion.
constexpr int styleSheetParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;

// What one transformation may read through document(): kept in its
// context's user data for the security check.
struct ReadPolicy {
  QStringList folders;  // the style sheet's and the input's
};

bool isLocal(const xmlChar* uri) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(uri));
  const int colon = text.indexOf(QLatin1Char(':'));
  const int slash = text.indexOf(QLatin1Char('/'));
  // No scheme, or "file:".
  return colon < 0 || (slash >= 0 && slash < colon) || text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

// The file path of a local URI ("file:" ones through the URI parser, which
// undoes their escapes).
QByteArray localPath(const xmlChar* uri) {
  const QByteArray text(reinterpret_cast<const char*>(uri));
  if (!text.startsWith("file:") && !text.startsWith("FILE:")) return text;
  xmlURIPtr parsed = xmlParseURI(text.constData());
  const QByteArray path = parsed && parsed->path ? QByteArray(parsed->path) : QByteArray();
  xmlFreeURI(parsed);
  return path;
}

// The bytes of a regular file of at most StyleSheet::maxReadBytes; nothing
// (with the reason) otherwise. Opened without blocking and checked on the
// open descriptor: a FIFO or a device never holds the reading thread.
std::optional<QByteArray> readRegularFile(const QByteArray& path, QString& reason) {
  const platform::UniqueFd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat status {};
  if (!fd.valid() || ::fstat(fd.get(), &status) != 0) {
    reason = QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    reason = QStringLiteral("not a regular file");
    return std::nullopt;
  }
  if (status.st_size > StyleSheet::maxReadBytes) {
    reason = QStringLiteral("larger than %1 bytes").arg(StyleSheet::maxReadBytes);
    return std::nullopt;
  }
  QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd.get(), bytes.data() + done, std::size_t(bytes.size() - done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  bytes.truncate(done);
  return bytes;
}

// libxslt's own loader parses included sheets with entity expansion and DTD
// loading; this one does what it does with the safe options, on regular
// files only. A document() that cannot be read stops its transformation.
xmlDocPtr safeLoader(const xmlChar* uri, xmlDictPtr dict, int /*options*/, void* context, xsltLoadType type) {
  if (!isLocal(uri)) return nullptr;
  const QByteArray path = localPath(uri);
  QString reason;
  const std::optional<QByteArray> bytes = readRegularFile(path, reason);
  if (!bytes) {
    writelog("The style sheet cannot read %s (%s)", QString::fromLocal8Bit(path), reason);
    if (type == XSLT_LOAD_DOCUMENT && context) static_cast<xsltTransformContextPtr>(context)->state = XSLT_STATE_STOPPED;
    return nullptr;
  }
  xmlParserCtxtPtr parser = xmlNewParserCtxt();
  if (!parser) return nullptr;
  if (dict) {
    // The sheet's names are compared through its dictionary.
    if (parser->dict) xmlDictFree(parser->dict);
    parser->dict = dict;
    xmlDictReference(dict);
  }
  xmlDocPtr doc = xmlCtxtReadMemory(parser, bytes->constData(), int(bytes->size()), reinterpret_cast<const char*>(uri),
                                    nullptr, styleSheetParseOptions);
  xmlFreeParserCtxt(parser);
  return doc;
}

// document() of a transformation reads only inside the folders of its
// policy; a refusal stops the transformation. Sheets included or imported
// while a sheet is compiled (no transformation) pass to the loader.
int checkRead(xsltSecurityPrefsPtr /*prefs*/, xsltTransformContextPtr context, const char* value) {
  if (!context) return 1;
  const auto* policy = static_cast<const ReadPolicy*>(context->_private);
  const QString path = QFile::decodeName(value);
  const QString problem = policy ? pathInsideProblem(path, policy->folders) : QStringLiteral("has no folders to read in");
  if (problem.isEmpty()) return 1;
  writelog("The style sheet may not read %s through document(): it %s (only the folders of the style sheet and of the "
           "input are open to it)",
           path, problem == QLatin1String("is outside the program's folders") ? QStringLiteral("lies outside them") : problem);
  context->state = XSLT_STATE_STOPPED;
  return 0;
}

void secureProcessOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_FILE, checkRead);
    xsltSetDefaultSecurityPrefs(prefs);  // libxslt keeps it for the process
    xsltSetLoaderFunc(safeLoader);
  });
}

}  // namespace

StyleSheet::~StyleSheet() { xsltFreeStylesheet(sheet_); }

std::optional<QByteArray> StyleSheet::readRegularFile(const QString& path, QString& reason) {
  return actions::readRegularFile(QFile::encodeName(path), reason);
}

std::shared_ptr<const StyleSheet> StyleSheet::load(const QString& path) {
  secureProcessOnce();
  const QByteArray native = QFile::encodeName(path);
  QString reason;
  const std::optional<QByteArray> bytes = readRegularFile(native, reason);
  if (!bytes) debugLog("style sheet %s: %s", path, reason);
  xmlDocPtr document = bytes ? xmlReadMemory(bytes->constData(), int(bytes->size()), native.constData(), nullptr,
                                             styleSheetParseOptions)
                             : nullptr;
  if (!document) throwFailAt(path, "Could not open external stylesheet");
  // On success the sheet owns the document; on failure it is ours to free.
  xsltStylesheetPtr sheet = xsltParseStylesheetDoc(document);
  if (!sheet) {
    xmlFreeDoc(document);
    throwFailAt(path, "Could not create XSL Processor");
  }
  return std::shared_ptr<const StyleSheet>(new StyleSheet(path, sheet));
}

QByteArray StyleSheet::transform(_xmlDoc* input, const char** parameters, const QStringList& inputFolders) const {
  Owned<xsltTransformContext, xsltFreeTransformContext> context(xsltNewTransformContext(sheet_, input));
  if (!context) throwFail("Error 142: Could not put XML in processor");
  ReadPolicy policy{QStringList{QFileInfo(path_).absolutePath()} + inputFolders};
  context->_private = &policy;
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
