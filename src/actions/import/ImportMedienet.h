// The job-ad import of the Import action (import type "Medienet 2.0"): a
// Medienet header file arrives; the media file it describes lies beside it
// in the first search folder. Per order of the header, a Quorvane import
// document (name.xml) and a copy of the media file (name.pdf) are written to
// the destination folder; with output original, the header and the media
// file are also copied untouched for the selected publications.
#pragma once

#include <QByteArrayView>

class File;
class FolderNode;

namespace actions {

class AImport;

void processMedienet(AImport& action, File& file, QByteArrayView buffer, const FolderNode& searchFolder,
                     FolderNode& destination);

}  // namespace actions
