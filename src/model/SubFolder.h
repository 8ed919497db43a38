// The root of a hot folder's sub folder tree. Scanning (the found-file lists,
// the lock, the mirror state) is added with the folder scan; here it only
// knows its folder and its display text.
#pragma once

#include "model/TypedObject.h"

class FolderNode;

class subFolderType : public TypedObject {
 public:
  explicit subFolderType(FolderNode* owner) : TypedObject(nodeTypeSubFolder), owner(owner) {}

  // Renews the display text from the owning folder's path.
  void renewDisplayText();

  FolderNode* owner;
  QString displayText;
};
