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

// Characters Windows-1252 cannot hold become '?'. Its five unassigned bytes
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the same
// number both ways, so fromAnsi and toAnsi give back every byte.
QByteArray toAnsi(const QString& text);
QString fromAnsi(QByteArrayView bytes);

}  // namespace platform
