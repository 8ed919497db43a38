// The sub folder trees of older settings files: a mirror folder's element
// held its tree as nested `SUBFOLDER` elements (the first one the folder
// itself, those inside it its sub folders), where subfolders.dat holds it
// now. The entries come from the archive files these elements name
// (loadSettingsSubFolders, FolderDatabase.h), after the whole file was read.
#pragma once

struct _xmlNode;
class FolderNode;

// Reads a `SUBFOLDER` element met inside `folder`'s element into its tree
// (nested ones too, their names ignoring case as every element name); false
// when the folder keeps no tree (it does not mirror).
bool readSubFolderXml(FolderNode& folder, const _xmlNode* element);
