/*
 * Keeps an INI file in memory as a list of sections, each a list of entries, both in file order.
 * The first call that needs the data loads it, and later reads are answered from memory. A write
 * changes the memory and then rewrites the whole file. The public methods that touch the sections
 * take the mutex; load(), save() and findSection() expect it to be held already.
 */
#include "platform/IniProfile.h"

#include "platform/AtomicFile.h"

#include <QFile>

namespace platform {

IniProfile::IniProfile(QString path) : path_(std::move(path)) {}

// The pointer goes into the vector, so adding a section makes it invalid.
IniProfile::Section* IniProfile::findSection(const QString& name) const {
  for (Section& section : sections_) {
    if (section.name.compare(name, Qt::CaseInsensitive) == 0) return &section;
  }
  return nullptr;
}

// The file is read once and kept; this process is its only writer.
void IniProfile::load() const {
  if (loaded_) return;
  loaded_ = true;
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return;
  Section* current = nullptr;
  for (const QByteArray& rawLine : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(rawLine).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      const QString name = line.mid(1, line.size() - 2).trimmed();
      current = findSection(name);
      // A header that appears twice continues the first section of that name.
      if (!current) current = &sections_.emplace_back(Section{name, {}});
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Skips entries ahead of the first header, lines without '=' (-1) and empty keys (0).
    if (!current || eq <= 0) continue;
    // Only the first '=' splits, so "a = b=c" gives key "a" and value "b=c".
    current->entries.push_back({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
  }
}

bool IniProfile::save() const {
  QByteArray text;
  for (const Section& section : sections_) {
    text += '[' + section.name.toUtf8() + "]\n";
    for (const Entry& entry : section.entries) text += entry.key.toUtf8() + '=' + entry.value.toUtf8() + '\n';
  }
  return writeFileAtomically(path_, text);
}

QString IniProfile::getString(const QString& section, const QString& key, const QString& fallback) const {
  std::lock_guard lock(mutex_);
  load();
  if (const Section* s = findSection(section)) {
    for (const Entry& entry : s->entries) {
      // With duplicate keys the first entry wins.
      if (entry.key.compare(key, Qt::CaseInsensitive) == 0) return entry.value;
    }
  }
  return fallback;
}

QStringList IniProfile::sectionNames() const {
  std::lock_guard lock(mutex_);
  load();
  QStringList names;
  for (const Section& section : sections_) names << section.name;
  return names;
}

// Takes no lock itself: getString() does, and the mutex is not recursive. Text that is no whole
// number, or one outside the int range, gives the fallback.
int IniProfile::getInt(const QString& section, const QString& key, int fallback) const {
  bool ok = false;
  const int value = getString(section, key).toInt(&ok);
  return ok ? value : fallback;
}

bool IniProfile::writeString(const QString& section, const QString& key, const QString& value) {
  std::lock_guard lock(mutex_);
  load();
  Section* s = findSection(section);
  if (!s) s = &sections_.emplace_back(Section{section, {}});
  // Line breaks would split the entry; the profile holds single-line values only.
  QString clean = value;
  clean.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  bool found = false;
  // No break after a match: duplicates of the key all get the new value.
  for (Entry& entry : s->entries) {
    if (entry.key.compare(key, Qt::CaseInsensitive) == 0) {
      entry.value = clean;
      found = true;
    }
  }
  if (!found) s->entries.push_back({key, clean});
  return save();
}

bool IniProfile::writeInt(const QString& section, const QString& key, int value) {
  return writeString(section, key, QString::number(value));
}

bool IniProfile::removeKey(const QString& section, const QString& key) {
  std::lock_guard lock(mutex_);
  load();
  Section* s = findSection(section);
  // Nothing to remove counts as success, and the file is not written.
  if (!s) return true;
  std::erase_if(s->entries, [&](const Entry& e) { return e.key.compare(key, Qt::CaseInsensitive) == 0; });
  return save();
}

}  // namespace platform
