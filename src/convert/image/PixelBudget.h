// The memory that pictures may take in the process at one time: an image
// file read whole, its decoded pixels and the bitmap drawn from them. Every
// worker that decodes pictures (the conversions, the InDesign preview
// rotation) reserves from the one budget the program makes, so two large
// pictures on two threads cannot together take twice what one may.
//
// A reservation larger than the whole budget is refused at once; one that
// fits but finds the budget held by others waits for them, up to the
// caller's time, and is then refused as busy (the file is tried again later).
#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace image {

class PixelBudget {
 public:
  // The budget when the settings name none: 768 MiB, so a picture, its file
  // and its drawing leave the service under a gigabyte.
  static constexpr std::int64_t defaultBytes = std::int64_t(768) << 20;

  explicit PixelBudget(std::int64_t bytes) : capacity_(bytes) {}
  PixelBudget(const PixelBudget&) = delete;
  PixelBudget& operator=(const PixelBudget&) = delete;

  // Bytes held from a budget until the reservation goes; an empty one
  // (default-made, or from no budget) holds nothing.
  class Reservation {
   public:
    Reservation() = default;
    Reservation(Reservation&& other) noexcept;
    Reservation& operator=(Reservation&& other) noexcept;
    ~Reservation() { release(); }
    std::int64_t bytes() const { return bytes_; }

   private:
    friend class PixelBudget;
    Reservation(PixelBudget* budget, std::int64_t bytes) : budget_(budget), bytes_(bytes) {}
    void release();
    PixelBudget* budget_ = nullptr;
    std::int64_t bytes_ = 0;
  };

  struct Refusal {
    bool busy = false;  // fits the budget, but others hold it now
    QString reason;
  };

  // `bytes` for `what` (e.g. "the picture of 100 x 100 pixels"), waiting
  // up to `wait` while other reservations hold the budget.
  std::optional<Reservation> reserve(std::int64_t bytes, const QString& what, std::chrono::milliseconds wait,
                                     Refusal* refusal);

  std::int64_t capacity() const { return capacity_; }
  std::int64_t inUse() const;

 private:
  void give(std::int64_t bytes);

  const std::int64_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::int64_t inUse_ = 0;
};

// How long a decode waits, by default, for pictures on other threads to
// free the budget.
constexpr std::chrono::milliseconds defaultBudgetWait{60'000};

// Reserves from `budget` when there is one; an empty reservation otherwise.
std::optional<PixelBudget::Reservation> reserveFrom(PixelBudget* budget, std::int64_t bytes, const QString& what,
                                                    std::chrono::milliseconds wait, PixelBudget::Refusal* refusal);

}  // namespace image
