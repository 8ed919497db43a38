// Record layout helpers shared by the zip reader and writer: little-endian
// fields, signatures, DOS date and time, and the names an archive may carry.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace zip::format {

constexpr std::uint32_t localSignature = 0x04034b50;
constexpr std::uint32_t centralSignature = 0x02014b50;
constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t descriptorSignature = 0x08074b50;
constexpr int localHeaderSize = 30;
constexpr int centralHeaderSize = 46;
constexpr int endRecordSize = 22;
constexpr std::uint16_t timestampTag = 0x5455;  // "UT"
constexpr std::uint16_t flagDescriptor = 0x0008;
constexpr std::uint16_t flagEncrypted = 0x0001;
constexpr std::uint16_t flagUtf8 = 0x0800;
constexpr qint64 blockSize = 16384;

inline std::uint16_t get16(const char* p) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(p[0]) | (static_cast<std::uint8_t>(p[1]) << 8));
}
inline std::uint32_t get32(const char* p) { return get16(p) | (std::uint32_t{get16(p + 2)} << 16); }

inline void put16(QByteArray& out, std::uint16_t v) {
  out.append(static_cast<char>(v));
  out.append(static_cast<char>(v >> 8));
}
inline void put32(QByteArray& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

// Local time <-> DOS date (high word) and time (low word), 2-second steps.
// Times outside 1980-2107 are clamped to the nearest DOS time.
std::uint32_t toDosDateTime(std::int64_t unixTime);
std::int64_t fromDosDateTime(std::uint32_t dosDateTime);

// The relative path an item name or a caller's target stands for, with '/'
// separators; '\' counts as a separator too. Nothing for a name that could
// leave the folder it is unzipped into: absolute, with a drive, with a ".."
// part, with a NUL, or empty.
std::optional<QString> safeRelativePath(const QString& name);

}  // namespace zip::format
