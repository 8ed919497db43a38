/*
 * Handles what the last crash left behind, then says whether start-up may go on. run() takes the
 * dump's base name from the profile, packDump() zips dump, logs and settings through the scrubber,
 * and uploadDump() sends the result if a host is set. The crash is counted last, whether or not
 * packing or sending worked. Secrets have to be learnt before the first file is packed, because
 * the scrubber can mask only what it knows by then. stop_ is shared with the holder of
 * stopEvent(), who can end an upload early.
 */
#include "app/crash/CrashRecovery.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <mutex>

#include "app/bytes/BytePump.h"
#include "app/bytes/ByteStages.h"
#include "app/crash/CrashHistory.h"
#include "app/Logs.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"

namespace {

const QString crashSection = QStringLiteral("Crash");

}  // namespace

// The profile and the uploader are held by reference and must outlive this object.
CrashRecovery::CrashRecovery(QString programFolder, platform::IniProfile& profile, CrashReportUploader& uploader,
                             DumpServerSettings server, CrashReportUploader::ListLine list)
    : folder_(std::move(programFolder)),
      profile_(profile),
      uploader_(uploader),
      server_(std::move(server)),
      list_(std::move(list)),
      stop_(false, false) {}

QString CrashRecovery::inFolder(const QString& name) const { return platform::joinPath(folder_, name); }

bool CrashRecovery::run(const QDateTime& now) {
  // A recorded dump failure means there is nothing to pack, but the crash still counts below.
  const QString failure = profile_.getString(crashSection, QStringLiteral("DumpFail"));
  if (!failure.isEmpty()) {
    debugLog("Could not create dumpfile: %s", failure);
  } else {
    // Only the name counts: the dump lies in the program folder whatever the profile says.
    const QString base = QFileInfo(profile_.getString(crashSection, QStringLiteral("DumpText"))).fileName();
    if (!base.isEmpty()) {
      const QString upload = packDump(base);
      if (server_.uploadDump && !upload.isEmpty()) uploadDump(upload);
    }
  }

  // `now` was fixed when run() was called, so a long upload does not shift the stored crash time.
  if (CrashHistory::countCrash(profile_, now)) return true;
  const QString line = QStringLiteral("Vandrel has crashed too many times in the last 10 minutes to restart");
  list_(line);
  writelog("%s", line);
  return false;
}

QByteArray CrashRecovery::readWhole(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Takes the live settings, the settings saved at the crash and the profile, as their passwords and
// keys may differ. readWhole() gives empty bytes for a file it cannot open, which adds no secrets.
// The server password is already deciphered here.
void CrashRecovery::learnSecrets(const QString& base) {
  for (const QString& settings : {QStringLiteral("Vandrel.XML"), base + QStringLiteral("xml")}) {
    scrubber_.learnSettings(readWhole(inFolder(settings)));
  }
  scrubber_.learnProfile(readWhole(profile_.path()));
  scrubber_.learnSecret(server_.password);
}

CrashReportUploader::AddResult CrashRecovery::addScrubbed(QFile& file, const QString& name, qint64 tailLimit) {
  // Scrubbed into a file aside, then zipped from there: a dump may be far
  // too large to hold. Aside in the program folder, where the zip is made:
  // the system's temporary folder may live in memory.
  const QTemporaryDir scratch(inFolder(QStringLiteral("crash-scrub-XXXXXX")));
  QFile scrubbed(scratch.filePath(QStringLiteral("scrubbed")));
  if (!scratch.isValid() || !scrubbed.open(QIODevice::WriteOnly)) return {CrashReportUploader::AddResult::failed, 0};
  const qint64 size = file.size();
  // A 5,000,000 byte log with a tailLimit of 2,000,000 starts at 3,000,000; a log no longer than
  // the limit, or a limit of 0, starts at 0 and is taken whole.
  const qint64 from = tailLimit > 0 && tailLimit < size ? size - tailLimit : 0;
  PumpControl control;
  control.range = ByteRange{static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(size - from)};
  const PumpOutcome outcome = scrubber_.scrubFile(file.handle(), scrubbed, control);
  if (!outcome.complete()) {
    return {CrashReportUploader::AddResult::failed, static_cast<unsigned long>(outcome.error)};
  }
  // Closed before the uploader opens it by name. The range has already cut the tail, so no bytes
  // are skipped here. The scratch folder is deleted on return, so addFile() must have read the
  // file by then.
  scrubbed.close();
  return uploader_.addFile(scrubbed.fileName(), name, 0);
}

void CrashRecovery::addToZip(const QString& name, qint64 tailLimit, bool& zipOk, ZipContent content) {
  const QString path = inFolder(name);
  const QFileInfo info(path);
  // A file that does not exist is no failure: zipOk stays as it is, since not every crash leaves
  // every file.
  if (!info.exists()) return;
  CrashReportUploader::AddResult result;
  // Every file goes through the scrubber; the files on disk stay as they are.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    result.kind = CrashReportUploader::AddResult::notFound;
  } else if (content == ZipContent::asIs) {
    result = addScrubbed(file, name, tailLimit);
  } else {
    // The settings and the profile are small, and read whole for their own
    // steps first.
    QByteArray bytes = file.readAll();
    if (content == ZipContent::settings) bytes = removePasswordAttributes(bytes);
    if (content == ZipContent::profile) bytes = scrubber_.scrubProfile(bytes);
    // Masking still follows the removal above, because a secret may also stand in another
    // attribute, a comment or a URL.
    result = uploader_.addBytes(name, scrubber_.scrub(bytes));
  }
  switch (result.kind) {
    case CrashReportUploader::AddResult::added: debugLog("Vandrel crash, added file %s to zip", name); break;
    case CrashReportUploader::AddResult::notFound: debugLog("Vandrel crash, file %s not found", name); break;
    case CrashReportUploader::AddResult::failed:
      debugLog("Vandrel crash, ZipAdd failed %s to zip, code %lu", name, result.code);
      zipOk = false;
      break;
  }
}

