// The Store Link import type: the arriving file is linked to another file
// found by the action's file search. The link (lower case, the search text
// replaced once) is stored as a metadata field of the file's item, posted to
// Quorvane with create XML, and the file is then delivered like a moved or
// copied file.
#pragma once

#include <QString>

#include <vector>

class File;
class FolderNode;

namespace actions {

class AImport;

// The link as stored: lower case, the first occurrence of the search text
// (lower case) replaced by the replace text; an empty search text puts the
// replace text in front.
QString storedLinkText(const QString& found, const QString& searchText, const QString& replaceText);

// True when the action is finished for the file (the delivery's result).
bool storeLink(AImport& action, File& file, const std::vector<FolderNode*>& searchFolders);

}  // namespace actions
