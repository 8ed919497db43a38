// Compares two uncompressed BMP files (8 or 24 bits per pixel) for whether
// they show the same picture: differences a shift by one pixel explains are
// rendering noise and ignored, and only clusters of differing pixels over
// three rows count. Rows are read in chunks, so pictures of any height are
// compared in bounded memory. One object per comparison, on one thread.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <exception>
#include <vector>

// A finding (kind 1) or a file that cannot be compared (kind 0), thrown
// inside the comparison and turned into its result there.
class CBMPCException : public std::exception {
 public:
  CBMPCException(std::uint8_t kind, QString message);
  std::uint8_t kind() const { return kind_; }
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  std::uint8_t kind_;
  QString message_;
  QByteArray utf8_;
};

class CBmpFile {
 public:
  static constexpr qsizetype defaultChunkBytes = 10'000'000;
  // `chunkBytes`: the rows read at a time fill at most this many bytes (at
  // least three rows).
  explicit CBmpFile(qsizetype chunkBytes = defaultChunkBytes);

  // 1 when the comparison ran to its end, with a finding (errorKind() 1) or
  // without (0); 0 when the files could not be compared. The maximum pixel
  // difference only appears in the message.
  std::uint8_t compare(const QString& path1, const QString& path2, int maxPixelDifference);
  std::uint8_t errorKind() const { return errorKind_; }
  // Empty, or "BMP compare error files max PixelDifference %i : <why>\n".
  const QString& message() const { return message_; }
  // 8 or 24: of the file opened last.
  std::uint8_t bitCount() const { return bitCount_; }

 private:
  struct Bitmap {
    QString path;
    QFile file;
    std::int32_t width = 0;
    std::int32_t height = 0;  // rows in the file, bottom row first
    int bytesPerPixel = 0;
    qsizetype rowSize = 0;  // padding included
    QByteArray buffer;      // rows firstRow .. firstRow + rowsInBuffer - 1
    int firstRow = 0;
    int rowsInBuffer = 0;

    const uchar* pixel(int x, int y) const {
      return reinterpret_cast<const uchar*>(buffer.constData()) + qsizetype(y - firstRow) * rowSize +
             qsizetype(x) * bytesPerPixel;
    }
  };

  void open(Bitmap& bitmap, const QString& path);
  void readRows(Bitmap& bitmap, int rows);
  // Makes rows y - 1 .. y + 1 available in both buffers.
  void keepRowsAround(int y);
  bool differs(int x, int y) const;
  bool shiftExplains(int x, int y) const;
  std::vector<std::int32_t>& differences(int row) { return differences_[std::size_t(((row % 3) + 3) % 3)]; }
  static int clusterAt(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b,
                       const std::vector<std::int32_t>& c);
  void scan();
  void compareWholeFiles();

  qsizetype chunkBytes_;
  QString message_;
  std::uint8_t bitCount_ = 0;
  std::uint8_t errorKind_ = 0;
  std::vector<std::int32_t> differences_[3];
  Bitmap bitmap1_, bitmap2_;
  int rowsPerChunk_ = 0;
};
