/*
 * Checks a zip archive and, on request, writes its entries below a target folder. unpackArchive
 * drives the work: the stated sizes are held against the limits, every item is read, the names
 * become relative paths, and only then does each file get its place from the overwrite rule. With
 * a journal the entries go into hidden files that are committed together after the last one;
 * without a journal the reader gets them one by one. Places are built by appending to targetFolder
 * as it stands, so that string has to end with a separator.
 */
#include "actions/UnpackArchive.h"

#include "app/CWException.h"
#include "app/FolderChain.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "app/zip/ZipReader.h"
#include "io/AsideFile.h"
#include "io/StagedFiles.h"
#include "io/WriteTarget.h"
#include "model/files/OutputJournal.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace actions {
namespace {

// Backslashes turn into separators first, so that staysInside sees the levels of a name such as
// "..\x". The name "a\b:c.txt" comes out as "a/b_c.txt".
QString entryPath(QString name) {
  name.replace(u'\\', u'/');
  for (const char16_t c : {u':', u'*', u'?', u'<', u'>', u'|', u'"'}) name.replace(QChar(c), u'_');
  return name;
}

// A relative path that stays below the folder it is joined to.
bool staysInside(const QString& path) {
  // A null character would cut the path short in a system call. Below, only a whole level equal to
  // ".." refuses the path: "a/../b" fails, "a..b" passes.
  if (path.startsWith(u'/') || path.contains(QChar(0))) return false;
  const QStringList levels = path.split(u'/', Qt::SkipEmptyParts);
  return std::none_of(levels.begin(), levels.end(), [](const QString& level) { return level == QLatin1String(".."); });
}

// "Job.ZIP" gives "Job"; a name without the ending stays whole.
QString archiveBaseName(const QString& archiveName) {
  if (archiveName.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) return archiveName.chopped(4);
  return archiveName;
}

// Both paths are compared with links resolved. A missing folder has an empty canonical path and so
// counts as outside. The added slash keeps "/out2" from passing as part of "/out".
bool insideFolder(const QString& folder, const QString& root) {
  const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return !canonicalRoot.isEmpty() && (canonical == canonicalRoot || canonical.startsWith(canonicalRoot + u'/'));
}

// The folder is made before it is checked, because insideFolder can only resolve one that exists.
// Both failures carry the same code.
void unpackFolder(const QString& targetFolder, const QString& path) {
  const QString folder = targetFolder + path;
  if (!createFolderRecursively(folder) || !insideFolder(folder, targetFolder)) {
    throwFailAt(folder, "Could not unzip to %s (%lu)", folder, static_cast<unsigned long>(zip::cantOpenFile));
  }
}

// Writes the entry to its place, or into the hidden file reserved beside it
// (through that file's handle, closed once written).
void unpackFile(zip::ZipReader& reader, const UnpackRequest& request, const UnpackedEntry& entry,
                const io::WriteTarget& target) {
  const QString& path = target.path();
  io::AsideFile* reserved = target.reserved();
  // The reader gets the path relative to the target. It is cut from the final path, not taken from
  // entry.path, since the overwrite rule may have changed the name: "/out/" and "/out/a/b_1.txt"
  // give "a/b_1.txt".
  const zip::Result result =
      reserved ? reader.unzipItem(entry.index, *reserved) : reader.unzipItem(entry.index, path.mid(request.targetFolder.size()));
  if (result != zip::ok) throwFailAt(path, "Could not unzip to %s (%lu)", path, static_cast<unsigned long>(result));
  // An entry marked read-only must not block the next delivery of its name.
  if (!reserved) {
    QFile unpacked(path);
    unpacked.setPermissions(unpacked.permissions() | QFileDevice::WriteOwner);
    return;
  }
  struct stat unpacked {};
  // The rights are changed through the open handle, so before the close. The first step that fails
  // ends the chain, and errno still tells its reason.
  if (::fstat(reserved->fd(), &unpacked) != 0 || ::fchmod(reserved->fd(), unpacked.st_mode | S_IWUSR) != 0 ||
      !reserved->close()) {
    throwFailAt(path, "Could not unzip to %s (%s)", path, platform::systemErrorText(errno));
  }
}

// Every item is held to its stated size while it inflates: the stated sizes
// bound what is written, so they are checked before anything is.
void checkStatedSizes(const zip::ZipReader& reader, const UnpackRequest& request, bool extract) {
  const std::uint64_t total = reader.statedTotal();
  const zip::UnpackLimits& limits = request.limits;
  if (total > limits.maxTotalBytes) {
    throwFailAt(request.archive, "Zip file %s would unpack to %llu bytes, more than the limit of %llu bytes (maxunzipmb)",
                request.archiveName, total, limits.maxTotalBytes);
  }
  // The division rounds down, and reaching the limit already refuses: with maxRatio 100, a 10-byte
  // archive may state 999 bytes but not 1000. The lower bound of 1 avoids a division by zero.
  if (total / std::max<std::uint64_t>(reader.archiveSize(), 1) >= limits.maxRatio) {
    throwFailAt(request.archive, "Zip file %s would unpack to %llu bytes, more than %u times its size (maxunzipratio)",
                request.archiveName, total, limits.maxRatio);
  }
  // Without extraction nothing is written, so only the two limits count.
  if (!extract) return;
  const std::optional<std::uint64_t> free = io::freeSpace(request.targetFolder);
  // An unknown amount of free space lets the archive pass. Too little goes through throwAt, not
  // throwFailAt, so the file is retried.
  if (free && total > *free) {
    throwAt(request.targetFolder, "Not enough diskspace to unzip %s to %s (size %llu, free %llu)", request.archiveName,
            request.targetFolder, total, *free);
  }
}

}  // namespace

