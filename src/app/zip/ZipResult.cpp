/*
 * Turns a zip result code into a short English text, which the zip writer puts into its log line
 * when an item cannot be added. The texts are literals in one switch, so the lookup keeps no state
 * and needs no setup.
 */
#include "app/zip/ZipResult.h"

namespace zip {

QString resultText(Result code) {
  // The whole value is compared, not its range: 0x00000500 gives the text for a file not found,
  // while 0x00000501, though in the same range, ends in the default.
  switch (code) {
    case ok: return QStringLiteral("Success");
    case cantDuplicateHandle: return QStringLiteral("Culdn't duplicate handle");
    case cantOpenFile: return QStringLiteral("Couldn't create/open file");
    case noMemory: return QStringLiteral("Failed to allocate memory");
    case writeFailed: return QStringLiteral("Error writing to file");
    case notFound: return QStringLiteral("File not found in the zipfile");
    case moreData: return QStringLiteral("Still more data to unzip");
    case corrupt: return QStringLiteral("Zipfile is corrupt or not a zipfile");
    case readFailed: return QStringLiteral("Error reading file");
    case badArguments: return QStringLiteral("Caller: faulty arguments");
    case notMemoryZip: return QStringLiteral("Caller: can only get memory of a memory zipfile");
    case memorySize: return QStringLiteral("Caller: not enough space allocated for memory zipfile");
    case previousError: return QStringLiteral("Caller: there was a previous error");
    case alreadyEnded: return QStringLiteral("Caller: additions to the zip have already been ended");
    case sizeWrong: return QStringLiteral("Zip-bug: the anticipated size turned out wrong");
    case partiallyUnzipped: return QStringLiteral("Caller: the file had already been partially unzipped");
    case mixedCreateOpen: return QStringLiteral("Caller: mixing creation and opening of zip");
    case notInitialised: return QStringLiteral("Zip-bug: internal initialisation not completed");
    case seekFailed: return QStringLiteral("Zip-bug: trying to seek the unseekable");
    case changedMind: return QStringLiteral("Zip-bug: tried to change mind, but not allowed");
    case flateFailed: return QStringLiteral("Zip-bug: an internal error during flation");
    // Result is a plain 32-bit integer, so a caller can pass a value that no enumerator has; it
    // still gets a readable text here.
    default: return QStringLiteral("unknown zip result code");
  }
}

}  // namespace zip
