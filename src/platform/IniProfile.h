// An INI file read and written like the Windows profile functions: sections
// and keys are matched ignoring case, every write goes to disk at once, and a
// missing file or key gives the caller's default. Used for Vandrel.ini (the
// application profile) and registry.ini (our stand-in for the registry).
#pragma once

#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

namespace platform {

class IniProfile {
 public:
  explicit IniProfile(QString path);

  const QString& path() const { return path_; }

  QString getString(const QString& section, const QString& key, const QString& fallback = {}) const;
  int getInt(const QString& section, const QString& key, int fallback = 0) const;
  // False when the file could not be written.
  bool writeString(const QString& section, const QString& key, const QString& value);
  bool writeInt(const QString& section, const QString& key, int value);
  bool removeKey(const QString& section, const QString& key);
  // The names of the sections, in the file's order (a registry key's subkeys
  // are the sections whose names continue its own).
  QStringList sectionNames() const;

 private:
  struct Entry {
    QString key;
    QString value;
  };
  struct Section {
    QString name;
    std::vector<Entry> entries;
  };

  void load() const;
  bool save() const;
  Section* findSection(const QString& name) const;

  QString path_;
  mutable std::mutex mutex_;
  mutable std::vector<Section> sections_;
  mutable bool loaded_ = false;
};

}  // namespace platform
