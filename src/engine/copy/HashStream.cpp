/*
 * Converts the hash record to and from its 44 bytes and reads it from a file's attribute;
 * readHashStream leaves the checks of size and digest to decodeHashStream.
 */
#include "engine/copy/HashStream.h"

#include "app/cipher/Md5Crc.h"

#include <QFile>
#include <QtEndian>

#include <sys/xattr.h>

namespace copyengine {

std::optional<QByteArray> encodeHashStream(const HashStream& stream) {
  const auto digest = hexToMd5(stream.md5);
  if (!digest) return std::nullopt;
  // The text is rebuilt from the parsed digest, so its form does not depend on how the caller
  // wrote it.
  QByteArray bytes = md5ToHex(*digest).toLatin1();
  char tail[12];
  qToLittleEndian<quint32>(stream.crc32, tail);
  qToLittleEndian<qint64>(stream.modified, tail + 4);
  bytes.append(tail, sizeof tail);
  return bytes;
}

std::optional<HashStream> decodeHashStream(const QByteArray& bytes) {
  if (bytes.size() != hashStreamSize) return std::nullopt;
  const QString md5 = QString::fromLatin1(bytes.left(32));
  if (!hexToMd5(md5)) return std::nullopt;
  HashStream stream;
  stream.md5 = md5.toUpper();
  stream.crc32 = qFromLittleEndian<quint32>(bytes.constData() + 32);
  stream.modified = qFromLittleEndian<qint64>(bytes.constData() + 36);
  return stream;
}

std::optional<HashStream> readHashStream(const QString& path) {
  // The spare byte exposes an oversized value: 45 bytes are read and fail the size check, and a
  // longer value makes getxattr fail with ERANGE.
  char buffer[hashStreamSize + 1];
  const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), hashStreamAttribute, buffer, sizeof buffer);
  if (n < 0) return std::nullopt;
  return decodeHashStream(QByteArray(buffer, static_cast<qsizetype>(n)));
}

}  // namespace copyengine
