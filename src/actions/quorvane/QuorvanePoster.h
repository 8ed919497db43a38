// What an action posts to Quorvane at once (not through the PACKAGE message
// of a pass): the status it sets, the item's metadata, and the documents of
// single kinds, through the client's queue of failed posts. The poster reads
// the action's settings; the action itself knows nothing of the posting.
#pragma once

#include <QString>

class File;
class serverFolderType;

namespace actions {

class ActionNode;

class QuorvanePoster {
 public:
  explicit QuorvanePoster(const ActionNode& action) : action_(action) {}

  // The project group the action sets for the file: by `setprojectgroup` 1
  // the action's group, 2 the group of the destination prefix entry that
  // matches (no match: the file is failed with the match's error), 3 the
  // group the template took from the name; null for none.
  serverFolderType* groupForFile(File& file) const;
  // After a finished action: posts the status the action sets (kinds 3 and
  // up; kinds 0 to 2 carry it with their upload) and returns its name for
  // the finished log. What goes wrong is logged, never thrown.
  QString postStatus(File& file) const;
  // Posts the item's metadata with `status` (0: only in Put mode, once, and
  // only when there is something to post). False: the file went on its
  // retry path.
  bool uploadMetaData(File& file, int status) const;
  // In Get mode: the item's metadata fetched from Quorvane into its stored
  // item-code entry; throws "Error getting metadata from Quorvane".
  void requestMetaData(File& file) const;
  // Posts `document` for the file (post kind `kind`, XmlPostKind). With
  // `queueOnFailure` a failed post is queued for a later retry and false is
  // returned; without, the failure is thrown. On success the status the
  // action sets is recorded for the item.
  bool postDocument(QString document, File& file, int kind, bool queueOnFailure) const;
  // Posts the document in the file's post buffer (the queued posts first);
  // false when processing stopped while it waited for its turn. Throws the
  // post's failure.
  bool postBuffer(File& file, int kind, bool deleteTempFile, bool queueOnFailure = false) const;

 private:
  // postStatus's work; throws what goes wrong.
  QString postStatusOf(File& file) const;

  const ActionNode& action_;
};

}  // namespace actions