zip::UnpackLimits readUnpackLimits() {
  const platform::IniProfile profile(platform::joinPath(platform::programFolder(), QStringLiteral("Vandrel.ini")));
  const QString section = QStringLiteral("Limits");
  zip::UnpackLimits limits;
  const qint64 megabytes = profile.getString(section, QStringLiteral("maxunzipmb"),
                                             QString::number(limits.maxTotalBytes >> 20)).toLongLong();
  // Text that is not a number reads as 0, which the clamp lifts to 1 MB. The upper bound of 2^40
  // MB keeps the shift within 64 bits: it ends at 2^60 bytes.
  limits.maxTotalBytes = std::uint64_t(std::clamp<qint64>(megabytes, 1, qint64(1) << 40)) << 20;
  const int ratio = profile.getInt(section, QStringLiteral("maxunzipratio"), int(limits.maxRatio));
  // Raised to 1 before the cast, as a negative number would turn into a huge unsigned limit.
  limits.maxRatio = std::uint32_t(std::max(ratio, 1));
  return limits;
}

// Goes over the names in three passes: check, strip, tidy. The result keeps one entry per name in
// the same order, even where the path ends up empty.
std::vector<UnpackedEntry> unpackedEntries(const QStringList& names, const QString& archiveName) {
  std::vector<UnpackedEntry> entries;
  entries.reserve(std::size_t(names.size()));
  for (int i = 0; i < names.size(); ++i) {
    const QString path = entryPath(names[i]);
    // The check sees the full name, before the strip, and one bad name gives up the whole list.
    if (!staysInside(path)) throwFail("Zip file entry %s would be unpacked outside the target folder", names[i]);
    entries.push_back({i, path, path.endsWith(u'/')});
  }
  const QString top = archiveBaseName(archiveName) + u'/';
  // The first entry alone decides whether to strip. For "Job.zip" with "job/a.pdf" first,
  // "Job/b/c.pdf" becomes "b/c.pdf" while "other/d.pdf" stays.
  if (!entries.empty() && entries.front().path.startsWith(top, Qt::CaseInsensitive)) {
    for (UnpackedEntry& entry : entries) {
      if (entry.path.startsWith(top, Qt::CaseInsensitive)) entry.path.remove(0, top.size());
    }
  }
  for (UnpackedEntry& entry : entries) {
    // Levels left empty by the strip or by doubled separators carry nothing.
    QStringList levels = entry.path.split(u'/', Qt::SkipEmptyParts);
    levels.removeAll(QStringLiteral("."));
    entry.path = levels.join(u'/');
    // Joining drops the closing slash, so folders get it back. The entry of the stripped folder
    // itself, "Job/", ends up empty and unpackArchive passes over it.
    if (entry.folder && !entry.path.isEmpty()) entry.path += u'/';
  }
  return entries;
}

