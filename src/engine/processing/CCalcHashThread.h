// The hashing worker: computes the md5 and CRC-32 of the temporary copy of
// every file in state 2, in 64,000-byte blocks, then moves the file on to the
// state it was waiting for (`hashFinishedType`) and wakes that state's worker.
// When processing stops half-way the file stays in state 2 and is hashed again
// from the start next time (a digest is only ever taken over the whole file).
#pragma once

#include "engine/CVandrelThread.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct EngineServices;

class CCalcHashThread : public CVandrelThread {
 public:
  static constexpr std::size_t blockSize = 64'000;

  struct Digest {
    QString md5;  // 32 upper-case hexadecimal digits
    std::uint32_t crc32 = 0;
  };

  // Hashes the files in work of `services`.
  explicit CCalcHashThread(std::shared_ptr<EngineServices> services);

  // Hashes `file`'s temporary copy, counting its bytesDone. Nothing when
  // `keepGoing` said stop before the end. Throws CWException when the copy
  // cannot be read.
  static std::optional<Digest> hashFile(File& file, const std::function<bool()>& keepGoing);
  // Hashes every file in state 2 while processing runs (one wake's work).
  void hashWaitingFiles();

 protected:
  void go() override;

 private:
  void hashOne(File& file);

  const std::shared_ptr<EngineServices> services_;
};
