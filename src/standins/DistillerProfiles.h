// Distiller's job-options list: the profiles ("*.joboptions") found in the
// folders Distiller registers, each known by its file title. The first
// folder wins for equal names (compared without regard to case).
//
// Linux mapping: the registry is registry.ini (IniProfile); a key is a
// section named by its path, its default value the entry "@".
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace platform {
class IniProfile;
}

namespace platform::standin {

class DistillerProfiles {
 public:
  // The registry keys whose default values name the profile folders, in the
  // order they are searched. The first holds the icon path of Distiller's
  // program: its file name is replaced by "Settings/".
  static constexpr const char* programIconKey = "HKEY_CLASSES_ROOT\\AcroDistJobOptions\\DefaultIcon";
  static constexpr const char* pdfSettingsKey = "HKEY_CURRENT_USER\\Software\\Adobe\\PDF Settings";
  static constexpr const char* distillerSettingsKey =
      "HKEY_CURRENT_USER\\Software\\Adobe\\Acrobat Distiller\\AdobePDFSettings";
  static constexpr qsizetype maxValueLength = 500;

  // The folders the registry names, then their profiles.
  static DistillerProfiles fromRegistry(const IniProfile& registry);
  static DistillerProfiles fromFolders(const QStringList& folders);

  // The index of the profile called `name` (ignoring case), searched from the
  // last to the first, and its path; -1 and an empty path when none.
  int find(const QString& name, QString* path = nullptr) const;
  const QStringList& names() const { return names_; }
  const QStringList& paths() const { return paths_; }

 private:
  QStringList names_;
  QStringList paths_;
};

}  // namespace platform::standin
