/*
 * Converts a list of rename rules to the text of a rule file and back, and moves that text to and
 * from disk. An export builds the whole text in memory and then writes it atomically. An import
 * reads the bytes, parses them and lets readRuleElements build the records; the caller's list is
 * replaced only after all that succeeded.
 */
#include "actions/rename/RenameRulesFile.h"

#include "model/xml/CSave.h"
#include "model/xml/XmlDocHandle.h"
#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QStringDecoder>

#include <libxml/parser.h>

#include <memory>

namespace actions {
namespace {

// A rule file is small; anything larger is not one.
constexpr qsizetype maxRuleFileSize = 16 * 1024 * 1024;


bool isUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder runs only when its result is converted to a QString, so this variable is needed
  // before hasError can answer, although its text is not used.
  const QString decoded = decoder(bytes);
  return !decoder.hasError();
}

}  // namespace

QByteArray renameRulesFileText(const std::vector<renameRuleStruct>& rules) {
  CSave out;
  out.add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<renamerules>\n");
  for (const renameRuleStruct& rule : rules) rule.writeXML(out);
  out.add("</renamerules>");
  // Lines end as the file has always ended them: CR LF, none after the last.
  QString text = out.text();
  return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toUtf8();
}

std::optional<std::vector<renameRuleStruct>> parseRenameRulesFile(const QByteArray& bytes, int* dropped) {
  // The limit also keeps the size within the int that xmlReadMemory takes, even after 8-bit text
  // has grown in the conversion to UTF-8.
  if (bytes.size() > maxRuleFileSize) return std::nullopt;
  // Older exports hold one byte per character under a UTF-8 declaration.
  const QByteArray text = isUtf8(bytes) ? bytes : platform::fromAnsi(bytes).toUtf8();
  // Text that does not parse gives no document and ends as an empty result below. The parser is
  // kept from using the network and from printing its own messages.
  XmlDocHandle document(
      xmlReadMemory(text.constData(), int(text.size()), "renamerules.xml", "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                                                        XML_PARSE_NOWARNING));
  const xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
  if (!root || xmlStrcmp(root->name, reinterpret_cast<const xmlChar*>("renamerules")) != 0) return std::nullopt;
  return readRuleElements(root, QStringLiteral("renamerules.xml: "), dropped);
}

bool exportRenameRules(const QString& path, const std::vector<renameRuleStruct>& rules) {
  return platform::writeFileAtomically(path, renameRulesFileText(rules));
}

bool importRenameRules(const QString& path, std::vector<renameRuleStruct>& rules) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // Reading one byte more than the limit lets the parser function recognise a file that is too
  // large without loading all of it.
  auto read = parseRenameRulesFile(file.read(maxRuleFileSize + 1));
  if (!read) return false;
  rules = std::move(*read);
  return true;
}

}  // namespace actions
