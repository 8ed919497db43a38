// The Mac file information of files in transit: the Finder information and
// resource fork (the streams AFP_AfpInfo and AFP_Resource, see
// platform/streams/StreamStore.h) moved between a file and its two outside
// forms, the AppleDouble companion "._<name>" (hot folders with the option
// "Mac OS X") and the EtherShare resource file (FTP folders with the option
// "EtherShare"), and the PICT preview fork of an EPS file.
//
// The operations on files in transit trace their own failures and let the
// caller go on: missing or broken Mac information never stops a file. Only
// writeAfpInfo and writePictResource throw (CWException, file fails).
// No state; every file opened is closed before they return.
#pragma once

#include "platform/streams/AfpInfo.h"

#include <QString>

using platform::streams::AfpInfo;

// The file's AFP information block; false when it has none.
bool readAfpInfo(AfpInfo& block, const QString& path);
// Replaces it; throwFail "Could not add resource to target file %s".
void writeAfpInfo(const AfpInfo& block, const QString& path);

// The AppleDouble companion of `source` becomes the streams of `target`;
// false when there is no companion.
bool readMacOSXResource(const QString& source, const QString& target);
// The streams of `source` become the AppleDouble companion of `target`;
// false (nothing written) when `source` has no Finder information.
bool createMacOSXResource(const QString& target, const QString& source);

// An EtherShare resource file (fetched to `etherShareFile`) becomes the
// streams of `target`.
void insertResourceForkFromEtherShare(const QString& etherShareFile, const QString& target);
// Writes the EtherShare resource file of `source`; false when it has no
// Finder information or the file could not be written.
bool createEtherShareResourceFork(const QString& etherShareFile, const QString& source);

// Makes `target`'s resource fork hold the picture of `pictFile` (or of its
// "-0" sibling) as "PICT" 256. False when neither file opens; throwFail when
// the file holds no picture or the fork cannot be written.
bool writePictResource(const QString& target, const QString& pictFile);
