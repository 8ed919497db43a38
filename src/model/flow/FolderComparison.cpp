/*
 * Pairs the files of two folder trees into one flat list of rows, then filters, counts and pages
 * those rows. pairFolders holds the tree locks while Pairing walks both trees together, level by
 * level, and copies each file's data into the rows. pairPasses and comparePage work on these
 * copies and need no lock. setComparedState goes back to the live tree by names, and like the
 * pairing it takes the tree lock before a sub folder's lock.
 */
#include "model/flow/FolderComparison.h"

#include "model/flow/FolderNode.h"
#include "model/scan/FoundFile.h"
#include "model/scan/SubFolder.h"

#include <algorithm>
#include <mutex>

namespace {

// The values are given by position and must follow the field order of ComparedFile.
ComparedFile copyOf(const FoundFile& file) { return {file.name, file.time, file.size, file.crc32, file.scanState}; }

// Sorted by the same case-ignoring comparison that pairChildren merges with; another order would
// make it miss equal names. The pointers stay owned by `sub`.
std::vector<const subFolderType*> childrenByName(const subFolderType& sub) {
  std::vector<const subFolderType*> sorted;
  for (const auto& child : sub.children) sorted.push_back(child.get());
  std::sort(sorted.begin(), sorted.end(), [](const subFolderType* a, const subFolderType* b) {
    return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
  });
  return sorted;
}

// The pairing of one level, then of the sub folders below it.
class Pairing {
 public:
  explicit Pairing(std::vector<FilePair>& pairs) : pairs_(pairs) {}

  // Left files a, b and right files B, c give the rows (a, none), (b, B), (none, c), followed by
  // the rows of the sub folders. A null side counts as an empty level, so everything below the
  // other side gets rows of its own.
  void pair(const subFolderType* left, const subFolderType* right) {
    const Level leftLevel = levelOf(left);
    const Level rightLevel = levelOf(right);
    const std::size_t levelStart = pairs_.size();
    for (const ComparedFile& file : leftLevel.files) pairs_.push_back({file, std::nullopt, leftLevel.names, rightLevel.names});
    // The search below stays between levelStart and levelEnd. The rows there all come from the
    // left files, so `left` is set in each; right-only rows are added behind levelEnd and are
    // never looked at. Indexes are used because push_back may move the rows.
    const std::size_t levelEnd = pairs_.size();
    for (const ComparedFile& file : rightLevel.files) {
      // From the level's end down, as a left name met twice pairs with its last.
      std::size_t match = levelEnd;
      while (match > levelStart && pairs_[match - 1].left->name.compare(file.name, Qt::CaseInsensitive) != 0) --match;
      // A second right file of the name (names differing in case) keeps a row of its own.
      if (match > levelStart && !pairs_[match - 1].right) {
        pairs_[match - 1].right = file;
      } else {
        pairs_.push_back({std::nullopt, file, leftLevel.names, rightLevel.names});
      }
    }
    pairChildren(leftLevel.children, rightLevel.children);
  }

 private:
  // One sub folder's files and children, copied under its lock.
  struct Level {
    QStringList names;
    std::vector<ComparedFile> files;
    std::vector<const subFolderType*> children;
  };
  // The lock ends with this call, so the walk never holds the locks of two sub folders at once.
  static Level levelOf(const subFolderType* sub) {
    Level level;
    if (!sub) return level;
    std::lock_guard lock(sub->lock());
    level.names = sub->namesFromRoot();
    for (const auto& file : sub->scan.files) level.files.push_back(copyOf(*file));
    level.children = childrenByName(*sub);
    return level;
  }

