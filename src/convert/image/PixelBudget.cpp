/*
 * Counts the bytes held by all reservations under one mutex and makes callers wait until theirs
 * fit. reserve() adds to the count and hands out a Reservation, whose release() subtracts the same
 * bytes through give() and wakes the waiters. A Reservation keeps a plain pointer to its budget,
 * so the budget must outlive it.
 */
#include "convert/image/PixelBudget.h"

#include <utility>

namespace image {
namespace {

// Rounds up, so a single byte reads as 1 MiB rather than 0.
QString mebibytes(std::int64_t bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

}  // namespace

// Emptying the source keeps its destructor from giving the same bytes back twice.
PixelBudget::Reservation::Reservation(Reservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

PixelBudget::Reservation& PixelBudget::Reservation::operator=(Reservation&& other) noexcept {
  if (this != &other) {
    release();
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

void PixelBudget::Reservation::release() {
  if (budget_) budget_->give(bytes_);
  budget_ = nullptr;
  bytes_ = 0;
}

std::optional<PixelBudget::Reservation> PixelBudget::reserve(std::int64_t bytes, const QString& what,
                                                             std::chrono::milliseconds wait, Refusal* refusal) {
  // No release could make this fit, so it is refused without waiting.
  if (bytes > capacity_) {
    if (refusal) {
      *refusal = {false, QStringLiteral("%1 needs %2 MiB of memory, more than the %3 MiB that pictures may take")
                             .arg(what, mebibytes(bytes), mebibytes(capacity_))};
    }
    return std::nullopt;
  }
  std::unique_lock lock(mutex_);
  // The condition is tested under the lock, at once and after each wake. On timeout the lock is
  // still held, so the message reads a steady `inUse_`.
  if (!released_.wait_for(lock, wait, [&] { return inUse_ + bytes <= capacity_; })) {
    if (refusal) {
      *refusal = {true, QStringLiteral("%1 needs %2 MiB of memory, and other pictures hold %3 of the %4 MiB")
                            .arg(what, mebibytes(bytes), mebibytes(inUse_), mebibytes(capacity_))};
    }
    return std::nullopt;
  }
  inUse_ += bytes;
  return Reservation(this, bytes);
}

std::int64_t PixelBudget::inUse() const {
  std::lock_guard lock(mutex_);
  return inUse_;
}

void PixelBudget::give(std::int64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    inUse_ -= bytes;
  }
  // Waiters may want different amounts, so all are woken to test their own.
  released_.notify_all();
}

std::optional<PixelBudget::Reservation> reserveFrom(PixelBudget* budget, std::int64_t bytes, const QString& what,
                                                    std::chrono::milliseconds wait, PixelBudget::Refusal* refusal) {
  // An empty reservation, not nullopt, which would read as a refusal.
  if (!budget) return PixelBudget::Reservation();
  return budget->reserve(bytes, what, wait, refusal);
}

}  // namespace image
