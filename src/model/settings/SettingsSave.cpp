// The settings save, the loader's choice of settings file and the process-wide
// settings object.
#include "model/settings/SettingsFile.h"

#include "app/Logs.h"
#include "app/StartMessage.h"
#include "app/cipher/ClearPasswords.h"
#include "app/cipher/Md5Crc.h"
#include "app/MessageBox.h"
#include "app/ProgramPaths.h"
#include "io/AsideFile.h"
#include "model/files/ActiveFiles.h"
#include "model/xml/CSave.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderRoles.h"
#include "model/settings/MetaFields.h"
#include "platform/AtomicFile.h"
#include "platform/SystemError.h"
#include "platform/Clock.h"
#include "platform/Format.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

QString inFolder(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

// "<prefix>%02d_%02d_%02d_%03d_%02d_%02d_%4d.XML" with the local time.
QString datedName(const char* prefix) {
  const QDateTime now = QDateTime::currentDateTime();
  const QTime t = now.time();
  const QDate d = now.date();
  return platform::formatText("%s%02d_%02d_%02d_%03d_%02d_%02d_%4d.XML", prefix, t.hour(), t.minute(), t.second(),
                              t.msec(), d.day(), d.month(), d.year());
}

// Writes the whole file through a temporary file renamed over it; the
// system's reason when it fails.
// Why a whole-file write failed: the system error number (0 when none was
// set) and the message.
struct WriteFailure {
  int errorNumber = 0;
  QString reason;
};

std::optional<WriteFailure> writeWhole(const QString& path, const QByteArray& bytes) {
  if (io::writeWholeFile(path, bytes, S_IRUSR | S_IWUSR)) return std::nullopt;
  const int error = errno;
  return WriteFailure{error, platform::systemErrorText(error)};
}

}  // namespace

SettingsFile::SettingsFile(FlowModel& model, MetaFieldList& fields, CSave& writer, QString programFolder,
                           QString dbFolder, QString profilePath)
    : model_(model),
      fields_(fields),
      writer_(writer),
      programFolder_(std::move(programFolder)),
      dbFolder_(std::move(dbFolder)),
      profilePath_(std::move(profilePath)),
      published_(std::make_shared<const RootSettings>()) {}

SettingsFile::~SettingsFile() = default;

void SettingsFile::commitSettings() {
  auto next = std::make_shared<const RootSettings>(draft_);
  {
    std::lock_guard lock(settingsMutex_);
    published_.swap(next);
  }
  // The snapshot replaced goes with `next`, after the lock is let go.
}

std::shared_ptr<const RootSettings> SettingsFile::snapshot() const {
  std::lock_guard lock(settingsMutex_);
  return published_;
}

void SettingsFile::configure(const QString& programFolder, const QString& dbFolder, const QString& profilePath,
                             const QString& workFolder, const QString& tempFolder) {
  programFolder_ = programFolder;
  dbFolder_ = dbFolder;
  profilePath_ = profilePath;
  draft_ = RootSettings(workFolder, tempFolder);
  commitSettings();
}

bool SettingsFile::writeSettingsFile(const QByteArray& bytes) {
  const QString path = inFolder(programFolder_, QStringLiteral("Vandrel.XML"));
  const QString old = inFolder(programFolder_, QStringLiteral("VandrelOLD.XML"));
  const QFileInfo current(path);
  // A Vandrel.XML that could not be read at start-up (a copy of it was kept)
  // must not push the good backup out.
  if (current.exists() && current.size() > 0 && !replaceBrokenFile_) {
    const QFileInfo previous(old);
    if (previous.exists() && current.size() < 4000 && previous.size() > 7000) {
      QFile::rename(old, inFolder(programFolder_, datedName("VandrelOLD")));
    }
    // Copied, not renamed: Vandrel.XML stays in place until the new text
    // replaces it, so a crash in between leaves a whole settings file. The
    // copy holds the passwords ciphered, as the save does.
    QFile source(path);
    if (source.open(QIODevice::ReadOnly)) {
      if (const auto reason = writeWhole(old, withPasswordsCiphered(source.readAll()))) {
        debugLog("savesettings: %s not written: %s", old, reason->reason);
      }
    }
  }
  replaceBrokenFile_ = false;
  debugLog("openfile1 in savesettings %lu %s", static_cast<unsigned long>(platform::tickCount()), path);
  QString written = path;
  if (const auto reason = writeWhole(path, bytes)) {
    written = inFolder(programFolder_, datedName("Vandrel"));
    MBOX("Could not save Vandrel.xml saving to %s instead, reason : %s", written, reason->reason);
    if (const auto second = writeWhole(written, bytes)) {
      debugLog("CFileException savesettings %lu %s", static_cast<unsigned long>(platform::tickCount()), written);
      MBOX("%s", second->reason);
      return false;
    }
  }
  debugLog("openfile2 in savesettings %lu %s", static_cast<unsigned long>(platform::tickCount()), written);
  if (backupActive_) {
    const QString backupFolder = snapshot()->backupfolder;
    if (const auto reason = writeWhole(inFolder(backupFolder, QStringLiteral("Vandrel.XML")), bytes)) {
      writelog("Could not write backup of Vandrel.xml to backupfolder error (%lu) : %s",
               static_cast<unsigned long>(reason->errorNumber), reason->reason);
    }
  }
  // Written elsewhere than Vandrel.XML: the next save tries Vandrel.XML again.
  if (written == path) settingsDigest_ = md5OfBytes(bytes);
  return true;
}

