/*
 * Loads a Mac resource fork into memory and turns its font resources into a PFB file. readFork
 * looks at the file's own stream, then its companion, then the companions of an unpacked archive,
 * and hands the last two to ReadOSX. Both readers clear the previous result first and clear again
 * on a format error, so a failed read leaves the object empty. extractPostScriptFont needs an
 * earlier read that found a resource fork.
 */
#include "app/CResourceFork.h"

#include "app/Logs.h"
#include "platform/streams/AppleDouble.h"
#include "platform/streams/FormatError.h"
#include "platform/streams/StreamStore.h"

#include <QFileInfo>

namespace streams = platform::streams;

void CResourceFork::clear() {
  // The view points into bytes_, so it goes before the bytes do.
  fork_.reset();
  bytes_.clear();
  afpInfo_ = {};
  finderInfoFound_ = false;
}

bool CResourceFork::readFork(const QString& path) {
  clear();
  // A stream that exists but cannot be parsed ends the search with false; companions are tried
  // only when there is no stream.
  if (std::optional<QByteArray> stream = streams::readStream(path, streams::afpResourceStream)) {
    bytes_ = std::move(*stream);
    try {
      fork_.emplace(QByteArrayView(bytes_));
      return true;
    } catch (const streams::FormatError& e) {
      debugLog("CResourceFork::readFork (%s): %s", path, e.text());
      clear();
      return false;
    }
  }
  if (streams::hasCompanion(path)) return ReadOSX(path);
  for (const QString& candidate : streams::archiveCompanionPaths(path)) {
    // The first candidate that is a file decides the result; if reading it fails, later ones are
    // not tried.
    if (QFileInfo(candidate).isFile()) return ReadOSX(candidate);
  }
  return false;
}

bool CResourceFork::ReadOSX(const QString& path) {
  clear();
  const QString companion =
      QFileInfo(path).fileName().startsWith(QLatin1String("._")) ? path : streams::companionPath(path);
  std::optional<QByteArray> file = streams::readSmallFile(companion);
  if (!file) return false;
  bytes_ = std::move(*file);
  try {
    for (const streams::AppleDoubleEntry& entry : streams::readAppleDoubleEntries(bytes_)) {
      switch (entry.id) {
        case streams::resourceForkEntry:
          if (entry.length < streams::ResourceForkView::headerSize) {
            throw streams::FormatError(platform::formatText("Wrong entry Length id AS_RESOURCE length %lu", entry.length));
          }
          // The header check above comes first so that this subtraction cannot go below zero.
          if (entry.length - streams::ResourceForkView::headerSize < streams::ResourceForkView::mapFieldsSize) {
            throw streams::FormatError(
                platform::formatText("Wrong entry Length id AS_RESOURCE MAP part length %lu", entry.length));
          }
          fork_.emplace(streams::entryBytes(bytes_, entry));
          break;
        case streams::finderInfoEntry:
          if (entry.length != streams::AfpInfo::finderInfoSize) {
            throw streams::FormatError(platform::formatText("Wrong entry Length id AS_FINDERINFO length %lu", entry.length));
          }
          afpInfo_ = {};
          afpInfo_.setFinderInfo(streams::entryBytes(bytes_, entry));
          finderInfoFound_ = true;
          break;
        case streams::afpInfoEntry:
          if (entry.length != streams::AfpInfo::size) {
            throw streams::FormatError(platform::formatText("Wrong entry Length id AS_AFPINFO length %lu", entry.length));
          }
          // This entry is only checked for its length; its content is not taken into afpInfo_.
          break;
        default: debugLog("Unsupported ID (%lu) in ._ file length %lu", entry.id, entry.length); break;
      }
    }
  } catch (const streams::FormatError& e) {
    debugLog("CResourceFork::ReadOSX (%s): %s", path, e.text());
    clear();
    return false;
  }
  // Also reached by a companion that holds only Finder info; fork_ is then empty and
  // extractPostScriptFont fails.
  return true;
}

bool CResourceFork::extractPostScriptFont(const QString& outPath) {
  try {
    if (!fork_) throw streams::FormatError(QStringLiteral("No resource list read"));
    const QByteArray pfb =
        streams::postScriptFontToPfb(*fork_, [](const char* note) { debugLog("%s", QString::fromLatin1(note)); });
    // The font is complete in memory before the file is touched, so a conversion error leaves
    // outPath as it was.
    if (!streams::replaceFile(outPath, pfb, 0644)) {
      throw streams::FormatError(platform::formatText("Could not open output file %s", outPath));
    }
    return true;
  } catch (const streams::FormatError& e) {
    debugLog("CResourceFork::extractPostScriptFont (%s): %s", outPath, e.text());
    return false;
  }
}
