/*
 * Decides whether two BMP files show the same picture by walking their rows in step through two
 * buffers of equal layout. The headers of both files are checked first, then rows are read in
 * chunks while the differing columns of the latest three rows are collected. A cluster in these
 * lists, like a failed check, leaves as an exception whose kind becomes the result of compare. The
 * order matters: open leaves a file at its first pixel row, and the row reading that follows is
 * sequential.
 */
#include "convert/types/CBmpFile.h"

#include "app/Logs.h"
#include "platform/Format.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr qsizetype fileHeaderSize = 14;
constexpr qsizetype infoHeaderSize = 40;
constexpr qsizetype maxMessageLength = 4000;

template <class... Args>
[[noreturn]] void throwBmpError(std::uint8_t kind, const char* format, const Args&... args) {
  // Paths go into these messages, so the text is cut to 4,000 characters.
  throw CBMPCException(kind, platform::formatText(format, args...).left(maxMessageLength));
}

// The kinds double as the return value of compare: 0 when the files could not be compared, 1 for a
// difference found.
constexpr std::uint8_t unreadable = 0;
constexpr std::uint8_t finding = 1;

// The binary search needs ascending columns; scan appends them from left to right, which keeps
// them so.
bool contains(const std::vector<std::int32_t>& list, int x) { return std::binary_search(list.begin(), list.end(), x); }

// Whether `list` holds a column from `low` to `high` other than `except`.
bool holdsNear(const std::vector<std::int32_t>& list, int low, int high, int except) {
  for (auto it = std::lower_bound(list.begin(), list.end(), low); it != list.end() && *it <= high; ++it) {
    if (*it != except) return true;
  }
  return false;
}

}  // namespace

// The UTF-8 copy is a member because what() hands out a pointer into it, which must live as long
// as the exception. It is built from message_, so message_ must stay declared before it.
CBMPCException::CBMPCException(std::uint8_t kind, QString message)
    : kind_(kind), message_(std::move(message)), utf8_(message_.toUtf8()) {}

CBmpFile::CBmpFile(qsizetype chunkBytes) : chunkBytes_(chunkBytes) {}

// Bad input throws kind 0, so the later steps can rely on positive dimensions, a depth of 8 or 24
// bits and a file long enough for its rows.
void CBmpFile::open(Bitmap& bitmap, const QString& path) {
  bitmap.file.close();
  bitmap.buffer = QByteArray();
  bitmap.path = path;
  bitmap.file.setFileName(path);
  if (!bitmap.file.open(QIODevice::ReadOnly)) throwBmpError(unreadable, "could not open file %s", path);
  const QByteArray fileHeader = bitmap.file.read(fileHeaderSize);
  if (fileHeader.size() < fileHeaderSize) throwBmpError(unreadable, "file %s, could not read header", path);
  const auto signature = qFromLittleEndian<quint16>(fileHeader.constData());
  if (signature != 0x4D42) throwBmpError(unreadable, "wrong file type %s is not BMP %hx", path, signature);
  const auto declaredSize = qFromLittleEndian<quint32>(fileHeader.constData() + 2);
  const qint64 actualSize = bitmap.file.size();
  if (qint64(declaredSize) != actualSize) {
    throwBmpError(unreadable, "wrong file lenght %s header says %lu actual size %lu", path, (unsigned long)declaredSize,
                  (unsigned long)actualSize);
  }
  const auto pixelOffset = qFromLittleEndian<quint32>(fileHeader.constData() + 10);
  const QByteArray info = bitmap.file.read(infoHeaderSize);
  if (info.size() < infoHeaderSize) throwBmpError(unreadable, "file %s, could not read header", path);
  const auto bits = qFromLittleEndian<quint16>(info.constData() + 14);
  if (bits != 24 && bits != 8) throwBmpError(unreadable, "file %s, only 8 or 24 bit files supported (%hu detected) ", path, bits);
  bitCount_ = std::uint8_t(bits);
  if (qFromLittleEndian<quint32>(info.constData() + 16) != 0) {
    throwBmpError(unreadable, "file %s, only non compressed supported", path);
  }
  const auto width = qFromLittleEndian<qint32>(info.constData() + 4);
  const auto height = qFromLittleEndian<qint32>(info.constData() + 8);
  if (height == 0) throwBmpError(unreadable, "file %s, height is zero", path);
  // Top-down files (a negative height) are not supported.
  if (height < 0) throwBmpError(unreadable, "file %s, only bottom-up rows supported", path);
  if (width <= 0) throwBmpError(unreadable, "file %s, width is zero", path);
  bitmap.width = width;
  bitmap.height = height;
  // Example for the row size below: 3 pixels at 24 bits take 9 bytes, and (72 + 31) / 32 * 4 gives
  // the padded 12.
  bitmap.bytesPerPixel = bits / 8;
  // Rows are padded to four bytes; the file must hold them all (compared by
  // division: a hostile header's row size times height overflows).
  bitmap.rowSize = (qsizetype(width) * bits + 31) / 32 * 4;
  // Example: 1,000 bytes with pixels from offset 54 leave 946. Rows of 12 bytes pass with a height
  // of 78 (946 / 78 is 12) and fail with 79 (946 / 79 is 11).
  if (pixelOffset < fileHeaderSize + infoHeaderSize || qint64(pixelOffset) > actualSize ||
      qint64(bitmap.rowSize) > (actualSize - qint64(pixelOffset)) / bitmap.height) {
    throwBmpError(unreadable, "error reading from file %s", path);
  }
  if (!bitmap.file.seek(pixelOffset)) throwBmpError(unreadable, "error reading from file %s", path);
  bitmap.firstRow = 0;
  bitmap.rowsInBuffer = 0;
}

