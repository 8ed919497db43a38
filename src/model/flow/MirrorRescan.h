// "Rescan / delete database" of a mirror folder: its database is forgotten,
// so the next scans find every file again as new (and copy it again).
#pragma once

class FolderNode;

// Deletes the folder's mirror database files and forgets the entries and
// sub folders of its tree; the entries a download worker holds stay, with
// the sub folders on the way to them, and so do the files being written.
void rescanMirrorFolder(FolderNode& folder);
