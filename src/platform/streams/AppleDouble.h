// AppleDouble and AppleSingle files: a 26-byte header (magic, version,
// filler, number of entries) and 12-byte entries (id, offset, length) that
// point into the file. Reading checks every entry against the file's length,
// so no reader goes past the bytes it has.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace platform::streams {

inline constexpr std::uint32_t appleSingleMagic = 0x00051600;
inline constexpr std::uint32_t appleDoubleMagic = 0x00051607;
inline constexpr std::uint32_t appleDoubleVersion = 0x00020000;
inline constexpr qsizetype appleDoubleHeaderSize = 26;
inline constexpr qsizetype appleDoubleEntrySize = 12;

// The entry ids this program reads and writes.
enum AppleDoubleId : std::uint32_t { resourceForkEntry = 2, finderInfoEntry = 9, afpInfoEntry = 14 };

struct AppleDoubleEntry {
  std::uint32_t id = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// The entries in file order. Throws FormatError: "Wrong filelen %lu" (shorter
// than the header), "Wrong magicnumber in header %x", "Resource file error1"
// (the entry table is cut off), "Resource file error2" (an entry reaches past
// the end).
std::vector<AppleDoubleEntry> readAppleDoubleEntries(QByteArrayView file);
// The bytes of an entry returned by readAppleDoubleEntries for this file.
inline QByteArrayView entryBytes(QByteArrayView file, const AppleDoubleEntry& entry) {
  return file.sliced(entry.offset, entry.length);
}
// An AppleDouble file: header, the entry table, then each entry's bytes in
// the order given.
QByteArray writeAppleDouble(const std::vector<std::pair<std::uint32_t, QByteArray>>& entries);

// The companion of a file: "._" before its name, in the same folder.
QString companionPath(const QString& path);
// The companion in a "__MACOSX" folder, as Mac archive tools unpack it: one
// candidate for every folder level below the root, shallowest first.
std::vector<QString> archiveCompanionPaths(const QString& path);

}  // namespace platform::streams
