/*
 * Walks a server's folders over one connection, moving the server's current directory down and up
 * along with the recursion. What is found or fails is reported through the work that run() holds
 * for the length of the scan, and a failure below ends the whole walk.
 */
#include "dialogs/folders/FtpFolderScan.h"

#include "platform/Format.h"

#include <algorithm>

namespace dialogs {

FtpFolderScan::FtpFolderScan(std::unique_ptr<ftp::FtpClient> client, QString host)
    : client_(std::move(client)), host_(std::move(host)) {}

void FtpFolderScan::run(const Work& work) {
  work_ = &work;
  count_ = 0;
  {
    // Closing the picker ends the running operation, not only the next folder.
    const std::stop_callback abortClient(work.stopToken(), [this] { client_->abort(); });
    scan();
  }
  client_->disconnect();
  work_ = nullptr;
}

QStringList FtpFolderScan::subFolders(const std::vector<ftp::FtpListEntry>& listing) {
  QStringList names;
  for (const ftp::FtpListEntry& entry : listing) {
    if (entry.type != ftp::FtpListEntry::Directory) continue;
    if (entry.name == QLatin1String(".") || entry.name == QLatin1String("..") ||
        entry.name == QLatin1String(".rsrc") || entry.name == QLatin1String(".VandrelBackup")) {
      continue;
    }
    names << entry.name;
  }
  names.sort();
  return names;
}

void FtpFolderScan::error(const QString& text, bool fatal) {
  // A stop makes the aborted operation fail; that failure is not reported as an error.
  if (!stopped()) work_->progress(Step{{}, {}, text, fatal});
}

void FtpFolderScan::scan() {
  progress(QStringLiteral("Scanning folders on ftp"));
  const ftp::FtpResult connected = client_->connect();
  if (stopped()) return;
  if (connected != ftp::FtpResult::Ok) {
    error(platform::formatText("Error connecting to %s (%lu %s)", host_, static_cast<unsigned long>(connected),
                               client_->lastError()),
          true);
    return;
  }
  // The empty name marks the root: no directory change is made for it, and it has no parent.
  list(QStringLiteral("/"), {}, -1);
}

bool FtpFolderScan::list(const QString& path, const QString& name, int parent) {
  if (!name.isEmpty() && client_->changeDirectory(name) != ftp::FtpResult::Ok) {
    error(platform::formatText("Could not change directory to %s", path));
    return false;
  }
  // Numbers follow the order of reports: the root is 0, its first sub folder 1, that one's first
  // child 2.
  const int number = count_++;
  work_->progress(Step{Folder{name.isEmpty() ? host_ + QStringLiteral(" :") : name, path, parent}, {}, {}, false});
  progress(platform::formatText("Scanning %s (%i total)", path, count_));
  if (client_->readDirectory() != ftp::FtpResult::Ok) {
    error(platform::formatText("Could not read directory %s", path));
    return false;
  }
  // The names are copied out first, as the recursion reads further listings with the same client.
  for (const QString& sub : subFolders(client_->listing())) {
    if (stopped()) return false;
    if (!list(path + sub + u'/', sub, number)) return false;
    // The next name is relative to this folder, so the server must be back in it before the loop
    // goes on.
    if (client_->changeToParentDirectory() != ftp::FtpResult::Ok) {
      error(platform::formatText("Could not change directory up from %s%s", path, sub));
      return false;
    }
  }
  return true;
}

}  // namespace dialogs
