// The named streams of a file (our counterpart of alternate data streams),
// above all the Mac streams AFP_AfpInfo (Finder information) and
// AFP_Resource (the resource fork).
//
// A stream is the extended attribute user.<name> where it fits. A Mac stream
// that does not (user attributes hold about 4 KB on ext4), or whose file
// system refuses extended attributes, goes into the AppleDouble companion
// "._<name>" beside the file (entry 2 the fork; entries 9 and 14 the Finder
// information and the whole AFP block), the way Linux file servers keep Mac
// forks; a Mac companion found beside a file therefore reads as its streams.
// Companions are written aside and renamed into place; a companion that is
// not a regular file, is malformed or longer than maxStreamBytes reads as no
// stream. Nothing here logs; failures leave errno.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace platform::streams {

inline constexpr char afpInfoStream[] = "AFP_AfpInfo";
inline constexpr char afpResourceStream[] = "AFP_Resource";
// The longest companion or stream read into memory.
inline constexpr qsizetype maxStreamBytes = qsizetype(64) << 20;

// Writes (replaces) the stream; empty bytes write nothing and succeed.
// False with errno when it could be stored nowhere.
bool writeStream(const QString& path, const char* name, QByteArrayView bytes);
// The stream, or none.
std::optional<QByteArray> readStream(const QString& path, const char* name);

// A whole file when it is a regular file (never a link) no longer than
// maxStreamBytes; none otherwise (errno EFBIG for a longer one).
std::optional<QByteArray> readSmallFile(const QString& path);
// The companion's bytes, read as readSmallFile reads.
std::optional<QByteArray> readCompanion(const QString& path);
bool hasCompanion(const QString& path);
// Writes `to`'s companion as a copy of `from`'s (aside, then renamed); true
// at once when `from` has none.
bool copyCompanion(const QString& from, const QString& to);
// After the file was renamed from `from` to `to`: its companion follows; a
// companion left at `to` by an earlier file goes. False with errno when the
// companion could not follow.
bool moveCompanion(const QString& from, const QString& to);
// Removes the companion, if any (the file was deleted or replaced).
void removeCompanion(const QString& path);

// Writes `bytes` to a new file beside `path` and renames it over `path`
// (never following a link there). False with errno.
bool replaceFile(const QString& path, QByteArrayView bytes, unsigned mode);

}  // namespace platform::streams
