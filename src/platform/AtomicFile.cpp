/*
 * Both writers hand path and content straight to io::writeWholeFile and differ only in the file
 * mode, translated from Qt permissions or taken from io::deliveryMode().
 */
#include "platform/AtomicFile.h"

#include "io/AsideFile.h"

namespace platform {

bool writeFileAtomically(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions) {
  return io::writeWholeFile(path, content, unixMode(permissions));
}

bool writeDelivery(const QString& path, const QByteArray& content) {
  return io::writeWholeFile(path, content, io::deliveryMode());
}

// Translates flag by flag: ReadOwner with WriteOwner gives 0600. Qt's separate ReadUser, WriteUser
// and ExeUser flags are not looked at, so permissions made of those alone give mode 0.
mode_t unixMode(QFileDevice::Permissions permissions) {
  mode_t mode = 0;
  if (permissions & QFileDevice::ReadOwner) mode |= S_IRUSR;
  if (permissions & QFileDevice::WriteOwner) mode |= S_IWUSR;
  if (permissions & QFileDevice::ExeOwner) mode |= S_IXUSR;
  if (permissions & QFileDevice::ReadGroup) mode |= S_IRGRP;
  if (permissions & QFileDevice::WriteGroup) mode |= S_IWGRP;
  if (permissions & QFileDevice::ExeGroup) mode |= S_IXGRP;
  if (permissions & QFileDevice::ReadOther) mode |= S_IROTH;
  if (permissions & QFileDevice::WriteOther) mode |= S_IWOTH;
  if (permissions & QFileDevice::ExeOther) mode |= S_IXOTH;
  return mode;
}

}  // namespace platform
