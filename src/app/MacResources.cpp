/*
 * Moves Finder info and resource forks between the streams kept with a file and two outside forms,
 * an AppleDouble companion and an EtherShare file. Reading fills the target's streams from such a
 * file; writing builds one from the source's streams, with AfpInfo carrying the Finder info in
 * both directions. A separate operation wraps a PICT file into a resource fork. Parsing runs in
 * try blocks that turn a FormatError into a log line, a false result or a throwFail.
 */
#include "app/MacResources.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "platform/streams/AppleDouble.h"
#include "platform/streams/EtherShare.h"
#include "platform/streams/FormatError.h"
#include "platform/streams/ResourceFork.h"
#include "platform/streams/StreamStore.h"

#include <QFile>

#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace streams = platform::streams;

namespace {

// Used only in error texts; the stream calls take the path and the stream name separately.
QString streamPath(const QString& path, const char* name) { return path + QLatin1Char(':') + QLatin1String(name); }

// A failure inside one of the operations: caught and traced by it.
[[noreturn]] void failWith(const QString& text) { throw streams::FormatError(text); }

}  // namespace

bool readAfpInfo(AfpInfo& block, const QString& path) {
  const std::optional<QByteArray> bytes = streams::readStream(path, streams::afpInfoStream);
  // On false the caller's block is left as it was.
  if (!bytes || bytes->size() < AfpInfo::size) return false;
  block = AfpInfo::fromBytes(*bytes);
  return true;
}

// Failure is reported through throwFail and not by a result, so a caller that must carry on needs
// its own handler, as insertResourceForkFromEtherShare has.
void writeAfpInfo(const AfpInfo& block, const QString& path) {
  if (!streams::writeStream(path, streams::afpInfoStream, block.bytes())) {
    throwFail("Could not add resource to target file %s", streamPath(path, streams::afpInfoStream));
  }
}

// True means that a companion was found, not that all of it was stored: failed writes and
// unsupported entries are only traced. A FormatError ends the loop, but streams written by earlier
// entries stay.
bool readMacOSXResource(const QString& source, const QString& target) {
  const std::optional<QByteArray> companion = streams::readCompanion(source);
  if (!companion) return false;
  try {
    for (const streams::AppleDoubleEntry& entry : streams::readAppleDoubleEntries(*companion)) {
      const QByteArrayView bytes = streams::entryBytes(*companion, entry);
      switch (entry.id) {
        case streams::resourceForkEntry:
          if (!streams::writeStream(target, streams::afpResourceStream, bytes)) {
            debugLog("Could not add AS_RESOURCE to file %s", target);
          }
          break;
        case streams::finderInfoEntry: {
          // A wrong length here throws and gives up the entries that follow, while a wrong length
          // of an AfpInfo entry skips just that entry.
          if (entry.length != AfpInfo::finderInfoSize) {
            failWith(platform::formatText("Wrong entry Length id %lu length %lu", entry.id, entry.length));
          }
          AfpInfo block;
          block.setFinderInfo(bytes);
          if (!streams::writeStream(target, streams::afpInfoStream, block.bytes())) {
            debugLog("Could not add AS_FINDERINFO to file %s", target);
          }
          break;
        }
        // Goes to the same stream as the Finder info entry, but the bytes are already a complete
        // block and are stored unchanged.
        case streams::afpInfoEntry:
          // Only a whole block becomes the stream.
          if (entry.length != AfpInfo::size) {
            debugLog("Wrong entry Length id AS_AFPINFO length %lu", entry.length);
          } else if (!streams::writeStream(target, streams::afpInfoStream, bytes)) {
            debugLog("Could not add AS_AFPINFO to file %s", target);
          }
          break;
        default: debugLog("Unsupported ID (%lu) in ._ file length %lu", entry.id, entry.length); break;
      }
    }
  } catch (const streams::FormatError& e) {
    debugLog("readMacOSXResource (%s,%s): %s", source, target, e.text());
    // The rest of the fork is lost for the file: the operator reads of it.
    writelog("%s is taken in without its resource fork: %s", source, e.text());
  }
  return true;
}