// Appends the next rows of the file behind those already buffered. The caller must have sized the
// buffer for them; a short read throws.
void CBmpFile::readRows(Bitmap& bitmap, int rows) {
  const qsizetype bytes = qsizetype(rows) * bitmap.rowSize;
  char* into = bitmap.buffer.data() + qsizetype(bitmap.rowsInBuffer) * bitmap.rowSize;
  if (bitmap.file.read(into, bytes) != bytes) throwBmpError(unreadable, "error reading from file %s", bitmap.path);
  bitmap.rowsInBuffer += rows;
}

// Rows are visited one by one, so a refill falls due when y is the last buffered row. Example with
// chunks of 4 rows and a height of 10: rows 0 to 3 are held, y = 3 moves rows 2 and 3 to the front
// and reads 4 and 5. The first bitmap decides for both, as their heights and chunks are equal.
void CBmpFile::keepRowsAround(int y) {
  if (y + 1 < bitmap1_.firstRow + bitmap1_.rowsInBuffer || y + 1 >= bitmap1_.height) return;
  const int remaining = bitmap1_.height - (y + 1);
  for (Bitmap* bitmap : {&bitmap1_, &bitmap2_}) {
    // Rows y - 1 and y move to the front, the following rows come behind.
    std::memmove(bitmap->buffer.data(), bitmap->buffer.constData() + qsizetype(y - 1 - bitmap->firstRow) * bitmap->rowSize,
                 std::size_t(2 * bitmap->rowSize));
    // Changed after the move, because the source position above is counted from the old first row.
    bitmap->firstRow = y - 1;
    bitmap->rowsInBuffer = 2;
    readRows(*bitmap, std::min(rowsPerChunk_ - 2, remaining));
  }
}

bool CBmpFile::differs(int x, int y) const {
  return std::memcmp(bitmap1_.pixel(x, y), bitmap2_.pixel(x, y), std::size_t(bitmap1_.bytesPerPixel)) != 0;
}

// Compares the pixel of each picture with the 3 x 3 surroundings in the other; one match in either
// direction is enough. An edge moved by one column is thus forgiven. The caller must keep x and y
// off the border and have rows y - 1 to y + 1 buffered.
bool CBmpFile::shiftExplains(int x, int y) const {
  const auto size = std::size_t(bitmap1_.bytesPerPixel);
  const uchar* here1 = bitmap1_.pixel(x, y);
  const uchar* here2 = bitmap2_.pixel(x, y);
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (std::memcmp(bitmap1_.pixel(x + dx, y + dy), here2, size) == 0) return true;
      if (std::memcmp(bitmap2_.pixel(x + dx, y + dy), here1, size) == 0) return true;
    }
  }
  return false;
}

// Returns the first column that differs in both a and b, has a direct neighbour in a, and has a
// further difference within two columns in b or c. Example: a = {10, 11}, b = {10, 12} gives 10,
// whatever c holds. With b = {10} and c = {10} the result is -1, since column x itself does not
// count as the further difference.
int CBmpFile::clusterAt(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b,
                        const std::vector<std::int32_t>& c) {
  for (const int x : a) {
    if (!contains(b, x) || !(contains(a, x - 1) || contains(a, x + 1))) continue;
    if (holdsNear(b, x - 2, x + 2, x) || holdsNear(c, x - 2, x + 2, x)) return x;
  }
  return -1;
}

