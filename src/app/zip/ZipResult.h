// Result codes of the zip reader and writer and their texts. Codes within
// 0x0000FF00 are failures of the environment, within 0x00FF0000 caller
// errors, within 0xFF000000 internal errors.
#pragma once

#include <QString>

#include <cstdint>

namespace zip {

using Result = std::uint32_t;

enum : Result {
  ok = 0x00000000,
  cantDuplicateHandle = 0x00000100,
  cantOpenFile = 0x00000200,
  noMemory = 0x00000300,
  writeFailed = 0x00000400,
  notFound = 0x00000500,
  moreData = 0x00000600,
  corrupt = 0x00000700,
  readFailed = 0x00000800,
  badArguments = 0x00010000,
  notMemoryZip = 0x00020000,
  memorySize = 0x00030000,
  previousError = 0x00040000,
  alreadyEnded = 0x00050000,
  sizeWrong = 0x00060000,
  partiallyUnzipped = 0x00070000,
  mixedCreateOpen = 0x00080000,
  notInitialised = 0x01000000,
  seekFailed = 0x02000000,
  changedMind = 0x04000000,
  flateFailed = 0x05000000,
};

QString resultText(Result code);

}  // namespace zip
