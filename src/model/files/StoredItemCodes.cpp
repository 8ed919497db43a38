/*
 * Keeps a sorted list of entries, each tying an item code and a project code to status ids or
 * numbered texts, and stores it as a tab-separated .dat file. Searches build a Key and go through
 * lowerBound and findEntry; whether the project code takes part is decided in keyOf. New entries
 * come in through store, loaded ones through appendLoaded, and both keep the order that the
 * searches rely on. One mutex guards the entries, and changed_ tells save whether there is
 * anything to write. Project ids and waiting files are handled by the owner.
 */
#include "model/files/StoredItemCodes.h"

#include "app/Logs.h"
#include "app/ProgramPaths.h"
#include "model/files/File.h"
#include "model/xml/CSave.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <ctime>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace {

std::atomic<SecondsClock> secondsClock{nullptr};

std::int64_t nowSeconds() {
  // Null means the system clock; setStoredItemCodesClock puts another source in its place.
  const SecondsClock clock = secondsClock.load();
  return clock ? clock() : std::int64_t(std::time(nullptr));
}

// Case-insensitive with only A-Z folded, as the list has always been ordered.
int compareFolded(QStringView a, QStringView b) {
  // Letters are folded to lower case and then compared by code unit, so "B2" sorts after "a9", and
  // letters outside A-Z differ by case. When one text is the start of the other, the shorter comes
  // first: "AB" before "abc".
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t x = a[i].unicode();
    char16_t y = b[i].unicode();
    if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
    if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool sameFolded(QStringView a, QStringView b) { return compareFolded(a, b) == 0; }

// A number field as the list writes it ("%i"); nothing for an edited field
// that holds no such number, which would otherwise read as 0.
std::optional<qint64> numberField(QStringView field) {
  // " 42 " gives 42, while "42x" and an empty field give nothing.
  bool ok = false;
  const qint64 value = field.trimmed().toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

// Days from a stored time to now. In floating point: a stored time is
// outside input and may be any 64-bit number, where the difference overflows.
double ageInDays(std::int64_t now, std::int64_t time) { return (double(now) - double(time)) / 86400.0; }

// Looks at stored pairs only. getMeta answers "0" for a counter that was never set, so asking it
// instead would make a merge believe the counter is present and lose the other entry's value.
bool hasMetaPair(const itemCodeEntry& entry, int id) {
  return std::any_of(entry.metadata.begin(), entry.metadata.end(), [&](const auto& pair) { return pair.second == id; });
}

// Tabs separate the fields of a stored line and line breaks end it, so either one inside a text
// would shift or split the entry when it is read back.
QString withoutControls(const QString& text) {
  QString clean = text;
  for (QChar& c : clean) {
    if (c.unicode() < 32) c = QLatin1Char(' ');
  }
  return clean;
}

}  // namespace

void setStoredItemCodesClock(SecondsClock clock) { secondsClock.store(clock); }

// --- itemCodeEntry ---

std::optional<QString> itemCodeEntry::getMeta(int id) const {
  // Searched from the end, so the last pair wins if an id is there more than once.
  for (auto it = metadata.rbegin(); it != metadata.rend(); ++it) {
    if (it->second == id) return it->first;
  }
  // An unset counter reads as "0"; any other unset id gives no value.
  if (id == itemCounterField) return QStringLiteral("0");
  return std::nullopt;
}

void itemCodeEntry::setMeta(int id, const QString& text) {
  // The old pair goes first, so a changed field moves to the end of the list and of its stored
  // line.
  removeMeta(id);
  metadata.emplace_back(withoutControls(text), id);
}

void itemCodeEntry::removeMeta(int id) {
  for (auto it = metadata.rbegin(); it != metadata.rend(); ++it) {
    if (it->second == id) {
      // erase needs a forward iterator, and base() of a reverse iterator points one element
      // further on. For the last pair, std::next(it).base() is end() - 1, which is that pair.
      metadata.erase(std::next(it).base());
      return;
    }
  }
}

// --- storedItemCodesType ---

struct storedItemCodesType::Key {
  // Views into the caller's strings: a Key must not outlive them, nor be used after they change.
  QStringView itemCode;
  QStringView projectCode;
  bool withProject;
};

storedItemCodesType::storedItemCodesType(Kind kind, ItemCodeListOwner& owner)
    : kind_(kind), name_(kind == itemCodes ? QStringLiteral("itemCodes") : QStringLiteral("storedStatusCodes")),
      owner_(owner) {}

storedItemCodesType::~storedItemCodesType() = default;

void storedItemCodesType::setWaitingFilesActivation(WaitingFilesActivation hook) {
  std::lock_guard lock(mutex_);
  waitingFilesActivation_ = std::move(hook);
}

bool storedItemCodesType::ignoresProjectCode(const QString& projectCode) const {
  // Item codes that are unique across projects are found by item code alone, whatever project the
  // caller names. For status codes only an empty project code has this effect.
  return projectCode.isEmpty() || (kind_ == itemCodes && itemCodeUnique.load());
}

storedItemCodesType::Key storedItemCodesType::keyOf(const QString& itemCode, const QString* projectCode) const {
  const bool withProject = projectCode && !ignoresProjectCode(*projectCode);
  return Key{itemCode, withProject ? QStringView(*projectCode) : QStringView(), withProject};
}

namespace {

// Without the project code, entries that share an item code compare equal to the key. They stand
// next to each other in the list, so a search lands on the first of them.
int compareEntryToKey(const itemCodeEntry& entry, QStringView itemCode, QStringView projectCode, bool withProject) {
  const int byItem = compareFolded(entry.itemCode, itemCode);
  if (byItem != 0 || !withProject) return byItem;
  return compareFolded(entry.projectCode, projectCode);
}

}  // namespace

// The order between entries uses both codes, whatever itemCodeUnique says, so switching that
// setting does not disturb the sorting.
bool storedItemCodesType::Order::operator()(const std::unique_ptr<itemCodeEntry>& a,
                                            const std::unique_ptr<itemCodeEntry>& b) const {
  return compareEntryToKey(*a, b->itemCode, b->projectCode, true) < 0;
}

// This overload and the next let the container search by Key without building an entry. They must
// sort exactly as the one above, or lower_bound would miss entries.
bool storedItemCodesType::Order::operator()(const std::unique_ptr<itemCodeEntry>& entry, const Key& key) const {
  return compareEntryToKey(*entry, key.itemCode, key.projectCode, key.withProject) < 0;
}

bool storedItemCodesType::Order::operator()(const Key& key, const std::unique_ptr<itemCodeEntry>& entry) const {
  return compareEntryToKey(*entry, key.itemCode, key.projectCode, key.withProject) > 0;
}

storedItemCodesType::Entries::const_iterator storedItemCodesType::lowerBound(const Key& key) const {
  return entries_.lower_bound(key);
}

storedItemCodesType::Entries::const_iterator storedItemCodesType::findEntry(const Key& key) const {
  const auto place = lowerBound(key);
  // lowerBound gives the first entry not below the key, which may belong to another item code, so
  // equality is checked separately.
  return place != entries_.end() && matches(**place, key) ? place : entries_.end();
}

bool storedItemCodesType::matches(const itemCodeEntry& entry, const Key& key) const {
  return sameFolded(entry.itemCode, key.itemCode) && (!key.withProject || sameFolded(entry.projectCode, key.projectCode));
}

bool storedItemCodesType::find(const QString& itemCode, const QString* projectCode) const {
  std::lock_guard lock(mutex_);
  return findEntry(keyOf(itemCode, projectCode)) != entries_.end();
}

int storedItemCodesType::projectIdFor(const QString& projectCode) const {
  return owner_.projectIdOfCode(projectCode);
}

void storedItemCodesType::insertSorted(std::unique_ptr<itemCodeEntry> entry) {
  // Before any entry of the same key, where the sorted vector it replaces put it.
  const auto place = lowerBound(Key{entry->itemCode, entry->projectCode, true});
  entries_.insert(place, std::move(entry));
}

int storedItemCodesType::checkedProjectId(const QString& itemCode, const QString& projectCode, int projectId) {
  // -1 means that no id is known. If the code has no project either, -1 is returned, and
  // validate() tries again later.
  if (projectId == -1) return projectIdFor(projectCode);
  // The code decides when the two disagree: id 7 with code A, while project 7 has code B, becomes
  // the id of the project with code A, or noProjectId() if there is none. changed_ makes the next
  // save write the corrected id.
  if (owner_.projectCodeOfId(projectId).compare(projectCode, Qt::CaseInsensitive) == 0) return projectId;
  changed_ = true;
  debugLog("storedItemCodesType id (%i) & project (code %s) id does not match, itemcode %s discarded", projectId,
           projectCode, itemCode);
  const int byCode = projectIdFor(projectCode);
  return byCode == -1 ? owner_.noProjectId() : byCode;
}

itemCodeEntry* storedItemCodesType::appendLoaded(std::unique_ptr<itemCodeEntry> entry) {
  // The file is in list order, so an entry normally goes last.
  itemCodeEntry* made = entry.get();
  // Comparing with the last entry alone is enough for a sorted file and avoids a search per line.
  // An equal key is not below the new one, so a repeated line falls through to the merge.
  if (entries_.empty() || Order()(*entries_.rbegin(), entry)) {
    entries_.insert(entries_.end(), std::move(entry));
    return made;
  }
  // Out of order or listed twice (an edited file): keep the list sorted, and
  // merge a second line into the entry already read so that nothing is lost.
  const Key key{entry->itemCode, entry->projectCode, true};
  const auto place = lowerBound(key);
  if (place != entries_.end() && matches(**place, key)) {
    writelog("%s.dat: item code %s with project code %s is listed twice; the lines are merged", name_,
             entry->itemCode, entry->projectCode);
    // The new entry is destroyed here. The caller adds the line's further fields to the returned
    // one, which keeps its own time and project id.
    return place->get();
  }
  debugLog("%s.dat: item code %s is out of order", name_, entry->itemCode);
  entries_.insert(place, std::move(entry));
  return made;
}

itemCodeEntry* storedItemCodesType::store(const QString& itemCode, const QString& projectCode, int projectId,
                                          std::int64_t time, bool log) {
  if (log) debugLog("storedItemCodesType store itemcode %s with projectcode %s ", itemCode, projectCode);
  // lookup and changeItemCode call this with the lock already held, so the mutex has to be
  // recursive.
  std::lock_guard lock(mutex_);
  auto entry = std::make_unique<itemCodeEntry>();
  entry->itemCode = itemCode;
  entry->projectCode = projectCode;
  entry->projectId = checkedProjectId(itemCode, projectCode, projectId);
  // A time other than 0 marks an entry that already has its age and goes in as loaded, without
  // setting changed_ here. 0 means a new entry that gets the current time.
  if (time != 0) {
    entry->time = time;
    return appendLoaded(std::move(entry));
  }

  changed_ = true;
  entry->time = nowSeconds();
  if (const auto place = findEntry(keyOf(itemCode, &projectCode)); place != entries_.end()) {
    itemCodeEntry& existing = **place;
    // The search may have ignored the project code. With unique item codes, storing A for project
    // P2 finds A of P1; that entry is deleted with its statuses and texts, and a new one takes its
    // place.
    if (!sameFolded(existing.projectCode, projectCode) || !sameFolded(existing.itemCode, itemCode)) {
      debugLog("storedItemCodesType itemcode %s with different projectcocde %s is allready in list existing entry "
               "deleted", itemCode, existing.projectCode);
      entries_.erase(place);
    } else {
      debugLog("storedItemCodesType itemcode %s with projectcocde %s is allready in list existing entry not deleted",
               itemCode, projectCode);
      // The same pair again gives back the existing entry with its old time, so storing twice does
      // not extend how long it is kept.
      return &existing;
    }
  }
  itemCodeEntry* made = entry.get();
  insertSorted(std::move(entry));
  return made;
}

itemCodeEntry* storedItemCodesType::lookup(const QString& itemCode, const QString& projectCode, bool create) {
  std::lock_guard lock(mutex_);
  if (const auto place = findEntry(keyOf(itemCode, &projectCode)); place != entries_.end()) {
    itemCodeEntry* entry = place->get();
    if (ignoresProjectCode(projectCode) && !projectCode.isEmpty() && !sameFolded(entry->projectCode, projectCode)) {
      // The project code is part of the order: the entry moves to its new place.
      auto node = entries_.extract(place);
      node.value()->projectCode = projectCode;
      // The pointer to be returned stays valid, since only the owning unique_ptr moves and not the
      // entry itself.
      insertSorted(std::move(node.value()));
      changed_ = true;
    }
    return entry;
  }
  // An unknown item code with an empty project code gives null even when create is set, so callers
  // must check the result.
  if (create && !projectCode.isEmpty()) return store(itemCode, projectCode, -1, 0, true);
  return nullptr;
}

bool storedItemCodesType::changeItemCode(const QString& oldItemCode, const QString& projectCode,
                                         const QString& newItemCode, const QString* newProjectCode, bool add) {
  std::lock_guard lock(mutex_);
  // Both codes must match here, even if item codes are unique or the project code is empty; keyOf
  // would relax that.
  const auto oldPlace = findEntry(Key{oldItemCode, projectCode, true});
  const bool found = oldPlace != entries_.end();
  if (found) {
    // Taken out before its item code changes, because that code is part of the sort order. It also
    // keeps the next search from finding the entry itself when only the case changes, as from
    // "abc" to "ABC".
    std::unique_ptr<itemCodeEntry> renamed = std::move(entries_.extract(oldPlace).value());
    debugLog("storedItemCodesType::changeItemCode %s (%s %s %s %i) old found, stored len %lu", name_, oldItemCode,
             projectCode, newItemCode, int(add), static_cast<unsigned long>(renamed->metadata.size()));
    renamed->itemCode = newItemCode;
    if (const auto newPlace = findEntry(keyOf(newItemCode, &projectCode)); newPlace != entries_.end()) {
      debugLog("storedItemCodesType::changeItemCode %s (%s %s %s %i) new was found and deleted", name_, oldItemCode,
               projectCode, newItemCode, int(add));
      const itemCodeEntry& other = **newPlace;
      // The entry already under the new code is merged in before it is erased. Status ids are
      // joined without duplicates, and for a field that both hold, the renamed entry's text wins.
      for (int status : other.statusIds) {
        if (std::find(renamed->statusIds.begin(), renamed->statusIds.end(), status) == renamed->statusIds.end()) {
          renamed->statusIds.push_back(status);
        }
      }
      for (const auto& [text, id] : other.metadata) {
        if (!hasMetaPair(*renamed, id)) renamed->setMeta(id, text);
      }
      entries_.erase(newPlace);
    }
    insertSorted(std::move(renamed));
  } else {
    debugLog("storedItemCodesType::changeItemCode %s (%s %s %s %i) old not found", name_, oldItemCode, projectCode,
             newItemCode, int(add));
    // newProjectCode counts only here; an entry that was found keeps its project code.
    if (add) store(newItemCode, newProjectCode ? *newProjectCode : projectCode, -1, 0, true);
  }
  changed_ = true;
  return found;
}

void storedItemCodesType::deleteAllEntriesWPC(const QString& projectCode) {
  debugLog("storedItemCodesType::deleteAllEntriesWPC %s", projectCode);
  std::lock_guard lock(mutex_);
  if (std::erase_if(entries_, [&](const auto& entry) { return sameFolded(entry->projectCode, projectCode); }) != 0) {
    changed_ = true;
  }
}

int storedItemCodesType::remove(const QString& itemCode, const QString& projectCode) {
  std::lock_guard lock(mutex_);
  const auto place = findEntry(keyOf(itemCode, &projectCode));
  if (place == entries_.end()) return -1;
  // Gives the place the entry had in list order, so it must be taken before the erase. -1 means
  // that nothing was removed.
  const int index = int(std::distance(entries_.begin(), place));
  entries_.erase(place);
  changed_ = true;
  return index;
}

void storedItemCodesType::getProjectCodes(QStringList& out, const QString& itemCode) const {
  std::lock_guard lock(mutex_);
  // The key without a project code leads to the first entry of the item code, and the loop ends at
  // the first entry with another one.
  for (auto place = lowerBound(Key{itemCode, {}, false});
       place != entries_.end() && sameFolded((*place)->itemCode, itemCode); ++place) {
    out << (*place)->projectCode;
  }
}

std::optional<QString> storedItemCodesType::findFullItemCode(const QString& partial, const QString& projectCode) const {
  std::lock_guard lock(mutex_);
  const bool withProject = !ignoresProjectCode(projectCode);
  for (const auto& entry : entries_) {
    // Unlike the other searches, the item code is compared with case here. The first match in list
    // order is returned, so an empty partial text gives the first entry of the project.
    if (entry->itemCode.startsWith(partial) && (!withProject || sameFolded(entry->projectCode, projectCode))) {
      return entry->itemCode;
    }
  }
  return std::nullopt;
}

int storedItemCodesType::count(const QString& projectCode) const {
  std::lock_guard lock(mutex_);
  return int(std::count_if(entries_.begin(), entries_.end(),
                           [&](const auto& entry) { return sameFolded(entry->projectCode, projectCode); }));
}

std::size_t storedItemCodesType::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

// Returns a copy, so the caller can use it without the lock. The index is a place in list order
// and may mean another entry after the list changes; one past the end throws.
itemCodeEntry storedItemCodesType::entryAt(std::size_t index) const {
  std::lock_guard lock(mutex_);
  if (index >= entries_.size()) throw std::out_of_range("storedItemCodesType::entryAt");
  return **std::next(entries_.begin(), std::ptrdiff_t(index));
}

void storedItemCodesType::activateWaiting(const QString& itemCode, const QString& projectCode, int statusId) {
  {
    std::lock_guard lock(mutex_);
    itemCodeEntry* entry = lookup(itemCode, projectCode, true);
    if (!entry) return;
    // A status the entry already has ends the call, so the waiting files are activated only when
    // it is first added.
    if (std::find(entry->statusIds.begin(), entry->statusIds.end(), statusId) != entry->statusIds.end()) return;
    entry->statusIds.push_back(statusId);
    changed_ = true;
  }
  // Called after this function's own lock is gone, and the hook below likewise: it is copied under
  // the lock and run outside it. The status is already in the list by then.
  owner_.releaseStatusWaiters(itemCode, projectCode, statusId);
  WaitingFilesActivation hook;
  {
    std::lock_guard lock(mutex_);
    hook = waitingFilesActivation_;
  }
  if (hook) hook(itemCode, projectCode, statusId);
}

bool storedItemCodesType::fillFile(File& file) {
  std::lock_guard lock(mutex_);
  // Searches by item code alone. If several projects have the item code, the file gets the first
  // one in list order.
  if (const auto place = findEntry(keyOf(file.itemCode, nullptr)); place != entries_.end()) {
    file.projectCode = (*place)->projectCode;
    owner_.takeProjectOfCode(file);
    return true;
  }
  owner_.takeNoProject(file);
  return false;
}

void storedItemCodesType::validate() {
  debugLog("storedItemCodesType::validate ()");
  const std::int64_t now = nowSeconds();
  const int days = daysToKeep.load();
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const std::unique_ptr<itemCodeEntry>& entry) {
    // 0 days means no age limit. Fractions count: with a limit of 30, an age of 2,635,200 seconds
    // is 30.5 days and the entry goes.
    if (days != 0 && ageInDays(now, entry->time) > days) {
      debugLog("storedItemCodesType::validate itemcode %s with projectcode %s discarded from itemcodes.dat because it "
               "was too old", entry->itemCode, entry->projectCode);
      return true;
    }
    if (entry->projectId == -1) {
      // The project may have been created since the entry was stored. If it is still unknown, the
      // entry is kept with -1.
      const int id = projectIdFor(entry->projectCode);
      if (id != -1) {
        entry->projectId = id;
        changed_ = true;
      }
      return false;
    }
    if (owner_.hasProjectId(entry->projectId)) return false;
    debugLog("storedItemCodesType::validate itemcode %s with projectcode %s discarded from itemcodes.dat because its "
             "matching project no longer exists", entry->itemCode, entry->projectCode);
    return true;
  });
}

