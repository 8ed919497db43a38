// Uncompressed AVI files (24-bit frames): the writer the SWF renderer's
// stand-in records with, and the reader that stands for the calls the SWF
// convert type makes of the Windows AVI file library (open, file info, the
// first video stream, its start and length, a frame reader, one frame as a
// device-independent bitmap). Each object is released by its destructor.
//
// The reader takes outside input: the headers are checked, frames are read
// one at a time from the file (never the whole movie), and sizes are bounded.
#pragma once

#include "io/AsideFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform::standin {

// The AVI library's error codes (AVIERR_*).
inline constexpr unsigned long aviErrorFileOpen = 0x8004406Dul;
inline constexpr unsigned long aviErrorNoData = 0x80044070ul;

class AviWriter {
 public:
  // Largest file written (the format's 32-bit sizes, with room to spare).
  static constexpr std::int64_t maxBytes = std::int64_t(1) << 30;

  AviWriter(const QString& path, int width, int height, double framesPerSecond);
  bool isOpen() const { return file_.isOpen(); }
  // Appends a frame (rows bottom-up, BGR, padded to 4 bytes); false when it
  // cannot be written or the file would grow past maxBytes.
  bool addFrame(const QByteArray& pixels);
  // Writes the index and the sizes and puts the video in place (written
  // aside until then); false on a write error.
  bool close();

 private:
  io::AsideFile aside_;
  QFile file_;  // over aside_'s descriptor, for its seeking
  std::vector<std::uint32_t> offsets_;  // of each frame's chunk, from the movi list's type
  std::uint32_t frameBytes_;
};

class AviFrames;

class AviStream {
 public:
  long start() const { return start_; }
  long length() const { return long(chunks_.size()); }
  // A reader of the stream's frames in the default format (24-bit DIB);
  // null when the stream's format is not one it can give.
  std::unique_ptr<AviFrames> openFrames() const;

 private:
  friend class AviFile;
  friend class AviFrames;
  struct Chunk {
    std::int64_t offset;  // of the data
    std::uint32_t size;
  };
  QString path_;
  long start_ = 0;
  QByteArray format_;  // BITMAPINFOHEADER
  std::vector<Chunk> chunks_;
};

class AviFrames {
 public:
  // The frame at `position` (the stream's start counts): a 40-byte
  // BITMAPINFOHEADER followed by the pixels; none outside the stream or when
  // the frame cannot be read.
  std::optional<QByteArray> frame(long position);

 private:
  friend class AviStream;
  QFile file_;
  const AviStream* stream_ = nullptr;
  int width_ = 0, height_ = 0;
  std::uint32_t imageBytes_ = 0;
};

class AviFile {
 public:
  static constexpr std::size_t maxFrames = 1'000'000;

  // Null (and `error` set) when the file cannot be opened or is not an AVI.
  static std::unique_ptr<AviFile> open(const QString& path, unsigned long& error);
  // The `index`th video stream; null when there is none.
  const AviStream* videoStream(int index) const;

 private:
  std::vector<AviStream> videoStreams_;
};

}  // namespace platform::standin
