/*
 * Writes and reads AVI files that hold uncompressed 24-bit frames. The writer puts down a fixed
 * 224-byte header with zeros for the sizes, appends frames while noting their offsets, and on
 * close adds the index and goes back to fill in the sizes. The reader walks the chunks once to
 * record where each video stream's frames lie, ignoring the index, and loads pixels only when a
 * frame is asked for. A frame reader has its own file handle but points into the stream it came
 * from, so the AviFile must outlive it.
 */
#include "standins/SwfAviFile.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace platform::standin {
namespace {

constexpr int headerBytes = 40;  // BITMAPINFOHEADER

void put32(QByteArray& out, std::uint32_t value) {
  char bytes[4];
  qToLittleEndian(value, bytes);
  out.append(bytes, 4);
}
void put16(QByteArray& out, std::uint16_t value) {
  char bytes[2];
  qToLittleEndian(value, bytes);
  out.append(bytes, 2);
}
// Reads past the end give 0 instead of failing, so a caller that must tell a missing field from a
// zero has to check the size first.
std::uint32_t get32(const QByteArray& in, qsizetype at) {
  return at + 4 <= in.size() ? qFromLittleEndian<std::uint32_t>(in.constData() + at) : 0;
}
std::int32_t getSigned32(const QByteArray& in, qsizetype at) { return std::int32_t(get32(in, at)); }
std::uint16_t get16(const QByteArray& in, qsizetype at) {
  return at + 2 <= in.size() ? qFromLittleEndian<std::uint16_t>(in.constData() + at) : 0;
}

// Rows are padded up to a multiple of four bytes: a width of 5 needs 15 bytes and takes (15 + 3) &
// ~3 = 16.
int strideOf(int width) { return (width * 3 + 3) & ~3; }

// Offsets of the values the writer fills in at the end.
constexpr qint64 riffSizeAt = 4;
constexpr qint64 totalFramesAt = 48;   // avih dwTotalFrames
constexpr qint64 streamLengthAt = 140; // strh dwLength
constexpr qint64 moviSizeAt = 216;
constexpr qint64 moviTypeAt = 220;

}  // namespace

