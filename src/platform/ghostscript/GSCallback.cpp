/*
 * Carries the calls of Ghostscript's display device from plain functions to GSCallback objects and
 * keeps a copy of the last page. size notes where the library's raster lies, page copies it into
 * bitmap_ under the lock, and getBitmap hands out a copy under the same lock.
 */
#include "platform/ghostscript/GSCallback.h"

#include <ghostscript/gdevdsp.h>

#include <cstring>

namespace platform::ghostscript {
namespace {

// The handle is the address GSSettings::build prints as DisplayHandle. It must be that of the
// GSCallback itself, since a cast from void* adjusts nothing for a derived class.
GSCallback* target(void* handle) { return static_cast<GSCallback*>(handle); }

int displayOpen(void* handle, void*) { return handle ? target(handle)->open() : 0; }
int displayPreclose(void* handle, void*) { return handle ? target(handle)->preclose() : 0; }
int displayClose(void* handle, void*) { return handle ? target(handle)->close() : 0; }
int displayPresize(void* handle, void*, int width, int height, int raster, unsigned format) {
  return handle ? target(handle)->presize(width, height, raster, format) : 0;
}
int displaySize(void* handle, void*, int width, int height, int raster, unsigned format, unsigned char* image) {
  return handle ? target(handle)->size(width, height, raster, format, image) : 0;
}
int displaySync(void* handle, void*) { return handle ? target(handle)->sync() : 0; }
int displayPage(void* handle, void*, int copies, int flush) { return handle ? target(handle)->page(copies, flush) : 0; }

display_callback makeTable() {
  display_callback table{};
  table.size = sizeof(display_callback);
  table.version_major = DISPLAY_VERSION_MAJOR;
  table.version_minor = DISPLAY_VERSION_MINOR;
  table.display_open = displayOpen;
  table.display_preclose = displayPreclose;
  table.display_close = displayClose;
  table.display_presize = displayPresize;
  table.display_size = displaySize;
  table.display_sync = displaySync;
  table.display_page = displayPage;
  return table;
}

}  // namespace

display_callback_s* GSCallback::callbackTable() {
  static display_callback table = makeTable();
  return &table;
}

int GSCallback::close() {
  // Without the buffer a later page call copies nothing; the page already in bitmap_ stays.
  image_ = nullptr;
  return 0;
}

int GSCallback::size(int width, int height, int raster, unsigned, unsigned char* image) {
  width_ = width;
  height_ = height;
  raster_ = raster;
  image_ = image;
  return 0;
}

int GSCallback::page(int, int) {
  if (!image_ || width_ < 1 || height_ < 1) return 0;
  const qsizetype row = qsizetype(width_) * 3;
  std::lock_guard lock(mutex_);
  bitmap_.width = width_;
  bitmap_.height = height_;
  bitmap_.pixels.resize(row * height_);
  for (int y = 0; y < height_; ++y) {
    // The library's rows lie raster_ bytes apart, those of the copy are packed: at width 5 and
    // raster 16, row 2 is read from byte 32 and written at byte 30.
    std::memcpy(bitmap_.pixels.data() + row * y, image_ + qsizetype(raster_) * y, std::size_t(row));
  }
  return 0;
}

Bitmap GSCallback::getBitmap() const {
  std::lock_guard lock(mutex_);
  return bitmap_;
}

}  // namespace platform::ghostscript