void CBmpFile::scan() {
  const int width = bitmap1_.width, height = bitmap1_.height;
  // Three rows are the minimum: a refill keeps two and must bring at least one new. Rows of 2,400
  // bytes give 4,166 per default chunk.
  rowsPerChunk_ = int(std::clamp<qsizetype>(chunkBytes_ / bitmap2_.rowSize, 3, INT_MAX));
  const int firstChunk = std::min(rowsPerChunk_, height);
  for (Bitmap* bitmap : {&bitmap1_, &bitmap2_}) {
    bitmap->buffer.resize(qsizetype(std::min(rowsPerChunk_, height)) * bitmap->rowSize);
    readRows(*bitmap, firstChunk);
  }
  // The lists start empty because the first tested row, 1, already looks back at rows 0 and -1,
  // which get no entries.
  for (auto& list : differences_) {
    list.clear();
    list.reserve(std::size_t(width));
  }
  // Rows run bottom-up: file row y is row height - 1 - y from the top.
  const auto top = [&](int row) { return height - 1 - row; };
  // The outermost rows and columns have no neighbours all round: not tested.
  for (int y = 1; y <= height - 2; ++y) {
    keepRowsAround(y);
    // Three lists serve in rotation, so this one still holds row y - 3 until it is cleared.
    auto& row = differences(y);
    row.clear();
    // Most rows are equal: one comparison of the whole row settles them.
    const bool rowDiffers = std::memcmp(bitmap1_.pixel(0, y), bitmap2_.pixel(0, y),
                                        std::size_t(width) * std::size_t(bitmap1_.bytesPerPixel)) != 0;
    for (int x = 1; rowDiffers && x <= width - 2; ++x) {
      if (differs(x, y) && !shiftExplains(x, y)) row.push_back(x);
    }
    const auto& above = differences(y - 1);
    const auto& twoAbove = differences(y - 2);
    // The neighbouring pair is sought in the current row here and in the row two back below; the
    // row between them is the one both must touch. "Above" means earlier in the file, which is
    // lower in the picture.
    if (!row.empty() && !above.empty()) {
      const int x = clusterAt(row, above, twoAbove);
      if (x >= 0) throwBmpError(finding, "Pixel difference 1 at (top left is 0,0) (%i,%i) ", x, top(y));
    }
    if (!twoAbove.empty() && !above.empty()) {
      const int x = clusterAt(twoAbove, above, row);
      if (x >= 0) throwBmpError(finding, "Pixel difference 2 at (top left is 0,0) (%i,%i) ", x, top(y - 2));
    }
  }
}

// The outcome goes to the log and leaves the result of compare as it is. Both files must still be
// open; the rewind is needed because scan has moved their positions.
void CBmpFile::compareWholeFiles() {
  // The palette is not consulted above; a byte check of the whole files is
  // traced for the record.
  constexpr qint64 block = 65536;
  int result = 0;
  for (Bitmap* bitmap : {&bitmap1_, &bitmap2_}) bitmap->file.seek(0);
  while (result == 0) {
    const QByteArray a = bitmap1_.file.read(block);
    const QByteArray b = bitmap2_.file.read(block);
    if (a != b) result = 1;
    if (a.isEmpty() || b.isEmpty()) break;
  }
  debugLog("compare check %s %s %i", bitmap1_.path, bitmap2_.path, result);
}

std::uint8_t CBmpFile::compare(const QString& path1, const QString& path2, int maxPixelDifference) {
  errorKind_ = 0;
  message_.clear();
  // A finding returns 1 as well, so a match is told from it by errorKind() 0 or an empty message.
  std::uint8_t result = 1;
  try {
    open(bitmap1_, path1);
    open(bitmap2_, path2);
    // One pair of coordinates addresses both buffers in scan, so the sizes and depths must agree
    // before it runs.
    if (bitmap1_.width != bitmap2_.width) {
      throwBmpError(finding, "file have diffent widths (%i %i)", bitmap1_.width, bitmap2_.width);
    }
    if (bitmap1_.height != bitmap2_.height) {
      throwBmpError(finding, "file have diffent heights (%i %i)", bitmap1_.height, bitmap2_.height);
    }
    if (bitmap1_.bytesPerPixel != bitmap2_.bytesPerPixel) {
      throwBmpError(unreadable, "files %s and %s have different bit counts (%i %i)", path1, path2,
                    bitmap1_.bytesPerPixel * 8, bitmap2_.bytesPerPixel * 8);
    }
    scan();
    if (bitCount_ == 8) compareWholeFiles();
  } catch (const CBMPCException& e) {
    message_ = platform::formatText("BMP compare error files max PixelDifference %i : %s\n", maxPixelDifference,
                                    e.message());
    errorKind_ = e.kind();
    result = e.kind();
  }
  // Reached after success and after a caught error alike, so the object holds no open file or row
  // memory between comparisons.
  for (Bitmap* bitmap : {&bitmap1_, &bitmap2_}) {
    bitmap->file.close();
    bitmap->buffer = QByteArray();
  }
  return result;
}
