// A prefix list: ordered entries that pick one target for a file; the first
// entry that matches wins, a default entry can catch the rest. A list can be
// kept in step with a tab-separated list file (`.lst`) that another system
// maintains; the configuration check reloads it.
//
// Threads: workers match against the list while the configuration check may
// reload it. The entries are an immutable snapshot swapped atomically, so a
// worker always sees a whole list (the one before or the one after a reload).
// Everything else is changed only while no file is processed (reading the
// settings, the dialogs).
#pragma once

#include "actions/distribute/PrefixEntry.h"

#include <QString>

#include <memory>
#include <vector>

class CErrorCheck;
class FlowModel;
class FlowNode;
using _xmlNode = struct _xmlNode;

namespace actions {

// The largest list-file path kept.
constexpr qsizetype maxListPath = 500;

class prefixListType {
 public:
  using Entries = std::vector<prefixStruct>;

  explicit prefixListType(int entryType = prefixEntryFolder);

  // The first entry that matches the file (or the default entry, or none).
  // `name`: in, the name to look at (the file's name when empty or null);
  // out, shortened by an entry with `removeprefix`, the file's name when
  // nothing matched. With `fail` and no entry: "Error 60: No matching prefix
  // for file %s". The returned copy stays valid whatever reloads the list.
  std::optional<prefixStruct> findMatch(const File& file, QString* name, bool fail, const _xmlDoc* metadata) const;

  // The settings element "prefixes" or "statusprefixes" (nothing for an
  // empty, unused, unsynchronised status list).
  void writeXML(CSave& out, const char* elementName) const;
  void readXML(const _xmlNode* element, int positionOffset, int folderCount);
  bool isWritten() const;

  // The list file: the given path, or the list's own when empty.
  bool loadList(const QString& path = {});
  bool saveList(const QString& path = {}) const;
  // Reads list-file text (8-bit); lines it cannot use are counted in
  // `dropped` and traced.
  Entries parseList(const QByteArray& bytes, int* dropped = nullptr) const;
  QByteArray listText() const;

  // The configuration check of the list: reload from its file, then each entry.
  void synchronize(CErrorCheck& check, FlowNode* owner);
  void check(CErrorCheck& check, FlowNode* owner);
  // Types 0-2: the folder links and the group and status indexes.
  void link(FlowModel& model);
  void refreshIds();

  void copy(const prefixListType& other);

  std::shared_ptr<const Entries> entries() const { return entries_.load(); }
  void setEntries(Entries entries);
  std::size_t size() const { return entries()->size(); }

  int entryType;
  prefixStruct defaultEntry;
  bool usePrefix = false;
  bool useDefaultPrefix = false;
  bool synchronizeList = false;
  QString listFile;

 private:
  void checkEntry(const prefixStruct& entry, CErrorCheck& check, FlowNode* owner) const;

  SharedSnapshot<Entries> entries_;
};

}  // namespace actions