// False means that the source has no usable AfpInfo and nothing was written, even if it has a
// fork. A companion that cannot be written is logged and still gives true.
bool createMacOSXResource(const QString& target, const QString& source) {
  AfpInfo block;
  if (!readAfpInfo(block, source)) return false;
  // A missing fork becomes an empty one, so the companion carries both entries either way.
  const QByteArray fork = streams::readStream(source, streams::afpResourceStream).value_or(QByteArray());
  const QByteArray companion =
      streams::writeAppleDouble({{streams::finderInfoEntry, block.finderInfo()}, {streams::resourceForkEntry, fork}});
  // The companion is as readable as its file.
  struct stat status {};
  // The mask keeps the read and write bits and drops execute: a target of 0750 gives a companion
  // of 0640. If stat fails, for example because the target does not exist, 0644 is used.
  const unsigned mode = ::stat(QFile::encodeName(target).constData(), &status) == 0 ? status.st_mode & 0666 : 0644;
  if (!streams::replaceFile(streams::companionPath(target), companion, mode)) {
    debugLog("createMacOSXResource (%s,%s): %s", target, source,
             platform::formatText("Could not open output file %s", target));
    writelog("%s is delivered without its resource fork: %s", target,
             platform::formatText("Could not open output file %s", streams::companionPath(target)));
  }
  return true;
}

// Nothing is returned, so a failure shows only in the user log. The Finder info is written before
// the fork and stays if the fork then fails.
void insertResourceForkFromEtherShare(const QString& etherShareFile, const QString& target) {
  try {
    const std::optional<QByteArray> file = streams::readSmallFile(etherShareFile);
    if (!file) failWith(platform::formatText("Could not open input file %s", etherShareFile));
    AfpInfo block;
    block.setFinderInfo(streams::etherShareFinderInfo(*file, file->size()));
    writeAfpInfo(block, target);
    // What follows the header is the fork; a file that ends with the header gets its Finder info
    // and no fork stream.
    if (file->size() > streams::etherShareHeaderSize &&
        !streams::writeStream(target, streams::afpResourceStream, QByteArrayView(*file).sliced(streams::etherShareHeaderSize))) {
      failWith(platform::formatText("Could not add resource to target file %s",
                                    streamPath(target, streams::afpResourceStream)));
    }
  } catch (const streams::FormatError& e) {
    // The file goes on without its fork: the operator is told which.
    writelog("%s is delivered without its resource fork: %s", target, e.text());
  } catch (const CWException& e) {
    writelog("%s is delivered without its resource fork: %s", target, e.message());
  }
}

bool createEtherShareResourceFork(const QString& etherShareFile, const QString& source) {
  try {
    AfpInfo block;
    // The header is built from the Finder info, so without it the operation ends in the handler
    // below before etherShareFile is touched.
    if (!readAfpInfo(block, source)) failWith(platform::formatText("no AFP_AfpInfo for %s fileName", source));
    QByteArray file = streams::etherShareHeader(block.finderInfo());
    file.append(streams::readStream(source, streams::afpResourceStream).value_or(QByteArray()));
    // Owner-only access, unlike the AppleDouble companion, whose mode follows its target.
    if (!streams::replaceFile(etherShareFile, file, 0600)) {
      failWith(platform::formatText("Could not open output file %s", etherShareFile));
    }
    return true;
  } catch (const streams::FormatError& e) {
    debugLog("createEtherShareResourceFork (%s,%s): %s", etherShareFile, source, e.text());
    return false;
  }
}

// False means only that no picture file could be read; a picture that cannot be converted and a
// stream that cannot be written go through throwFail.
bool writePictResource(const QString& target, const QString& pictFile) {
  QString path = pictFile;
  std::optional<QByteArray> file = streams::readSmallFile(path);
  if (!file) {
    // A converter names the first of several pictures "<name>-0.<ext>".
    const qsizetype dot = pictFile.lastIndexOf(QLatin1Char('.'));
    // The dot must follow the last slash to count as an extension: "out/pic.pict" becomes
    // "out/pic-0.pict", while "a.b/pic" stays unchanged.
    if (dot > pictFile.lastIndexOf(QLatin1Char('/'))) path = QString(pictFile).insert(dot, QStringLiteral("-0"));
    file = streams::readSmallFile(path);
    if (!file) return false;
  }
  QByteArray fork;
  try {
    fork = streams::pictResourceFork(streams::pictureOfPictFile(*file, path));
  } catch (const streams::FormatError& e) {
    throwFail("%s", e.text());
  }
  if (!streams::writeStream(target, streams::afpResourceStream, fork)) {
    throwFail("Could not open output ADS %s", streamPath(target, streams::afpResourceStream));
  }
  return true;
}