QString CrashRecovery::packDump(const QString& base) {
  // No dot is added here, so base must bring its own: "a." gives "a.dmp", "a.full.dmp" and
  // "a.zip".
  const QString dmp = base + QStringLiteral("dmp");
  const QString fullDmp = base + QStringLiteral("full.dmp");
  const QString ver = base + QStringLiteral("ver");
  const QString zip = base + QStringLiteral("zip");
  if (!uploader_.createZip(inFolder(zip))) {
    list_(QStringLiteral("Could not create dump zip, uploading raw dmp instead"));
    return inFolder(dmp);
  }
  bool zipOk = true;
  // Must come before the first addToZip(), and reads the settings and profile from disk while
  // their passwords are still in them.
  learnSecrets(base);
  list_(QStringLiteral("Zipping dump file"));
  addToZip(dmp, 0, zipOk);
  // A missing full dump has size 0 and passes this test; addToZip() then skips it.
  if (QFileInfo(inFolder(fullDmp)).size() < fullDumpLimit) addToZip(fullDmp, 0, zipOk);
  addToZip(ver, 0, zipOk);
  list_(QStringLiteral("Zipping debuglog"));
  {
    std::lock_guard lock(Logs::instance().mutex());
    Logs::instance().close();
    addToZip(QStringLiteral("debugLog.txt"), traceTail, zipOk);
  }
  list_(QStringLiteral("Zipping other files"));
  addToZip(QStringLiteral("Vandrel.XML"), 0, zipOk, ZipContent::settings);
  addToZip(QStringLiteral("Vandrel.ini"), 0, zipOk, ZipContent::profile);
  for (const char* log : {"Vandrel.log", "finished.log", "failed.log", "xml.log", "publishkorvenda.log"}) {
    addToZip(QString::fromLatin1(log), logTail, zipOk);
  }
  for (const char* data :
       {"DB files/storedStatusCodes.dat", "DB files/itemCodes.dat", "DB files/subfolders.dat", "DB files/files.xml"}) {
    addToZip(QString::fromLatin1(data), 0, zipOk);
  }
  addToZip(base + QStringLiteral("xml"), 0, zipOk, ZipContent::settings);
  addToZip(QStringLiteral("Projects.xml"), 0, zipOk);
  // Closed even after a failed add, so that the zip does not stay open.
  if (!uploader_.closeZip()) {
    debugLog("Vandrel crash, bzipok false");
    zipOk = false;
  } else {
    debugLog("done zipping");
  }
  // After a failed add or close, the dump files stay on disk and the caller gets the path of the
  // small dump.
  if (!zipOk) return inFolder(dmp);
  // The settings as they were before the crash stay: the crash-time save ran
  // without locks and may be incomplete.
  for (const QString& name : {ver, dmp, fullDmp}) QFile::remove(inFolder(name));
  return inFolder(zip);
}

void CrashRecovery::uploadDump(const QString& path) {
  if (server_.host.isEmpty()) {
    // No server of the maker's is built in: the operator names one, or the report waits on disk.
    list_(platform::formatText("No dump server is set, %s stays on disk", QFileInfo(path).fileName()));
    debugLog("No dump server set (ftphostname or Crash/dumphost), %s stays on disk", path);
    return;
  }
  debugLog("setupDumpUpload dumpfile : %s, upload dialog shown", path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    debugLog("Could not open file to upload");
    return;
  }
  // The file is opened just to prove it readable and to list its size; the upload gets the path
  // and opens it itself.
  list_(platform::formatText("Dumpfile : %s size : %lu", QFileInfo(path).fileName(),
                             static_cast<unsigned long>(file.size())));
  file.close();
  // Calling an empty std::function throws, so an unset progress_ is replaced by one that does
  // nothing.
  const CrashReportUploader::Progress progress = progress_ ? progress_ : [](int) {};
  progress(0);
  if (uploader_.upload(path, server_, stop_, list_, progress)) {
    list_(QStringLiteral("Dumpfile uploaded"));
    debugLog("Dumpfile uploaded");
    // Deleted only once upload() reports that the server holds the whole file; after a stop or
    // failure it stays.
    QFile::remove(path);
  } else {
    debugLog("dumpfile not uploaded transfer interrupted");
  }
}