void SettingsFile::saveFilesInWork() {
  if (!hooks_.writeFilesInWork) return;
  debugLog("saving files.xml");
  QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<files>\n");
  hooks_.writeFilesInWork(text);
  text += QStringLiteral("</files>\n");
  const QByteArray bytes = text.toUtf8();
  const QString digest = md5OfBytes(bytes);
  if (digest == filesDigest_) {
    debugLog("savesettings not saving files.xml because it has not changed");
    if (hooks_.filesInWorkSaved) hooks_.filesInWorkSaved();
    return;
  }
  CSave& writer = writer_;
  writer.reset(text.size(), true);
  writer.append(text);
  writer.toUTF8();
  if (writer.saveFile(CSave::backupUnlessSameSize, inFolder(dbFolder_, QStringLiteral("files.xml")))) {
    filesDigest_ = digest;
    if (hooks_.filesInWorkSaved) hooks_.filesInWorkSaved();
  }
}

std::shared_ptr<const PreparedSave> SettingsFile::prepareSave(bool withDocument) {
  auto prepared = std::make_shared<PreparedSave>();
  // The document first: it renumbers the folders the other records name.
  if (withDocument) prepared->document = documentBytes();
  for (const SettingsHooks::DataFile& dataFile : hooks_.dataFiles) {
    prepared->dataFiles.push_back(dataFile.take ? dataFile.take() : std::function<bool()>());
  }
  if (hooks_.takeFolderDatabases) prepared->folderDatabases = hooks_.takeFolderDatabases();
  return prepared;
}

bool SettingsFile::saveSettings(bool crashSave, const PreparedSave* prepared) {
  if (!savingAllowed_) return true;
  debugLog("savesettings start");
  const std::shared_ptr<const RootSettings> settings = snapshot();
  const bool enablebackup = settings->enablebackup;
  const bool backupwaitfiles = settings->backupwaitfiles;
  const QString backupFolder = settings->backupfolder;
  const bool backupActive = enablebackup && !backupFolder.isEmpty() && QDir(backupFolder).exists();
  if (hooks_.writeProfileValues) hooks_.writeProfileValues();

  // The active-files lock before the writer's (files.xml takes it inside):
  // the Quorvane client writes Projects.XML under it. The crash save does not
  // wait for a lock that the crashed thread may hold.
  ActiveFilesLock activeFiles(model_.activeFiles().mutex(), std::defer_lock);
  if (!crashSave) {
    activeFiles.lock();
  } else if (!activeFiles.try_lock()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(750));
  }
  const bool closing = hooks_.closing && hooks_.closing();
  if ((closing || crashSave) && hooks_.markListsChanged) hooks_.markListsChanged();

  bool result = true;
  {
    std::lock_guard saveLock(writer_.mutex());
    // Two saves may run at once (the window's saver, the scheduler's): the
    // save state is theirs under the writer's lock.
    backupActive_ = backupActive;
    for (std::size_t i = 0; i < hooks_.dataFiles.size(); ++i) {
      const SettingsHooks::DataFile& dataFile = hooks_.dataFiles[i];
      const std::function<bool()> taken =
          prepared && i < prepared->dataFiles.size() ? prepared->dataFiles[i] : std::function<bool()>();
      const bool saved = taken ? taken() : !dataFile.save || dataFile.save(crashSave);
      if (!saved) debugLog("savesettings: %s not saved", dataFile.name);
    }
    const bool running = hooks_.processingRunning && hooks_.processingRunning();
    if (!crashSave && !running && !(prepared && prepared->document.isNull())) {
      const QByteArray bytes = prepared ? prepared->document : documentBytes();
      if (md5OfBytes(bytes) == settingsDigest_) {
        debugLog("saveSettings not saving Vandrel.xml since it has not changed");
      } else {
        result = writeSettingsFile(bytes);
      }
    }
    saveFilesInWork();
    const auto& folderDatabases =
        prepared && prepared->folderDatabases ? prepared->folderDatabases : hooks_.saveFolderDatabases;
    if (folderDatabases && !folderDatabases(crashSave)) debugLog("savesettings: subfolders.dat not saved");
  }
  unlockActiveFiles(activeFiles);

  if (backupActive) {
    QDir backup(backupFolder);
    backup.mkpath(QString::fromUtf8(dbFilesFolderName) + QLatin1Char('/') + QString::fromUtf8(mirrorFilesFolderName));
    if (backupwaitfiles) backup.mkpath(QStringLiteral("files"));
    if (!profilePath_.isEmpty() && QFileInfo::exists(profilePath_)) {
      QFile source(profilePath_);
      if (source.open(QIODevice::ReadOnly)) {
        const QString target = backup.filePath(QFileInfo(profilePath_).fileName());
        if (const auto reason = writeWhole(target, source.readAll())) debugLog("savesettings: %s not copied: %s", target, reason->reason);
      }
    }
  }
  return result;
}

