/*
 * Presents the sections of an INI profile as a tree of registry keys and fills in the default
 * conversion handlers. A key holds only its path and a pointer to the profile, so each query looks
 * at the profile's current content, and the profile must outlive the key. Path comparisons ignore
 * case.
 */
#include "standins/AcrobatSaveAsRegistry.h"

#include "platform/IniProfile.h"

namespace platform::standin {

bool RegistryKey::exists() const {
  // The trailing backslash stops a sibling with a longer name from counting as a child: "A\Bc" is
  // not below "A\B".
  const QString below = path_ + u'\\';
  for (const QString& section : registry_->sectionNames()) {
    if (section.compare(path_, Qt::CaseInsensitive) == 0 || section.startsWith(below, Qt::CaseInsensitive)) return true;
  }
  return false;
}

QStringList RegistryKey::subkeys() const {
  const QString below = path_ + u'\\';
  QStringList names;
  for (const QString& section : registry_->sectionNames()) {
    if (!section.startsWith(below, Qt::CaseInsensitive)) continue;
    // Takes the first path component below this key, so a parent without a section of its own is
    // still listed. Names differing only in case are merged under the first spelling.
    const QString name = section.mid(below.size()).section(u'\\', 0, 0);
    if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive)) names << name;
  }
  return names;
}

std::optional<QString> RegistryKey::value(const QString& name) const {
  // A marker no stored value holds tells a missing value from an empty one.
  static const QString missing = QStringLiteral("\x01missing");
  const QString text = registry_->getString(path_, name, missing);
  if (text == missing) return std::nullopt;
  return text;
}

std::optional<unsigned long> RegistryKey::dword(const QString& name) const {
  const std::optional<QString> text = value(name);
  if (!text) return std::nullopt;
  bool ok = false;
  const unsigned long number = text->toULong(&ok);
  // The text must be entirely a decimal number that fits 32 bits; "0x96" and "4294967296" both
  // give nullopt.
  if (!ok || number > 0xFFFFFFFFul) return std::nullopt;
  return number;
}

bool RegistryKey::setDword(const QString& name, unsigned long value) {
  return registry_->writeString(path_, name, QString::number(value & 0xFFFFFFFFul));
}

const QStringList& acrobatConversionIds() {
  // Each id needs a row in the formats table of AcrobatSaveAs.cpp, or saveAs refuses it. The order
  // here sets the handler numbers.
  static const QStringList ids{
      QStringLiteral("com.adobe.acrobat.eps"),        QStringLiteral("com.adobe.acrobat.html-3-20"),
      QStringLiteral("com.adobe.acrobat.html-4-01-css-1-00"), QStringLiteral("com.adobe.acrobat.xml-1-00"),
      QStringLiteral("com.adobe.acrobat.ps"),         QStringLiteral("com.adobe.acrobat.rtf"),
      QStringLiteral("com.adobe.acrobat.accesstext"), QStringLiteral("com.adobe.acrobat.plain-text"),
      QStringLiteral("com.adobe.acrobat.doc"),        QStringLiteral("com.adobe.acrobat.jpeg"),
      QStringLiteral("com.adobe.acrobat.jp2k"),       QStringLiteral("com.adobe.acrobat.png"),
      QStringLiteral("com.adobe.acrobat.tiff"),
  };
  return ids;
}

void installAcrobatSettings(IniProfile& registry) {
  // Any section at or below the root stops the installation, so existing settings are never
  // overwritten.
  if (RegistryKey(registry, QLatin1String(acrobatRootKey)).exists()) return;
  const QString handlers = QLatin1String(acrobatRootKey) + QStringLiteral("\\11.0\\AVConversionFromPDF\\cSettings\\");
  int number = 0;
  for (const QString& id : acrobatConversionIds()) {
    const QString handler = handlers + QStringLiteral("Handler%1").arg(++number);
    registry.writeString(handler, QStringLiteral("sHandlerUniqueID"), id);
    // The settings key exists from the start, without a resolution.
    registry.writeString(handler + QStringLiteral("\\cSettings"), QStringLiteral("@"), QString());
  }
}

}  // namespace platform::standin
