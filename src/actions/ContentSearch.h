// Searching a file's bytes for a byte sequence without holding the file in
// memory: it is read in chunks, and a match that crosses two chunks is found.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace actions {

// The largest chunk read at once.
constexpr qsizetype contentSearchChunk = 65'000;

// True when the file holds `needle`; nothing when the file cannot be read
// (the reason in `error`). An empty needle is never found.
std::optional<bool> fileContains(const QString& path, const QByteArray& needle, QString* error = nullptr);

}  // namespace actions
