// The files of one state whose current action is the same, in list order:
// the unit of the active-files list's pick (ActiveFiles.h). Up to 100,000
// files are in work, so the group keeps no entries of its own: it is a treap
// whose two links live in the records (File::groupLinks_), ordered by list
// sequence, with each record's heap priority derived from its sequence. A
// file costs the index those two pointers instead of a heap block, and
// inserting or taking out a file costs a walk of the tree's depth (about
// 2 ln n).
//
// A file is in at most one group at a time. Under the active-files lock.
#pragma once

#include <cstdint>
#include <vector>

class File;

class ActionGroup {
 public:
  // The file must be in no group.
  void insert(File& file);
  // The file must be in this group.
  void erase(File& file);
  bool empty() const { return root_ == nullptr; }
  // The file of the lowest list sequence.
  File* first() const { return first_; }
  // Appends the group's files in list order.
  void appendTo(std::vector<File*>& files) const;

 private:
  // The record's own fields that the tree reads and links (File befriends
  // this class for them).
  static std::uint64_t keyOf(const File& file);
  static std::uint64_t priorityOf(const File& file);
  static File*& leftOf(File& file);
  static File*& rightOf(File& file);
  static void split(File* tree, std::uint64_t key, File*& before, File*& after);
  static File* merge(File* low, File* high);

  File* root_ = nullptr;
  File* first_ = nullptr;
};
