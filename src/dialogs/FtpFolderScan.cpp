/*
 * Walks the folders of an FTP server on its own thread and reports what it finds through
 * callbacks. scan() connects and starts list() at the root, which calls itself for each sub
 * folder, moving the client's current directory down and up again. An error or a stop makes list()
 * return false through all levels and ends the scan.
 */
#include "dialogs/FtpFolderScan.h"

#include "platform/Format.h"

#include <algorithm>

namespace dialogs {

FtpFolderScan::FtpFolderScan(std::unique_ptr<ftp::FtpClient> client, QString host, Reports reports)
    : client_(std::move(client)), host_(std::move(host)), reports_(std::move(reports)) {}

FtpFolderScan::~FtpFolderScan() { stop(); }

void FtpFolderScan::start() {
  // Set before the thread starts, or a quick scan's false could be overwritten.
  running_ = true;
  thread_ = std::thread([this] {
    scan();
    running_ = false;
    reports_.finished();
  });
}

void FtpFolderScan::stop() {
  // The flag is cleared before the abort, so that the operation that then fails is not reported as
  // an error. The disconnect waits for the join, when the scan thread no longer uses the client.
  keepRunning_ = false;
  client_->abort();
  if (thread_.joinable()) thread_.join();
  client_->disconnect();
}

QStringList FtpFolderScan::subFolders(const std::vector<ftp::FtpListEntry>& listing) {
  QStringList names;
  for (const ftp::FtpListEntry& entry : listing) {
    if (entry.type != ftp::FtpListEntry::Directory) continue;
    // Following "." or ".." would make list() recurse without end.
    if (entry.name == QLatin1String(".") || entry.name == QLatin1String("..") ||
        entry.name == QLatin1String(".rsrc") || entry.name == QLatin1String(".VandrelBackup")) {
      continue;
    }
    names << entry.name;
  }
  names.sort();
  return names;
}

void FtpFolderScan::scan() {
  reports_.progress(QStringLiteral("Scanning folders on ftp"));
  const ftp::FtpResult connected = client_->connect();
  if (!keepRunning_) return;
  if (connected != ftp::FtpResult::Ok) {
    reports_.error(platform::formatText("Error connecting to %s (%lu %s)", host_,
                                        static_cast<unsigned long>(connected), client_->lastError()),
                   true);
    return;
  }
  list(QStringLiteral("/"), {}, -1);
  client_->disconnect();
}

bool FtpFolderScan::list(const QString& path, const QString& name, int parent) {
  if (!name.isEmpty() && client_->changeDirectory(name) != ftp::FtpResult::Ok) {
    if (keepRunning_) reports_.error(platform::formatText("Could not change directory to %s", path), false);
    return false;
  }
  // Numbers follow the order of reports: the root is 0 and its first sub folder 1; a folder inside
  // that one is 2 with parent 1.
  const int number = count_++;
  reports_.found(Folder{name.isEmpty() ? host_ + QStringLiteral(" :") : name, path, parent});
  reports_.progress(platform::formatText("Scanning %s (%i total)", path, count_));
  if (client_->readDirectory() != ftp::FtpResult::Ok) {
    if (keepRunning_) reports_.error(platform::formatText("Could not read directory %s", path), false);
    return false;
  }
  // The names are copied out first, as the nested calls read other directories with the same
  // client.
  for (const QString& sub : subFolders(client_->listing())) {
    if (!keepRunning_) return false;
    if (!list(path + sub + u'/', sub, number)) return false;
    // Sub folders are entered by bare name, so the client must be back in this folder before the
    // next one.
    if (client_->changeToParentDirectory() != ftp::FtpResult::Ok) {
      if (keepRunning_) reports_.error(platform::formatText("Could not change directory up from %s%s", path, sub), false);
      return false;
    }
  }
  return true;
}

}  // namespace dialogs
