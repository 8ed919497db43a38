// The byte encodings the system's files and peers use: UTF-16LE where the
// stored bytes are wide (password cipher, hash streams), and "ANSI", which is
// Windows-1252 (finished/failed logs, zip names, socket texts).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

QByteArray toUtf16LE(const QString& text, bool withTerminator = false);
// Stops at the first NUL character, if any.
QString fromUtf16LE(QByteArrayView bytes);

// Characters Windows-1252 cannot hold become '?'.
QByteArray toAnsi(const QString& text);
QString fromAnsi(QByteArrayView bytes);

}  // namespace platform
