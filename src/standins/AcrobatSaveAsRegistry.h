// Acrobat's per-conversion settings in the registry, as the save-as
// conversion reads and writes them: the key of each conversion handler,
// "Software\Adobe\Adobe Acrobat\<version>\AVConversionFromPDF\cSettings\<handler>",
// carries "sHandlerUniqueID" (the conversion id), its subkey "cSettings"
// the DWORD "iResolution".
//
// Linux mapping: the registry is registry.ini (IniProfile); a key is a
// section named by its full path, and exists when a section has that path or
// one below it; subkeys are enumerated in the file's order. Binary values are
// held as their text.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {
class IniProfile;
}

namespace platform::standin {

inline constexpr char acrobatRootKey[] = "HKEY_CURRENT_USER\\Software\\Adobe\\Adobe Acrobat";

// An open key of registry.ini.
class RegistryKey {
 public:
  RegistryKey(IniProfile& registry, QString path) : registry_(&registry), path_(std::move(path)) {}
  const QString& path() const { return path_; }
  bool exists() const;
  // The names of the direct subkeys, in the file's order.
  QStringList subkeys() const;
  RegistryKey subkey(const QString& name) const { return RegistryKey(*registry_, path_ + u'\\' + name); }
  std::optional<QString> value(const QString& name) const;
  std::optional<unsigned long> dword(const QString& name) const;
  bool setDword(const QString& name, unsigned long value);

 private:
  IniProfile* registry_;
  QString path_;
};

// The conversion ids the stand-in Acrobat handles (its handler keys).
const QStringList& acrobatConversionIds();

// Registers the stand-in Acrobat's conversion handlers (version "11.0"), as
// its installation does, when no Acrobat is registered yet. The settings
// start without "iResolution".
void installAcrobatSettings(IniProfile& registry);

}  // namespace platform::standin
