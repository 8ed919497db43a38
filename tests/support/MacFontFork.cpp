/*
 * Builds a classic Mac resource fork in memory from a plain Type 1 font. The font is cut at its
 * "eexec" keyword and at the zeros of its trailer into typed pieces, which are laid out as a
 * 256-byte header area, the resource data and the resource map. The map repeats the header and
 * points back at each piece by offset, so the sizes on both sides must change together.
 */
#include "support/MacFontFork.h"

#include "platform/streams/BigEndian.h"

#include <vector>

namespace testsupport {

namespace streams = platform::streams;

namespace {

// The POST resources of a Mac font file holding `font` (a Type 1 font file
// without segment headers): the clear text, the encrypted part, the trailer, the end.
std::vector<QByteArray> postResources(const QByteArray& font) {
  qsizetype binaryStart = font.indexOf("eexec") + 5;
  while (font.at(binaryStart) == '\r' || font.at(binaryStart) == '\n') ++binaryStart;
  const qsizetype trailer = font.indexOf(QByteArray(64, '0'), binaryStart);
  const QByteArray binary = font.mid(binaryStart, trailer - binaryStart);
  std::vector<QByteArray> resources;
  const auto add = [&](char type, const QByteArray& bytes) {
    for (qsizetype at = 0; at < bytes.size(); at += 2000) {
      // Each resource begins with its type and a zero byte: a part of 4500 bytes becomes pieces of
      // 2000, 2000 and 500.
      resources.push_back(QByteArray(1, type) + QByteArray(1, '\0') + bytes.mid(at, 2000));
    }
  };
  add(1, font.left(binaryStart));
  add(2, binary);
  add(1, font.mid(trailer));
  resources.push_back(QByteArray("\x05\0", 2));
  return resources;
}

QByteArray forkWith(const std::vector<QByteArray>& resources) {
  QByteArray data, references;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    streams::appendBig16(references, std::uint16_t(501 + i));
    streams::appendBig16(references, 0xFFFF);
    // Taken before the append, so the offset points at the length that precedes the bytes.
    streams::appendBig32(references, std::uint32_t(data.size()));
    streams::appendBig32(references, 0);
    streams::appendBig32(data, std::uint32_t(resources[i].size()));
    data.append(resources[i]);
  }
  QByteArray header;
  streams::appendBig32(header, 256);
  streams::appendBig32(header, std::uint32_t(256 + data.size()));
  streams::appendBig32(header, std::uint32_t(data.size()));
  // The map is 28 bytes of map header, 10 of type list and 12 for each reference: 3 resources make
  // 74.
  streams::appendBig32(header, std::uint32_t(38 + references.size()));
  QByteArray fork = header;
  fork.resize(256, '\0');
  fork.append(data).append(header);
  streams::appendBig32(fork, 0);
  streams::appendBig32(fork, 0);
  streams::appendBig16(fork, 28);
  streams::appendBig16(fork, std::uint16_t(38 + references.size()));
  streams::appendBig16(fork, 0);
  fork.append("POST", 4);
  streams::appendBig16(fork, std::uint16_t(resources.size() - 1));
  streams::appendBig16(fork, 10);
  return fork.append(references);
}

}  // namespace

QByteArray macFontFork(const QByteArray& font) { return forkWith(postResources(font)); }

}  // namespace testsupport