AviWriter::AviWriter(const QString& path, int width, int height, double framesPerSecond)
    : aside_(path, io::deliveryMode()), frameBytes_(std::uint32_t(strideOf(width)) * std::uint32_t(height)) {
  // On a bad size or an unusable target the file stays closed, which is how isOpen, addFrame and
  // close learn of the failure. The descriptor belongs to aside_, so closing file_ must not close
  // it.
  if (width <= 0 || height <= 0 || !aside_.valid() ||
      !file_.open(aside_.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
    return;
  }
  const double fps = framesPerSecond > 0 ? framesPerSecond : 12;
  QByteArray h;
  h += "RIFF";
  put32(h, 0);
  h += "AVI LIST";
  put32(h, 192);  // hdrl: "hdrl" + avih (8 + 56) + strl list (8 + 116)
  h += "hdrlavih";
  put32(h, 56);
  put32(h, std::uint32_t(std::lround(1'000'000 / fps)));  // microseconds per frame
  put32(h, std::uint32_t(std::lround(frameBytes_ * fps)));
  put32(h, 0);
  put32(h, 0x10);  // AVIF_HASINDEX
  put32(h, 0);     // total frames
  put32(h, 0);
  put32(h, 1);  // streams
  put32(h, frameBytes_);
  put32(h, std::uint32_t(width));
  put32(h, std::uint32_t(height));
  for (int i = 0; i < 4; ++i) put32(h, 0);
  h += "LIST";
  put32(h, 116);
  h += "strlstrh";
  put32(h, 56);
  h += "vids";
  h += "DIB ";
  put32(h, 0);
  put32(h, 0);
  put32(h, 0);
  put32(h, 1000);                                    // scale
  // Rate divided by scale gives the frames per second: 12 fps is stored as 12000 over 1000, which
  // keeps three decimals of a fractional rate.
  put32(h, std::uint32_t(std::lround(fps * 1000)));  // rate
  put32(h, 0);                                       // start
  put32(h, 0);                                       // length
  put32(h, frameBytes_);
  put32(h, 0xFFFFFFFFu);
  put32(h, 0);
  put16(h, 0);
  put16(h, 0);
  put16(h, std::uint16_t(width));
  put16(h, std::uint16_t(height));
  h += "strf";
  put32(h, headerBytes);
  put32(h, headerBytes);
  put32(h, std::uint32_t(width));
  put32(h, std::uint32_t(height));  // positive: rows bottom-up
  put16(h, 1);
  put16(h, 24);
  put32(h, 0);  // BI_RGB
  put32(h, frameBytes_);
  for (int i = 0; i < 4; ++i) put32(h, 0);
  h += "LIST";
  put32(h, 4);
  h += "movi";
  // The patch offsets above are absolute positions in this header, so a field added or removed
  // here must move them too.
  Q_ASSERT(h.size() == moviTypeAt + 4);
  if (file_.write(h) != h.size()) file_.close();
}

bool AviWriter::addFrame(const QByteArray& pixels) {
  if (!file_.isOpen() || pixels.size() != qsizetype(frameBytes_)) return false;
  // Counts the chunk header, the pixels and 16 index bytes for each frame including this one, so
  // that there is still room for the index when close writes it.
  if (file_.pos() + 8 + qint64(frameBytes_) + 16 * qint64(offsets_.size() + 1) > maxBytes) return false;
  // Offsets count from the "movi" word at 220, so the first frame, whose chunk starts at 224, gets
  // 4.
  offsets_.push_back(std::uint32_t(file_.pos() - moviTypeAt));
  QByteArray chunk("00db");
  put32(chunk, frameBytes_);
  // No pad byte is needed after the pixels, since padded rows make their size a multiple of four.
  return file_.write(chunk) == chunk.size() && file_.write(pixels) == pixels.size();
}

bool AviWriter::close() {
  if (!file_.isOpen()) return false;
  // Taken before the index is written, because the index lies outside the movi list. With two
  // 16-byte frames the list ends at 224 + 2 * 24 = 272 and its size is 272 - 216 - 4 = 52.
  const qint64 moviEnd = file_.pos();
  QByteArray index("idx1");
  put32(index, std::uint32_t(16 * offsets_.size()));
  for (const std::uint32_t offset : offsets_) {
    index += "00db";
    put32(index, 0x10);  // AVIIF_KEYFRAME
    put32(index, offset);
    put32(index, frameBytes_);
  }
  bool written = file_.write(index) == index.size();
  // Once a write has failed, later patches do nothing, so written ends up false whichever step
  // went wrong.
  const auto patch = [&](qint64 at, std::uint32_t value) {
    QByteArray bytes;
    put32(bytes, value);
    written = written && file_.seek(at) && file_.write(bytes) == 4;
  };
  const qint64 end = file_.size();
  patch(riffSizeAt, std::uint32_t(end - 8));
  patch(totalFramesAt, std::uint32_t(offsets_.size()));
  patch(streamLengthAt, std::uint32_t(offsets_.size()));
  patch(moviSizeAt, std::uint32_t(moviEnd - moviSizeAt - 4));
  written = written && file_.flush();
  file_.close();
  // The finished video is put in place only when every write, seek and flush has succeeded.
  return written && aside_.finish(true);
}

std::unique_ptr<AviFile> AviFile::open(const QString& path, unsigned long& error) {
  // Set ahead of the checks so that each early return carries it; only the successful end clears
  // it.
  error = aviErrorFileOpen;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  const QByteArray riff = file.read(12);
  if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "AVI ") return nullptr;
  // The walk stops at the size the RIFF header claims or at the real end, whichever comes first.
  const qint64 fileEnd = std::min<qint64>(file.size(), 8 + qint64(get32(riff, 4)));
  auto avi = std::unique_ptr<AviFile>(new AviFile);
  std::vector<int> streamNumbers;  // of the video streams
  int streamNumber = 0;
  // A walk over the chunks without recursion: lists are entered, the movi
  // list's chunks are the frames, everything else is skipped.
  qint64 at = 12;
  qint64 moviEnd = -1;
  while (at + 8 <= fileEnd) {
    if (!file.seek(at)) return nullptr;
    const QByteArray head = file.read(12);
    if (head.size() < 8) break;
    const QByteArray id = head.left(4);
    const std::uint32_t size = get32(head, 4);
    // Chunks are padded to an even length, so a size of 5 moves on by 8 + 5 + 1 = 14. The 64-bit
    // sum cannot wrap for a 32-bit size.
    const qint64 next = at + 8 + qint64(size) + (size & 1);
    if (id == "LIST" || id == "RIFF") {
      if (head.mid(8, 4) == "movi") moviEnd = std::min(next, fileEnd);
      // Stepping past only the 12-byte list header makes the list's contents the next chunks, so
      // frames in lists nested inside movi are found as well.
      at += 12;  // into the list
      continue;
    }
    if (!file.seek(at + 8)) return nullptr;
    if (id == "strh") {
      const QByteArray strh = file.read(std::min<std::uint32_t>(size, 64));
      if (strh.startsWith("vids")) {
        AviStream stream;
        stream.path_ = path;
        stream.start_ = long(get32(strh, 28));  // dwStart
        avi->videoStreams_.push_back(stream);
        streamNumbers.push_back(streamNumber);
      }
      // Streams of other types are counted too, since frame chunks are named by the number among
      // all streams.
      ++streamNumber;
    } else if (id == "strf" && !avi->videoStreams_.empty() && avi->videoStreams_.back().format_.isEmpty() &&
               streamNumbers.back() == streamNumber - 1) {
      avi->videoStreams_.back().format_ = file.read(std::min<std::uint32_t>(size, headerBytes));
    } else if (moviEnd >= 0 && at < moviEnd && id.size() == 4 && id.at(0) >= '0' && id.at(0) <= '9') {
      // The first two characters are the stream number: "01db" belongs to stream 1, which is the
      // first video stream when stream 0 is audio.
      const int number = (id.at(0) - '0') * 10 + (id.at(1) - '0');
      for (std::size_t s = 0; s < streamNumbers.size(); ++s) {
        if (streamNumbers[s] != number || (id.mid(2) != "db" && id.mid(2) != "dc")) continue;
        auto& chunks = avi->videoStreams_[s].chunks_;
        if (chunks.size() >= maxFrames) return nullptr;
        // The size is stored as claimed; whether the data is really there shows when the frame is
        // read.
        chunks.push_back({at + 8, size});
      }
    }
    if (next <= at) break;
    at = next;
  }
  error = 0;
  return avi;
}

