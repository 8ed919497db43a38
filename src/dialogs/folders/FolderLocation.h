// Where a hot folder lives, as the folder settings dialog reads it from its
// fields: an FTP folder (host, login, remote folder), or a local or network
// folder by its path. Paths are POSIX: absolute, ending in "/", a network
// folder either on a mounted share or in the "//server/share/" form.
#pragma once

#include <QString>

class FolderNode;

namespace dialogs {

class ControlFields;

// The field ids of the folder settings dialog that the reader uses.
namespace folderfield {
inline constexpr int ftpRadio = 1371, networkRadio = 1372, localRadio = 1373;
inline constexpr int browse = 1023, hostname = 1086, port = 1088, passive = 1091, username = 1003, password = 1004;
inline constexpr int folder = 1005, busyTime = 1154, tcpWindow = 1141, downloadThreads = 1142, displayText = 1138;
inline constexpr int test = 1074;
}  // namespace folderfield

// What the fields hold at most (without a terminator); longer text is refused.
inline constexpr int maxHostName = 49, maxUserName = 39, maxPassword = 39, maxFolderText = 499;

// A number field as the C library reads it: the leading digits, 0 for none.
qint64 fieldNumber(const ControlFields& fields, int id);
// The same as a stored count (minutes, days, threads): 0 to the largest int.
int fieldCount(const ControlFields& fields, int id);

// Typed download threads (1 to 5) into the stored count - 1 (0 to 4).
int storedDownloadThreads(int typed);

// Fills `folder` from the fields (FTP or not) and returns the busy time in
// milliseconds. A text longer than its field is refused at its control.
int readFtpSettingsFromDialog(const ControlFields& dialog, FolderNode& folder, bool isFtp);

// The path checks of a local or network folder, as filled by the reader;
// each failure is thrown at the Folder field.
void checkFolderPath(const QString& path, bool network);

}  // namespace dialogs
