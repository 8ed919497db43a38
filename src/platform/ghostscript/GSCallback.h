// The target of Ghostscript's display device: the library reports the page
// raster it renders into (size) and each finished page (page); the target
// copies the page into a bitmap of its own, so after a run it holds the last
// page. The callbacks run on the thread inside the library call; `mutex_`
// guards the bitmap against a reader on another thread.
#pragma once

#include <QByteArray>

#include <mutex>

struct display_callback_s;

namespace platform::ghostscript {

// 24-bit pixels in blue, green, red order, rows top first, `width` × 3 bytes
// each without padding.
struct Bitmap {
  int width = 0;
  int height = 0;
  QByteArray pixels;
  bool empty() const { return width < 1 || height < 1; }
};

class GSCallback {
 public:
  // Little-endian (blue first), 8 bits per component, RGB, top row first.
  static constexpr unsigned rgb24Format = 0x10000 | 0x800 | 0x4;  // 67588

  GSCallback() = default;
  virtual ~GSCallback() = default;
  GSCallback(const GSCallback&) = delete;
  GSCallback& operator=(const GSCallback&) = delete;

  // The library's callback table; each entry calls the handle's operation.
  static display_callback_s* callbackTable();

  virtual int open() { return 0; }
  virtual int preclose() { return 0; }
  virtual int close();
  virtual int presize(int, int, int, unsigned) { return 0; }
  virtual int size(int width, int height, int raster, unsigned format, unsigned char* image);
  virtual int sync() { return 0; }
  virtual int page(int copies, int flush);
  virtual unsigned format() const { return rgb24Format; }

  // A copy of the last page (empty when no page came).
  Bitmap getBitmap() const;

 private:
  // What the library reported last (its buffer, valid between size calls).
  unsigned char* image_ = nullptr;
  int raster_ = 0;
  int width_ = -1;
  int height_ = -1;
  mutable std::mutex mutex_;
  Bitmap bitmap_;  // guarded by mutex_
};

}  // namespace platform::ghostscript