bool SettingsFile::loadSettingsFile(const QString& path) {
  QString chosen = path;
  bool fromBackup = false;
  // The save writes VandrelOLD.XML; older installations may hold VandrelOld.XML.
  QString backup = inFolder(QFileInfo(path).absolutePath(), QStringLiteral("VandrelOLD.XML"));
  if (!QFileInfo::exists(backup)) backup = inFolder(QFileInfo(path).absolutePath(), QStringLiteral("VandrelOld.XML"));
  const QFileInfo info(path);
  if (!info.exists() || info.size() == 0) {
    debugLog("%s not found", path);
    if (!QFileInfo::exists(backup)) return true;
    MBOX("Vandrel.XML not found will try to load backup (VandrelOld.XML)");
    chosen = backup;
    fromBackup = true;
  }
  debugLog("start load Vandrel.xml");
  QString digest;
  int result = loadXMLFile(chosen, &digest);
  if (result == settingsReadFailed) {
    const QDateTime now = QDateTime::currentDateTime();
    const QString copy = inFolder(QFileInfo(path).absolutePath(),
                                  platform::formatText("Vandrel%02d_%02d_%02d_%02d_%02d_%4d.XML", now.time().hour(),
                                                       now.time().minute(), now.time().second(), now.date().day(),
                                                       now.date().month(), now.date().year()));
    QFile::remove(copy);
    QFile::copy(chosen, copy);
    const platform::MessageBoxResult answer = MBOXStyle(
        1, platform::MessageBoxResult::ok,
        "Vandrel.xml is invalid, a copy has been saved to %s.\nPlease contact Quorvane!\nClick OK to try and load "
        "VandrelOld.xml or Cancel to exit without saving",
        copy);
    // Without a window nobody sees the box: the user log and standard error
    // (a terminal, or the journal of a service) tell what went wrong and where.
    const bool unseen = !platform::guiChannel().hasWindow();
    const QString readError = lastReadError_.simplified();
    const QString fileName = QFileInfo(path).fileName();
    if (answer != platform::MessageBoxResult::ok || fromBackup || !QFileInfo::exists(backup) ||
        loadXMLFile(backup, &digest) == settingsReadFailed) {
      if (answer == platform::MessageBoxResult::ok) MBOX("Error reading VandrelOld.xml vandrel will exit now");
      if (unseen) {
        // One message per line: the fault, then what happens.
        startMessage(StartMessageEcho::always, "%s is invalid, a copy has been saved to %s. %s.", fileName, copy, readError);
        startMessage(StartMessageEcho::always,
                     "There is no readable backup (VandrelOLD.XML): Vandrel stops without saving.");
      }
      debugLog("exiting without saving");
      savingAllowed_ = false;
      return false;
    }
    if (unseen) {
      startMessage(StartMessageEcho::always, "%s is invalid, a copy has been saved to %s. %s.", fileName, copy, readError);
      startMessage(StartMessageEcho::always,
                   "Vandrel runs on the backup %s; the next save writes it over %s, so mend the copy and put it back "
                   "while Vandrel is stopped.",
                   QFileInfo(backup).fileName(), fileName);
    }
    fromBackup = true;
    replaceBrokenFile_ = true;
  }
  // Read from the backup: the next save writes Vandrel.XML again.
  settingsDigest_ = fromBackup ? QString() : digest;
  renumberFlowObjects(model_);
  debugLog("end load Vandrel.xml");
  const QString files = inFolder(dbFolder_, QStringLiteral("files.xml"));
  if (hooks_.readFile && QFileInfo::exists(files)) loadXMLFile(files, &filesDigest_);
  return true;
}

