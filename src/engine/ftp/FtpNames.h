// Remote names in the bytes a server uses. Servers that do not offer UTF8
// (vsftpd by default) list names in whatever bytes their disks hold: UTF-8
// on most Linux machines, a Windows code page where files came from Windows.
// A listed name is read as UTF-8 when its bytes are valid UTF-8, otherwise as
// Windows-1252 (the code page the program used on Windows), which gives
// each of the 256 bytes a character of its own (the five it leaves
// unassigned, 0x81 for CP850's "ü" among them, the C1 control of the same
// number) and goes back to the same bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace ftp {

// A name (or a listing line) as the server sent it.
QString decodeServerName(QByteArrayView bytes);
// The Windows-1252 bytes of `text`; none when a character has no byte there.
std::optional<QByteArray> windows1252(const QString& text);
// True when `text` has characters beyond ASCII and a Windows-1252 form: a
// name the server refuses in UTF-8 may be known to it in those bytes.
bool hasWindows1252Form(const QString& text);

}  // namespace ftp
