// A change set of the socket link applied by the InDesign worker to one of
// its documents: the texts are changed (TextFrameChanges.h); then either a
// JPEG preview of the changed page is exported and every counted change is
// undone, so the document is as before, or (`savechange="1"`) the document
// file is kept as a numbered backup, the changed document is saved and an
// activation file names its pages for the Import action that carries them on.
//
// Runs on the InDesign worker's thread.
#pragma once

#include <QString>

class CInDesignDoc;
using _xmlNode = struct _xmlNode;

namespace indesign {

// The preview resolution in dpi for a `zoom` text: zoom * 72 / 100 (at
// least 1), a zoom outside 1 to 999 counting as 100.
int previewResolution(const QString& zoom);

// The number of the next backup "<fileName>.NNN" in `backupFolder`: the
// smallest number from 1 up that no backup has.
int nextBackupNumber(const QString& backupFolder, const QString& fileName);

// Applies the change set `request` (the "indesign" element; each text
// element gets its `orgtext`) to `document`, opening it first. Failures end
// in the document's errorText, problems that do not fail the change set
// (backup, activation file) in its warnings. The preview goes to the
// document's previewPath; the activation file into `activationFolder`.
void makeChanges(CInDesignDoc& document, _xmlNode* request, const QString& language, const QString& activationFolder);

// Writes the activation file of a saved change set into `folder`; a
// failure is added to the document's warnings.
void writeActivation(CInDesignDoc& document, const QString& folder);

}  // namespace indesign
