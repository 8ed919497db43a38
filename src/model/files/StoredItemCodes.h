// The two persistent lists keyed by item code: the item-code list (project
// and stored metadata per item, itemCodes.dat) and the status-code list
// (internal status ids set per item, storedStatusCodes.dat).
//
// Entries are sorted by item code, then project code, both ignoring case.
// The project code takes part in the key unless it is empty or, for the
// item-code list, the option `itemcodeunique` is on.
//
// Every operation takes the list lock (recursive) except save(), which takes
// it too here so that a save never sees a half-made change. When the
// active-files lock is also needed, it is taken first.
//
// Each flow model owns its two lists (FlowModel::itemCodeList and
// statusCodeList); callers reach them through the model of the file or the
// node they work on.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class File;
class ProjectType;

// What the two lists need of the flow model that owns them: its projects,
// and the files in work that wait for an internal status. The flow model
// implements it (FlowItemCodeOwner).
class ItemCodeListOwner {
 public:
  virtual ~ItemCodeListOwner() = default;

  // The id of the project with that code; -1 when none has it.
  virtual int projectIdOfCode(const QString& projectCode) = 0;
  // The code of the project with that id (the no-match record's when none has it).
  virtual QString projectCodeOfId(int projectId) = 0;
  virtual bool hasProjectId(int projectId) = 0;
  // The id of the placeholder project of files without one.
  virtual int noProjectId() const = 0;
  // Gives the file the project of its project code.
  virtual void takeProjectOfCode(File& file) = 0;
  // Gives the file the placeholder of files without a project, unless it
  // carries the one of XML-to-Quorvane files.
  virtual void takeNoProject(File& file) = 0;
  // Sets the files in work that wait for that status of the item going
  // again (under the active-files lock) and wakes the action worker.
  virtual void releaseStatusWaiters(const QString& itemCode, const QString& projectCode, int statusId) = 0;

 protected:
  ItemCodeListOwner() = default;
  ItemCodeListOwner(const ItemCodeListOwner&) = default;
  ItemCodeListOwner& operator=(const ItemCodeListOwner&) = default;
};

class itemCodeEntry {
 public:
  static constexpr int itemCounterField = 128;

  // The text of the newest pair with that id; "0" for the item counter
  // without a pair; nothing otherwise.
  std::optional<QString> getMeta(int id) const;
  // Replaces the newest pair with that id (controls become blanks).
  void setMeta(int id, const QString& text);
  void removeMeta(int id);

  QString itemCode;
  QString projectCode;
  int projectId = -1;
  std::int64_t time = 0;  // seconds since 1970
  std::vector<int> statusIds;
  std::vector<std::pair<QString, int>> metadata;  // (text, id), oldest first
};

class storedItemCodesType {
 public:
  enum Kind { itemCodes = 0, statusCodes = 1 };
  static constexpr int defaultDaysToKeep = 365;

  // `owner` answers the project look-ups and holds the files a status releases.
  storedItemCodesType(Kind kind, ItemCodeListOwner& owner);
  ~storedItemCodesType();
  storedItemCodesType(const storedItemCodesType&) = delete;
  storedItemCodesType& operator=(const storedItemCodesType&) = delete;

  std::recursive_mutex& mutex() { return mutex_; }

