/*
 * Turns the dialog's typed fields into a folder record. Number fields are clamped to the range
 * they are stored in, while a text that is too long is thrown with the id of its control. The
 * reader puts the closing slash on a local or network path, and the path checks expect that
 * finished form and change nothing.
 */
#include "dialogs/folders/FolderLocation.h"

#include "app/CWException.h"
#include "dialogs/presenters/ControlFields.h"
#include "model/flow/FolderNode.h"
#include "model/xml/XmlAttributes.h"

#include <algorithm>
#include <limits>

namespace dialogs {

qint64 fieldNumber(const ControlFields& fields, int id) { return leadingDecimal(fields.text(id)); }

int fieldCount(const ControlFields& fields, int id) {
  return int(std::clamp<qint64>(fieldNumber(fields, id), 0, std::numeric_limits<int>::max()));
}

namespace folderlocation {

QString limited(const ControlFields& dialog, int id, int most) {
  const QString typed = dialog.text(id);
  // The control's id goes out as the exception's code, by which showValidationError finds the
  // control to focus and to point the balloon at.
  if (typed.size() > most) throwCode(id, "At most %i characters", most);
  return typed;
}

// Seconds or kilobytes typed into a stored thousandfold int; a number too
// large for it is held at the largest.
int thousandfold(const ControlFields& dialog, int id) {
  // The limit is applied before the multiplication, so the product still fits an int: 5 becomes
  // 5000, and 3000000 is held at 2147483 and becomes 2147483000.
  return int(std::clamp<qint64>(fieldNumber(dialog, id), 0, std::numeric_limits<int>::max() / 1000) * 1000);
}

}  // namespace folderlocation

// 0 and 1 both give 0, 3 gives 2, and 9 is held at 4.
int storedDownloadThreads(int typed) {
  if (typed <= 1) return 0;
  if (typed > 5) return 4;
  return typed - 1;
}

// The record is written field by field, so a text refused midway leaves the earlier fields already
// changed.
int readFtpSettingsFromDialog(const ControlFields& dialog, FolderNode& folder, bool isFtp) {
  using folderlocation::limited;
  FolderSettings& s = folder.settings;
  s.ftpServer = isFtp;
  QString remote = limited(dialog, folderfield::folder, maxFolderText);
  if (isFtp) {
    s.ftphostname = limited(dialog, folderfield::hostname, maxHostName);
    s.ftpusername = limited(dialog, folderfield::username, maxUserName);
    s.ftppassword = limited(dialog, folderfield::password, maxPassword);
    // An empty text or a single character stays as typed; "in" becomes "in/".
    if (remote.size() >= 2 && !remote.endsWith(u'\\') && !remote.endsWith(u'/')) remote += u'/';
    s.ftpfolder = remote;
    s.ftpport = std::uint16_t(std::clamp<qint64>(fieldNumber(dialog, folderfield::port), 0, 65535));
    s.tcpwindow = folderlocation::thousandfold(dialog, folderfield::tcpWindow);
    s.passiveftp = dialog.checked(folderfield::passive);
    folder.name = s.ftphostname + u':' + remote;
    s.ftpdownloadthreads = storedDownloadThreads(int(fieldNumber(dialog, folderfield::downloadThreads)));
  } else {
    s.ftphostname.clear();
    s.ftpusername.clear();
    s.ftppassword.clear();
    // An empty text becomes "/" here, which checkFolderPath refuses as too short.
    if (!remote.endsWith(u'/')) remote += u'/';
    s.ftpfolder = remote;
    folder.name = remote;
  }
  folder.updateSeparator();
  s.ftpbusy = folderlocation::thousandfold(dialog, folderfield::busyTime);
  return s.ftpbusy;
}

void checkFolderPath(const QString& path, bool network) {
  // "/" separates; these are refused because the folders' files travel to
  // shares and FTP servers that do not take them.
  static const QString illegal = QStringLiteral("\\?<>*|\"");
  for (const QChar c : path) {
    if (illegal.contains(c)) throwCode(folderfield::folder, "Illegal character in folder: %s", QString(c));
  }
  if (path.contains(u':')) throwCode(folderfield::folder, "Illegal character in folder: :(colon)");
  // "//a/" is long enough for a share, "///" is not, and without `network` both are refused.
  const bool shareForm = network && path.startsWith(QStringLiteral("//")) && path.size() > 3;
  const bool absolute = path.startsWith(u'/') && !path.startsWith(QStringLiteral("//")) && path.size() > 1;
  if (!shareForm && !absolute) {
    throwCode(folderfield::folder,
              "A local folder or a remote folder on a mounted network drive should be of the form /folder/. "
              "First character is '%s'",
              path.isEmpty() ? QString() : QString(path.front()));
  }
}

}  // namespace dialogs
