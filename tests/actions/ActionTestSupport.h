// Parsing <action> texts and writing actions back, for the action tests.
#pragma once

#include "actions/ActionFactory.h"
#include "actions/ActionKinds.h"
#include "actions/ActionNodeXml.h"
#include "model/settings/SettingsFile.h"
#include "model/xml/CSave.h"

#include <libxml/parser.h>

#include <QString>

#include <memory>

namespace actiontest {

// Owns the parsed tree. `doc` stays null if the text cannot be parsed, which `root()` passes on
// and `xmlFreeDoc` accepts. Copying is ruled out because two owners would free the same tree.
struct XmlDocument {
  explicit XmlDocument(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    doc = xmlReadMemory(bytes.constData(), bytes.size(), "action.xml", nullptr, XML_PARSE_NONET);
  }
  ~XmlDocument() { xmlFreeDoc(doc); }
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;
  xmlNodePtr root() const { return doc ? xmlDocGetRootElement(doc) : nullptr; }
  xmlDocPtr doc = nullptr;
};

// The tree is freed on return, so the action must not keep pointers into it.
inline std::unique_ptr<actions::ActionNode> read(const QString& text, const ActionElementContext& context = {}) {
  XmlDocument document(text);
  if (!document.root()) return nullptr;
  return actions::readAction(document.root(), context);
}

inline QString write(const actions::ActionNode& action) {
  CSave out;
  actions::writeActionXml(action, out);
  return out.text();
}

inline QString roundTrip(const QString& text) {
  auto action = read(text);
  // The marker turns an unread action into a plain mismatch in the calling test.
  return action ? write(*action) : QStringLiteral("<not read>");
}

}  // namespace actiontest