  // Adds an entry; returns it, or the entry of the same key that stays.
  // `time` 0 means now (a new entry) and otherwise marks loading (appended).
  itemCodeEntry* store(const QString& itemCode, const QString& projectCode, int projectId = -1,
                       std::int64_t time = 0, bool log = true);
  // Whether the list holds the key (the project code only when it takes part).
  bool find(const QString& itemCode, const QString* projectCode) const;
  // The entry of the key; with `create` and a project code a new one when
  // there is none. The pointer stays valid until the entry is removed.
  itemCodeEntry* lookup(const QString& itemCode, const QString& projectCode, bool create);
  bool changeItemCode(const QString& oldItemCode, const QString& projectCode, const QString& newItemCode,
                      const QString* newProjectCode, bool add);
  void deleteAllEntriesWPC(const QString& projectCode);
  // Removes the entry of the key: its place in list order, or -1 when there is none.
  int remove(const QString& itemCode, const QString& projectCode);
  void getProjectCodes(QStringList& out, const QString& itemCode) const;
  std::optional<QString> findFullItemCode(const QString& partial, const QString& projectCode) const;
  bool fillFile(File& file);
  int count(const QString& projectCode) const;
  // Records an internal status for the item and releases the files that wait
  // for it (status-code list).
  void activateWaiting(const QString& itemCode, const QString& projectCode, int statusId);
  bool ignoresProjectCode(const QString& projectCode) const;

  // The list's file "<name>.dat" in `dbFolder` (a trailing separator).
  bool load(const QString& dbFolder);
  // Writes it (with a .OLD copy) and, when `backupFolder` is not empty, a copy
  // under "<backupFolder>DB files/".
  bool save(const QString& dbFolder, const QString& backupFolder = {});
  void validate();

  const QString& name() const { return name_; }
  Kind kind() const { return kind_; }
  bool changed() const { return changed_; }
  // The next save writes the list even when nothing changed (closing and crash saves).
  void markChanged() {
    std::lock_guard lock(mutex_);
    changed_ = true;
  }
  std::size_t size() const;
  // A copy of the entry at `index` in list order (tests; walks the list).
  itemCodeEntry entryAt(std::size_t index) const;

  // Option `itemcodeunique` (item-code list only).
  std::atomic<bool> itemCodeUnique{false};
  // Days to keep entries; 0 keeps them while their project exists.
  std::atomic<int> daysToKeep{defaultDaysToKeep};

  // The waiting-file list releases its files for a status through this hook
  // (item code, project code, status id); guarded by the list lock, called
  // outside it.
  using WaitingFilesActivation = std::function<void(const QString&, const QString&, int)>;
  void setWaitingFilesActivation(WaitingFilesActivation hook);

 private:
  struct Key;
  // Orders entries by item code, then project code; a key without its
  // project code compares by item code alone, which the order is sorted by too.
  struct Order {
    using is_transparent = void;
    bool operator()(const std::unique_ptr<itemCodeEntry>& a, const std::unique_ptr<itemCodeEntry>& b) const;
    bool operator()(const std::unique_ptr<itemCodeEntry>& entry, const Key& key) const;
    bool operator()(const Key& key, const std::unique_ptr<itemCodeEntry>& entry) const;
  };
  // A tree, not a sorted vector: an insertion into a vector moves every
  // entry after it, which made a document of many new items quadratic.
  using Entries = std::multiset<std::unique_ptr<itemCodeEntry>, Order>;

  Key keyOf(const QString& itemCode, const QString* projectCode) const;
  // The first entry not before the key; the matching one when there is one.
  Entries::const_iterator lowerBound(const Key& key) const;
  Entries::const_iterator findEntry(const Key& key) const;
  bool matches(const itemCodeEntry& entry, const Key& key) const;
  int projectIdFor(const QString& projectCode) const;
  // The id to store: a given id that does not belong to the project code is
  // replaced by the code's project (or the no-project record's id).
  int checkedProjectId(const QString& itemCode, const QString& projectCode, int projectId);
  itemCodeEntry* appendLoaded(std::unique_ptr<itemCodeEntry> entry);
  void insertSorted(std::unique_ptr<itemCodeEntry> entry);
  void writeLine(class CSave& out, const itemCodeEntry& entry) const;

  const Kind kind_;
  const QString name_;
  ItemCodeListOwner& owner_;
  mutable std::recursive_mutex mutex_;
  Entries entries_;
  bool changed_ = false;
  WaitingFilesActivation waitingFilesActivation_;
};

// Seconds since 1970 now; tests replace it.
using SecondsClock = std::int64_t (*)();
void setStoredItemCodesClock(SecondsClock clock);
