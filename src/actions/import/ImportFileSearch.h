// The Import action's file search: the first entry of the search folders
// whose name matches the action's regular expression (expanded with the
// file's variables), looked for in each folder before its sub folders. The
// found entry's variables ($filename, $filesize, $folder, $fullpath,
// $filetitle) are filled into a text. Symbolic links are not followed.
#pragma once

#include <QString>

#include <vector>

class File;
class FolderNode;

namespace actions {

struct FileSearch {
  QString regex;        // the action's `regex`
  bool findFiles = true;  // false: folders are the candidates
  QString searchText;   // replaced in $folder and $fullpath by...
  QString replaceText;  // ...this (case-sensitive)
};

// `text` with the found entry's variables. Throws "Could not parse regular
// expression %s" and "No matching file found" (fail-now flag).
QString findFileByRegex(const FileSearch& search, const File& file, const std::vector<FolderNode*>& folders,
                        const QString& text);

}  // namespace actions
