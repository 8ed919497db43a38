/*
 * Runs the pattern automaton over the bytes while a copy waits in held_, and passes on only what
 * no occurrence can still claim. Offsets count from the start of the whole stream, not of one
 * write, so an occurrence may span writes. found() gathers occurrences into one open run, decide()
 * turns that run into masks, and release() ends a write by passing on the bytes that are settled.
 */
#include "app/bytes/SecretMaskStage.h"

#include <algorithm>
#include <map>

SecretMaskStage::SecretMaskStage(std::shared_ptr<const SecretPatterns> patterns, QByteArray mask, ByteStage& next)
    : patterns_(std::move(patterns)), mask_(std::move(mask)), next_(next) {}

bool SecretMaskStage::write(QByteArrayView bytes) {
  if (failed_) return false;
  if (patterns_->count() == 0) return next_.write(bytes);
  held_.append(bytes);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const SecretPatterns& patterns = *patterns_;
  const qsizetype size = bytes.size();
  for (qsizetype i = 0; i < size; ++i) {
    if (state_ == SecretPatterns::start) {
      // Most bytes of a log begin no secret. At the start nothing is
      // pending: the byte that led there decided what was.
      const qsizetype from = i;
      while (i < size && !patterns.begins(data[i])) ++i;
      scanned_ += static_cast<std::uint64_t>(i - from);
      if (i == size) break;
    }
    state_ = patterns.next(state_, data[i]);
    ++scanned_;
    if (patterns.firstEnding(state_) != SecretPatterns::none) found(scanned_);
    // The run is closed once the bytes the state stands for begin at or after its end. With
    // openEnd_ 10, scanned_ 12 and depth 3, a match from offset 9 could still join; at scanned_ 13
    // and depth 3 none can.
    if (pending_ && scanned_ - patterns.depth(state_) >= openEnd_ && !decide()) return false;
  }
  return release();
}

bool SecretMaskStage::finish() {
  if (failed_) return false;
  // No byte follows that could join the run, so it is decided whatever the state's depth. A
  // pattern matched only in part then goes out as plain bytes up to scanned_.
  if (pending_ && !decide()) return false;
  return passOn(scanned_) && next_.finish();
}

void SecretMaskStage::found(std::uint64_t end) {
  for (std::uint32_t p = patterns_->firstEnding(state_); p != SecretPatterns::none; p = patterns_->nextEnding(p)) {
    const std::uint64_t start = end - patterns_->length(p);
    if (!pending_) {
      pending_ = true;
      openStart_ = start;
      openEnd_ = end;
    }
    openStart_ = std::min(openStart_, start);
    openEnd_ = std::max(openEnd_, end);
    if (!collapsed_) occurrences_.push_back({start, p});
  }
  if (!collapsed_ && (openEnd_ - openStart_ > collapseSpan || occurrences_.size() > collapseCount)) {
    collapsed_ = true;
    occurrences_ = {};
  }
}

bool SecretMaskStage::decide() {
  pending_ = false;
  if (collapsed_) {
    collapsed_ = false;
    // release() may have dropped the front of a collapsed run already; passOn() then sends
    // nothing, and drop() removes only what is left.
    if (!passOn(openStart_)) return false;
    drop(openEnd_);
    return send(mask_);
  }
  // Pattern by pattern in rank order, each from left to right: an
  // occurrence is masked unless it meets one masked before it.
  std::sort(occurrences_.begin(), occurrences_.end(), [](const Occurrence& a, const Occurrence& b) {
    return a.pattern != b.pattern ? a.pattern < b.pattern : a.start < b.start;
  });
  std::map<std::uint64_t, std::uint64_t> masked;  // start -> end, disjoint
  for (const Occurrence& o : occurrences_) {
    const std::uint64_t end = o.start + patterns_->length(o.pattern);
    const auto after = masked.lower_bound(o.start);
    // The map is disjoint, so only the two neighbours can meet the new occurrence. With 5 to 9
    // masked, 7 to 12 is refused because 9 > 7, while 9 to 12 only touches it and is masked too.
    if (after != masked.end() && after->first < end) continue;
    if (after != masked.begin() && std::prev(after)->second > o.start) continue;
    masked.emplace_hint(after, o.start, end);
  }
  occurrences_.clear();
  for (const auto& [start, end] : masked) {
    if (!passOn(start)) return false;
    drop(end);
    if (!send(mask_)) return false;
  }
  return true;
}

bool SecretMaskStage::passOn(std::uint64_t offset) {
  if (offset <= heldStart_) return true;
  const auto count = static_cast<qsizetype>(offset - heldStart_);
  if (!send(QByteArrayView(held_).first(count))) return false;
  drop(offset);
  return true;
}

bool SecretMaskStage::send(QByteArrayView bytes) {
  failed_ = !next_.write(bytes);
  return !failed_;
}

void SecretMaskStage::drop(std::uint64_t offset) {
  if (offset <= heldStart_) return;
  held_.remove(0, static_cast<qsizetype>(offset - heldStart_));
  heldStart_ = offset;
}

bool SecretMaskStage::release() {
  // No occurrence still to be found begins before this.
  const std::uint64_t settled = scanned_ - patterns_->depth(state_);
  if (!pending_) return passOn(settled);
  // While a run is open, its bytes wait for decide() even where they are settled, as which of them
  // are masked is not known yet.
  if (!passOn(std::min(openStart_, settled))) return false;
  // A collapsed run is one mask: its bytes need not be held.
  if (collapsed_ && heldStart_ >= openStart_) drop(std::min(openEnd_, settled));
  return true;
}
