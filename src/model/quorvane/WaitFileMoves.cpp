// Quorvane's "move package": an item that moved to another item code (and
// project) renames the files that wait for it.
#include "model/quorvane/WaitFiles.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/files/StoredItemCodes.h"
#include "model/flow/TemplateNode.h"
#include "platform/Format.h"

#include <algorithm>
#include <set>

namespace {

// With page numbers as item codes, 7 and 007 are one item; a new number
// keeps the width of the old one.
bool sameItem(const QString& itemCode, const QString& oldCode, bool pages) {
  // Equal texts match with or without page numbers. Otherwise both codes must be whole numbers, so
  // "A7" and "A07" stay different items even in a project with pages.
  if (itemCode == oldCode) return true;
  bool numeric = false, oldNumeric = false;
  const int value = itemCode.toInt(&numeric);
  return pages && numeric && value == oldCode.toInt(&oldNumeric) && oldNumeric;
}

QString movedItemCode(const QString& itemCode, const QString& newCode, bool pages) {
  bool numeric = false;
  const int value = newCode.toInt(&numeric);
  if (!pages || !numeric) return newCode;
  // The width is a minimum and does not cut: an entry with code "007" moved to "12" becomes "012",
  // and moved to "1234" becomes "1234".
  return QStringLiteral("%1").arg(value, int(itemCode.size()), 10, QLatin1Char('0'));
}

}  // namespace

// Gives every waiting entry of the old item its new name, item code and project, then passes the
// changed codes on to the item-code and status-code lists. Just the records change: `tempPath` is
// left alone, so the temporary file and the backup path derived from it stay valid.
void waitFilesType::moveItem(const ProjectType& source, const ProjectType& target, const QString& oldItemCode,
                             const QString& newItemCode) {
  const bool pages = source.hasPages();
  const bool otherProject = &source != &target;
  std::set<std::pair<QString, QString>> renamedCodes;  // (old, new) item codes of the renamed entries
  {
    std::lock_guard lock(mutex_);
    // Renamed entries move to their new sorted places: walk a copy.
    std::vector<WaitFile*> walk;
    for (const auto& entry : entries_) walk.push_back(entry.get());
    for (std::size_t i = walk.size(); i-- > 0;) {
      WaitFile* entry = walk[i];
      // An entry failed by an earlier rename has left the list.
      const bool listed = std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.get() == entry; });
      if (!listed || entry->projectCode.compare(source.filename_text, Qt::CaseInsensitive) != 0) continue;
      if (!sameItem(entry->itemCode, oldItemCode, pages)) continue;
      try {
        const templateType* node = entry->findTemplate();
        if (node == nullptr) {
          writelog("No matching filename template for waitfile %s%s", entry->folder, entry->name);
          continue;
        }
        FileNameParts parts;
        if (node->filenameTemplate) {
          parts = node->filenameTemplate->cutFileName(entry->name, pages);
        } else {
          parts.error = QStringLiteral("Error 3: Filename template is invalid");
        }
        // Without a position for the item code there is nothing to replace, so the entry keeps its
        // old name and code.
        if (!parts.error.isEmpty() || parts.itemStart < 0 || parts.itemEnd < parts.itemStart) {
          writelog("Could not extract information from waitfile %s%s : %s", entry->folder, entry->name, parts.error);
          continue;
        }
        const QString newCode = movedItemCode(entry->itemCode, newItemCode, pages);
        // The end positions are inclusive. In "P1_007.pdf" the code stands at 3 to 5, which gives
        // a length of 6 - 3 = 3.
        const int oldLength = parts.itemEnd - parts.itemStart + 1;
        QString newName = entry->name.left(parts.itemStart) + newCode + entry->name.mid(parts.itemEnd + 1);
        if (otherProject && parts.projectStart >= 0 && parts.projectEnd >= parts.projectStart) {
          // The project positions refer to the old name, so they move when the item code stands
          // before them and changes length. For "7_ABC.pdf" with new code "12", the shift is 2 - 1
          // = 1, and ABC is replaced at 3 to 5 instead of 2 to 4.
          const int shift = parts.projectStart > parts.itemEnd ? int(newCode.size()) - oldLength : 0;
          newName = newName.left(parts.projectStart + shift) + target.filename_text +
                    newName.mid(parts.projectEnd + shift + 1);
        }
        // Another entry may already hold the new name, code and project. It is failed with a
        // reason in favour of the renamed one.
        if (WaitFile* older = findByItemCode(newCode, &target.filename_text, &newName); older && older != entry) {
          const QString reason = platform::formatText("%s%s has been renamed to this waiting file's itemcode and projectcode %s%s",
                                                      entry->folder, entry->name, newCode, target.filename_text);
          older->activate(&reason, false);
        }
        debugLog("waitFilesType::moveItem %s%s renamed to %s itemcode %s projectcode %s", entry->folder, entry->name,
                 newName, newCode, target.filename_text);
        // Noted before the entry is overwritten. As a set, it passes each pair of codes on once,
        // however many files shared the code.
        renamedCodes.emplace(entry->itemCode, newCode);
        entry->name = newName;
        entry->itemCode = newCode;
        entry->projectCode = target.filename_text;
        entry->project = const_cast<ProjectType*>(&target);
        // Project code and name belong to the sort key, so the entry has to find its new place
        // before the next search of the list.
        resort(entry);
      } catch (const CWException& e) {
        // An exception ends the work on this entry; the loop goes on with the next.
        writelog("%s", e.message());
      }
    }
  }
  // Outside the list lock: the item-code lists take their own.
  const QString* newProject = otherProject ? &target.filename_text : nullptr;
  for (const auto& [oldCode, newCode] : renamedCodes) {
    model_.itemCodeList().changeItemCode(oldCode, source.filename_text, newCode, newProject, true);
    model_.statusCodeList().changeItemCode(oldCode, source.filename_text, newCode, newProject, false);
  }
}
