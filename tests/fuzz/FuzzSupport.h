// What the fuzz targets share: the input as bytes, a scratch folder for the
// files a parser reads from disk, and the split of one input into several
// files.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzsupport {

// The input without a copy (valid while the call lasts).
QByteArray bytes(const std::uint8_t* data, std::size_t size);

// A folder of the process's own, emptied by clearScratch() and removed at exit
// (with a trailing separator).
const QString& scratchFolder();
void clearScratch();

// Writes `content` to `relativePath` below the scratch folder (parents made);
// returns the full path.
QString writeScratchFile(const QString& relativePath, QByteArrayView content);

// The parts of an input that stands for several files, separated by lines
// holding only "%%"; at most `maxParts` (the last takes the rest).
std::vector<QByteArray> splitParts(const QByteArray& input, int maxParts);

}  // namespace fuzzsupport
