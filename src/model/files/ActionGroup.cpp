#include "model/files/ActionGroup.h"

#include "model/files/File.h"

std::uint64_t ActionGroup::keyOf(const File& file) { return file.listSequence_; }

// A bijection of the sequence (splitmix64's finaliser): distinct and well
// spread, so the tree stays balanced whatever order files come in.
std::uint64_t ActionGroup::priorityOf(const File& file) {
  std::uint64_t z = file.listSequence_ + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

File*& ActionGroup::leftOf(File& file) { return file.groupLinks_.left; }
File*& ActionGroup::rightOf(File& file) { return file.groupLinks_.right; }

// Cuts the tree into the files before `key` and those after it.
void ActionGroup::split(File* tree, std::uint64_t key, File*& before, File*& after) {
  File** lowLink = &before;
  File** highLink = &after;
  while (tree) {
    if (keyOf(*tree) < key) {
      *lowLink = tree;
      lowLink = &rightOf(*tree);
      tree = rightOf(*tree);
    } else {
      *highLink = tree;
      highLink = &leftOf(*tree);
      tree = leftOf(*tree);
    }
  }
  *lowLink = nullptr;
  *highLink = nullptr;
}

// Joins two trees whose every file of `low` comes before every file of `high`.
File* ActionGroup::merge(File* low, File* high) {
  File* joined = nullptr;
  File** link = &joined;
  while (low && high) {
    if (priorityOf(*low) > priorityOf(*high)) {
      *link = low;
      link = &rightOf(*low);
      low = rightOf(*low);
    } else {
      *link = high;
      link = &leftOf(*high);
      high = leftOf(*high);
    }
  }
  *link = low ? low : high;
  return joined;
}

void ActionGroup::insert(File& file) {
  const std::uint64_t key = keyOf(file);
  const std::uint64_t priority = priorityOf(file);
  File** link = &root_;
  while (*link && priorityOf(**link) > priority) link = key < keyOf(**link) ? &leftOf(**link) : &rightOf(**link);
  File* below = *link;
  split(below, key, leftOf(file), rightOf(file));
  *link = &file;
  if (!first_ || key < keyOf(*first_)) first_ = &file;
}

void ActionGroup::erase(File& file) {
  const std::uint64_t key = keyOf(file);
  File** link = &root_;
  while (*link && *link != &file) link = key < keyOf(**link) ? &leftOf(**link) : &rightOf(**link);
  if (!*link) return;
  *link = merge(leftOf(file), rightOf(file));
  leftOf(file) = nullptr;
  rightOf(file) = nullptr;
  if (first_ == &file) {
    first_ = root_;
    while (first_ && leftOf(*first_)) first_ = leftOf(*first_);
  }
}

void ActionGroup::appendTo(std::vector<File*>& files) const {
  std::vector<File*> path;  // the files whose left side is being walked
  File* next = root_;
  while (next || !path.empty()) {
    while (next) {
      path.push_back(next);
      next = leftOf(*next);
    }
    File* file = path.back();
    path.pop_back();
    files.push_back(file);
    next = rightOf(*file);
  }
}
