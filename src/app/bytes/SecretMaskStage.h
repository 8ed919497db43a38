// Masks every occurrence of the patterns in the bytes written through it, in
// one pass and with bounded memory, whatever the number of patterns and
// however the bytes are cut into writes.
//
// Where occurrences overlap, the pattern of the lower number (the higher
// rank) wins; among occurrences of one pattern the leftmost wins. That is
// what masking one pattern after the other, each replace masking its
// occurrences from left to right, gives: patterns given longest first mask a
// secret that contains another whole. Occurrences are found in the bytes as
// written: a mask never takes part in a match.
//
// Occurrences that overlap are decided together once no later one can meet
// them. A run of overlapping occurrences wider than `collapseSpan` (a text
// repeating a secret that overlaps itself) is masked as a whole by one mask,
// so that the bytes held stay bounded.
#pragma once

#include "app/bytes/ByteStage.h"
#include "app/bytes/SecretPatterns.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

class SecretMaskStage final : public ByteStage {
 public:
  static constexpr std::uint64_t collapseSpan = 1 << 20;
  static constexpr std::size_t collapseCount = 1 << 16;

  SecretMaskStage(std::shared_ptr<const SecretPatterns> patterns, QByteArray mask, ByteStage& next);
  bool write(QByteArrayView bytes) override;
  bool finish() override;

 private:
  struct Occurrence {
    std::uint64_t start;
    std::uint32_t pattern;
  };

  void found(std::uint64_t end);
  bool decide();
  // Passes on the held bytes before `offset` as they are.
  bool passOn(std::uint64_t offset);
  void drop(std::uint64_t offset);
  bool send(QByteArrayView bytes);
  bool release();

  std::shared_ptr<const SecretPatterns> patterns_;
  QByteArray mask_;
  ByteStage& next_;
  SecretPatterns::State state_ = SecretPatterns::start;
  QByteArray held_;             // the bytes from heldStart_ up to scanned_
  std::uint64_t heldStart_ = 0;
  std::uint64_t scanned_ = 0;   // offset of the next byte to search
  // The occurrences found since the last decision, and their extent.
  std::vector<Occurrence> occurrences_;
  bool pending_ = false;
  std::uint64_t openStart_ = 0, openEnd_ = 0;
  bool collapsed_ = false;  // occurrences_ given up: one mask over the extent
  bool failed_ = false;
};