void unpackArchive(const UnpackRequest& request, bool extract) {
  if (extract && ::access(QFile::encodeName(request.targetFolder).constData(), W_OK | X_OK) != 0) {
    throwFileError(request.targetFolder, "Could not access %s (%lu)", request.targetFolder,
                   static_cast<unsigned long>(errno));
  }
  zip::Result opened = zip::ok;
  const std::unique_ptr<zip::ZipReader> reader = zip::ZipReader::open(request.archive, request.targetFolder, &opened);
  if (!reader) {
    throwFailAt(request.archive, "Could not open zip file it is probably corrupt (%lu)",
                static_cast<unsigned long>(opened));
  }
  checkStatedSizes(*reader, request, extract);

  // Indexed like the archive and kept for the modification times that prepareTarget needs further
  // down.
  std::vector<zip::Item> items(std::size_t(reader->itemCount()));
  QStringList names;
  for (int i = 0; i < reader->itemCount(); ++i) {
    if (const zip::Result read = reader->getItem(i, items[std::size_t(i)]); read != zip::ok) {
      throwFailAt(request.archive, "Zip file corrupt (%lu)", static_cast<unsigned long>(read));
    }
    names << items[std::size_t(i)].name;
  }
  const std::vector<UnpackedEntry> entries = unpackedEntries(names, request.archiveName);
  if (!extract) return;

  // Every file's place passes the overwrite rule before anything is written
  // (option 5 gives an entry a versioned name in the same folder).
  std::vector<QString> places(entries.size());
  QStringList targets;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Folders and empty entries keep an empty place, so places stays parallel to entries while
    // targets lists files only.
    if (entries[i].path.isEmpty() || entries[i].folder) continue;
    places[i] = copyengine::prepareTarget(request.rule, request.targetFolder + entries[i].path,
                                          items[std::size_t(entries[i].index)].modificationTime)
                    .path;
    targets << places[i];
  }
  OutputJob job(request.journal, request.archive, request.action, true);
  // The job gets the full list of targets before the first hidden file is reserved.
  if (request.journal) job.stage(targets);
  io::StagedFiles staged;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const UnpackedEntry& entry = entries[i];
    // Asked between entries, so an entry under way is finished first. Without a callback the loop
    // runs to its end.
    if (request.keepGoing && !request.keepGoing()) throwW("Action restarting");
    if (entry.path.isEmpty()) continue;
    debugLog("unzip %s to %s%s", names[entry.index], request.targetFolder, entry.path);
    if (entry.folder) {
      unpackFolder(request.targetFolder, entry.path);
      continue;
    }
    // The hidden file is made beside the entry's place: its folder first,
    // even when the archive lists no entry for it.
    if (const QString folder = QFileInfo(entry.path).path(); request.journal && folder != QStringLiteral(".")) {
      unpackFolder(request.targetFolder, folder + u'/');
    }
    if (!request.journal) {
      unpackFile(*reader, request, entry, places[i]);
      continue;
    }
    // The reserved files belong to a set that is committed only after the loop, so a throw on the
    // way leaves before any commit.
    io::AsideFile* reserved = staged.reserve(places[i]);
    if (!reserved) throwW("Could not unzip to %s (%s)", places[i], platform::systemErrorText(errno));
    unpackFile(*reader, request, entry, *reserved);
  }
  if (!request.journal) return;
  // Targets that commit hands back are logged one by one and do not throw here.
  for (const QString& target : job.commit(staged)) {
    writelog("Could not unzip to %s (%s)", target, platform::systemErrorText(errno));
  }
}

}  // namespace actions