const AviStream* AviFile::videoStream(int index) const {
  if (index < 0 || index >= int(videoStreams_.size())) return nullptr;
  return &videoStreams_[std::size_t(index)];
}

std::unique_ptr<AviFrames> AviStream::openFrames() const {
  if (format_.size() < headerBytes) return nullptr;
  const std::int32_t width = getSigned32(format_, 4), height = getSigned32(format_, 8);
  if (get16(format_, 14) != 24 || get32(format_, 16) != 0) return nullptr;  // 24-bit, uncompressed
  // Bottom-up images only, as a negative height is refused. The upper bounds keep the image size
  // within 32 bits: 16384 * 3 * 16384 is about 805 million.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  auto frames = std::unique_ptr<AviFrames>(new AviFrames);
  frames->file_.setFileName(path_);
  if (!frames->file_.open(QIODevice::ReadOnly)) return nullptr;
  frames->stream_ = this;
  frames->width_ = width;
  frames->height_ = height;
  frames->imageBytes_ = std::uint32_t(strideOf(width)) * std::uint32_t(height);
  return frames;
}

std::optional<QByteArray> AviFrames::frame(long position) {
  // With a start of 5 and ten frames, positions 5 to 14 are valid.
  const long index = position - stream_->start();
  if (index < 0 || index >= stream_->length()) return std::nullopt;
  const AviStream::Chunk& chunk = stream_->chunks_[std::size_t(index)];
  // A chunk longer than the image is accepted and its tail ignored; a shorter one gives no frame.
  if (chunk.size < imageBytes_ || !file_.seek(chunk.offset)) return std::nullopt;
  const QByteArray pixels = file_.read(imageBytes_);
  if (pixels.size() != qsizetype(imageBytes_)) return std::nullopt;
  QByteArray dib;
  put32(dib, headerBytes);
  put32(dib, std::uint32_t(width_));
  put32(dib, std::uint32_t(height_));
  put16(dib, 1);
  put16(dib, 24);
  put32(dib, 0);
  put32(dib, imageBytes_);
  for (int i = 0; i < 4; ++i) put32(dib, 0);
  return dib + pixels;
}

}  // namespace platform::standin
