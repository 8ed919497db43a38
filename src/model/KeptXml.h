// Parts of the settings file that belong to records this program does not
// interpret yet (mail, monitored processes, the dialog monitor, ...): they are
// kept as read and written back unchanged, so a configuration loads and saves
// without loss.
#pragma once

#include "model/XmlAttributes.h"

#include <QString>

#include <vector>

struct KeptAttribute {
  QString name;
  QString value;
  bool operator==(const KeptAttribute&) const = default;
};
using KeptAttributes = std::vector<KeptAttribute>;

// Every attribute of an element in document order.
KeptAttributes elementAttributes(const _xmlNode* node);

// Records which attribute names a reader asked for, so that the attributes
// it did not ask for can be kept.
class RecordingAttributes : public XmlAttributes {
 public:
  explicit RecordingAttributes(const _xmlNode* node) : node_(node), inner_(node) {}
  std::optional<QString> attribute(const QString& name) const override;
  bool wasAsked(const QString& name) const;
  // The element's attributes nobody asked for, in document order.
  KeptAttributes unread() const;

 private:
  const _xmlNode* node_;
  LibXmlAttributes inner_;
  mutable std::vector<QString> asked_;
};

// ` name="value"` per attribute, values escaped.
void writeKeptAttributes(QString& text, const KeptAttributes& attributes);

// An element kept whole: attributes in document order, child elements and
// its text.
struct KeptElement {
  QString name;
  KeptAttributes attributes;
  std::vector<KeptElement> children;
  QString text;

  static KeptElement fromNode(const _xmlNode* node);
  // "<name a="v"/>" or "<name a="v">" LF, children, "</name>" LF.
  void write(QString& out) const;
  bool operator==(const KeptElement&) const = default;
};