void storedItemCodesType::writeLine(CSave& out, const itemCodeEntry& entry) const {
  // load() reads these four fields by position and takes everything from the fifth on as status
  // ids or as pairs of number and text, so the two must change together.
  out.add("%s\t%s\t%i\t%lli", entry.itemCode, entry.projectCode, entry.projectId, static_cast<long long>(entry.time));
  if (kind_ == statusCodes) {
    for (int status : entry.statusIds) out.add("\t%i", status);
  } else {
    for (const auto& [text, id] : entry.metadata) out.add("\t%i\t%s", id, withoutControls(text));
  }
  out.addLine();
}

bool storedItemCodesType::load(const QString& dbFolder) {
  const std::int64_t now = nowSeconds();
  const int days = daysToKeep.load();
  std::lock_guard lock(mutex_);
  // Reset before the lines are read, since checkedProjectId may set it again for an id it
  // corrects, and that correction has to be saved.
  changed_ = false;
  CSave reader;
  // Before the first save there is no list, and nothing was lost.
  if (!QFileInfo::exists(platform::formatText("%s%s.dat", dbFolder, name_))) {
    debugLog("storedItemCodesType %s.dat does not exist yet: the list starts empty", name_);
    return true;
  }
  if (!reader.load("%s%s.dat", dbFolder, name_)) {
    writelog("storedItemCodesType Could not open file with itemcodes (%s.dat), itemcodes may have been lost", name_);
    return false;
  }
  debugLog("storedItemCodesType load %s", name_);
  int lineNumber = 0;
  while (reader.readLine()) {
    ++lineNumber;
    // Split the whole line: no field of a long line is lost.
    const QList<QStringView> fields = reader.line().split(QLatin1Char('\t'));
    if (fields.size() < 4) {
      writelog("%s.dat line %i has %i fields, at least 4 are needed; line dropped: %s", name_, lineNumber,
               int(fields.size()), reader.line().toString());
      continue;
    }
    const QString itemCode = fields[0].toString();
    const QString projectCode = fields[1].toString();
    const std::optional<qint64> storedTime = numberField(fields[3]);
    if (!storedTime) {
      writelog("%s.dat line %i has no valid time (%s); the entry is kept as stored now", name_, lineNumber,
               fields[3].toString());
    }
    const std::int64_t time = storedTime.value_or(now);
    const std::optional<qint64> storedId = numberField(fields[2]);
    if (!storedId) {
      writelog("%s.dat line %i has no valid project id (%s); the project is found by its code", name_, lineNumber,
               fields[2].toString());
    }
    if (days != 0 && ageInDays(now, time) >= days) {
      debugLog("storedItemCodesType itemcode %s with projectcode %s discarded from itemcodes.dat because it was too "
               "old (%i now %i)", itemCode, projectCode, int(time), int(now));
      continue;
    }
    auto made = std::make_unique<itemCodeEntry>();
    made->itemCode = itemCode;
    made->projectCode = projectCode;
    // A missing id becomes -1, which makes checkedProjectId look the project up by its code.
    made->projectId = checkedProjectId(itemCode, projectCode, int(storedId.value_or(-1)));
    made->time = time;
    itemCodeEntry* entry = appendLoaded(std::move(made));
    if (kind_ == statusCodes) {
      for (qsizetype i = 4; i < fields.size(); ++i) {
        const std::optional<qint64> number = numberField(fields[i]);
        if (!number) {
          writelog("%s.dat line %i holds the status id %s, which is not a number; it is dropped", name_, lineNumber,
                   fields[i].toString());
          continue;
        }
        const int status = int(*number);
        // The entry may come from an earlier line with the same key, so ids it already holds are
        // skipped.
        if (std::find(entry->statusIds.begin(), entry->statusIds.end(), status) == entry->statusIds.end()) {
          entry->statusIds.push_back(status);
        }
      }
    } else {
      // Pairs start at the fifth field. With 7 fields, 4 and 5 make a pair and 6 is left over,
      // which the check for an odd count below reports.
      for (qsizetype i = 4; i + 1 < fields.size(); i += 2) {
        const std::optional<qint64> number = numberField(fields[i]);
        if (!number) {
          writelog("%s.dat line %i holds the field number %s, which is not a number; the field is dropped", name_,
                   lineNumber, fields[i].toString());
          continue;
        }
        const int id = int(*number);
        if (hasMetaPair(*entry, id)) {
          writelog("%s.dat line %i holds field %i twice; the later value is kept", name_, lineNumber, id);
        }
        entry->setMeta(id, fields[i + 1].toString());
      }
      if (fields.size() % 2 != 0) {
        writelog("%s.dat line %i ends in a field number without its text; the number %s is dropped", name_,
                 lineNumber, fields.back().toString());
      }
    }
  }
  return true;
}