  void pairChildren(const std::vector<const subFolderType*>& leftChildren,
                    const std::vector<const subFolderType*>& rightChildren) {
    // A merge of two sorted lists: left A, C and right B, C give A alone, B alone, then C with C.
    // The smaller name goes first because it can have no partner further on in the other list.
    std::size_t l = 0, r = 0;
    while (l < leftChildren.size() && r < rightChildren.size()) {
      const int order = leftChildren[l]->name.compare(rightChildren[r]->name, Qt::CaseInsensitive);
      if (order < 0) {
        pair(leftChildren[l++], nullptr);
      } else if (order > 0) {
        pair(nullptr, rightChildren[r++]);
      } else {
        pair(leftChildren[l++], rightChildren[r++]);
      }
    }
    for (; l < leftChildren.size(); ++l) pair(leftChildren[l], nullptr);
    for (; r < rightChildren.size(); ++r) pair(nullptr, rightChildren[r]);
  }

  std::vector<FilePair>& pairs_;
};

}  // namespace

std::vector<FilePair> pairFolders(const FolderNode* left, const FolderNode* right) {
  std::vector<FilePair> pairs;
  // The tree locks keep the sub folders from going while they are read.
  std::recursive_mutex noLeft, noRight;
  // scoped_lock takes both locks without a deadlock, even when another thread compares the same
  // folders the other way round. A folder compared with itself is locked once; the local mutexes
  // fill the place of a side that needs no lock.
  std::scoped_lock trees(left ? left->treeLock() : noLeft, right && right != left ? right->treeLock() : noRight);
  Pairing(pairs).pair(left ? &left->rootSubFolder : nullptr, right ? &right->rootSubFolder : nullptr);
  return pairs;
}

bool pairPasses(const FilePair& pair, int show, int stateFilter) {
  // One side in the wanted state is enough for the pair to pass this filter.
  if (stateFilter != anyScanState && !(pair.left && pair.left->state == stateFilter) &&
      !(pair.right && pair.right->state == stateFilter)) {
    return false;
  }
  // Each case below tests this before it reads both sides, as a side that is not there must not be
  // dereferenced.
  const bool missing = !pair.left || !pair.right;
  switch (show) {
    case showDifferences:
      return !missing && (pair.left->size != pair.right->size || pair.left->crc != pair.right->crc);
    case showMissing:
      return missing;
    // A crc of 0 on either side is not compared here, so the size alone decides then.
    case showMissingAndDifferences:
      return missing || pair.left->size != pair.right->size ||
             (pair.left->crc != 0 && pair.right->crc != 0 && pair.left->crc != pair.right->crc);
    default:
      return true;
  }
}

// The counts and bytes cover every pair that passes the filter, not just the page. Page 2 starts
// at 500 and shows the passing pairs 500 to 999; a page past the end shows nothing but has the
// full totals.
ComparePage comparePage(const std::vector<FilePair>& pairs, int show, int stateFilter, int page) {
  ComparePage result;
  const std::int64_t first = std::int64_t(page - 1) * comparePageRows;
  for (std::size_t index = 0; index < pairs.size(); ++index) {
    const FilePair& pair = pairs[index];
    if (!pairPasses(pair, show, stateFilter)) continue;
    if (pair.left) {
      ++result.leftFiles;
      result.leftBytes += pair.left->size;
    }
    if (pair.right) {
      ++result.rightFiles;
      result.rightBytes += pair.right->size;
    }
    const std::int64_t i = result.passing++;
    if (i >= first && i < first + comparePageRows) result.shown.push_back(index);
  }
  return result;
}

bool setComparedState(FolderNode& folder, const QStringList& sub, const QString& name, int state) {
  // Held to the end, so the sub folder found stays in place while its file is changed. An empty
  // `sub` means the root sub folder.
  std::lock_guard tree(folder.treeLock());
  subFolderType* at = &folder.rootSubFolder;
  for (const QString& part : sub) {
    at = at->findChild(part);
    if (!at) return false;
  }
  std::lock_guard lock(at->lock());
  for (const auto& file : at->scan.files) {
    // Case counts here, unlike in the pairing, so files whose names differ only in case are told
    // apart.
    if (file->name != name) continue;
    file->scanState = state;
    at->scan.changed = true;
    return true;
  }
  return false;
}
