// What the download workers of an FTP hot folder still have to fetch: the
// files of its tree that are complete and wait for a worker, and those a
// worker is downloading. The mail step of a move or copy action asks it
// while it collects like files: a like file still on the server is coming.
//
// Takes the folder's tree lock (and each sub folder's): never call it while
// holding the active-files lock, which comes after them.
#pragma once

#include <functional>

class File;
class FolderNode;

// True when a file of `folder`'s download list, recognised by `file`'s
// template as it would be on arrival, passes `like` (a file record holding
// its name, folder, project code and item code). False for a folder that is
// not an FTP folder.
bool downloadListHolds(FolderNode& folder, const File& file, const std::function<bool(const File&)>& like);
