// Two mirror databases side by side: the files of two folders' sub folder
// trees paired by relative sub folder and name (case ignored), filtered and
// shown a page at a time. The pairs are copies taken under the folders'
// locks, so the mirror workers may go on changing the trees; a scan state
// is written back by looking the file up again under those locks.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class FolderNode;

struct ComparedFile {
  QString name;
  std::int64_t time = 0;  // seconds since 1970
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  int state = 0;
};

struct FilePair {
  std::optional<ComparedFile> left;
  std::optional<ComparedFile> right;
  QStringList leftSub;  // the sub folder's names below the compared folder
  QStringList rightSub;
};

// What the filter shows: 0 all, 1 differences, 2 missing, 3 missing and differences.
enum CompareShow : int { showAll = 0, showDifferences = 1, showMissing = 2, showMissingAndDifferences = 3 };
// The status filter "All".
inline constexpr int anyScanState = 7;
inline constexpr int comparePageRows = 500;

// Pairs the two trees (either folder may be null: its side stays empty).
std::vector<FilePair> pairFolders(const FolderNode* left, const FolderNode* right);
bool pairPasses(const FilePair& pair, int show, int stateFilter);

struct ComparePage {
  std::vector<std::size_t> shown;  // indexes into the pairs, of page `page` (1-based)
  int passing = 0;                 // pairs that pass the filter
  int leftFiles = 0;
  int rightFiles = 0;
  std::uint64_t leftBytes = 0;
  std::uint64_t rightBytes = 0;
};
ComparePage comparePage(const std::vector<FilePair>& pairs, int show, int stateFilter, int page);

// Sets the scan state of the file `name` in the sub folder `sub` of
// `folder`, when both are still there; false otherwise.
bool setComparedState(FolderNode& folder, const QStringList& sub, const QString& name, int state);