bool storedItemCodesType::save(const QString& dbFolder, const QString& backupFolder) {
  std::lock_guard lock(mutex_);
  if (!changed_) {
    debugLog("storedItemCodesType %s not changed, skip saving", name_);
    return true;
  }
  CSave out;
  out.reset(qsizetype(entries_.size()) * 300);
  for (const auto& entry : entries_) writeLine(out, *entry);
  if (!out.save(CSave::alwaysBackup, "%s%s.dat", dbFolder, name_)) {
    writelog("storedItemCodesType Could not open file to save itemcodes (%s.dat), itemcodes may have been lost", name_);
    return false;
  }
  debugLog("storedItemCodesType %s saving %lu entries", name_, static_cast<unsigned long>(entries_.size()));
  if (backupFolder.isEmpty()) return true;  // stays marked: the next save writes it again
  // Cleared once the main file is written and set again if the backup fails. In that case the
  // result is false although the main file is up to date, and the next save writes both.
  changed_ = false;
  QDir().mkpath(backupFolder + QString::fromUtf8(dbFilesFolderName));
  if (!out.save(CSave::noBackup, "%s%s/%s.dat", backupFolder, QString::fromUtf8(dbFilesFolderName), name_)) {
    changed_ = true;
    writelog("storedItemCodesType Could not open file to save itemcodes backup (%s.dat)", name_);
    return false;
  }
  return true;
}
