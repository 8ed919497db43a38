/*
 * Writes a classic zip archive front to back, with written_ as the running position from which
 * offsets and packed sizes are taken. addAll() hands the sources to addItem(): stored items are
 * copied straight out, while deflated ones wait in pending_ as a header step, their blocks and a
 * completing step, which take effect in archive order. settle() drains that queue; it has to run
 * before a stored item and before addAll() reports success, because a queued item's failure may
 * show only then. Completed items move to entries_, from which close() builds the central
 * directory.
 */
#include "app/zip/ZipWriter.h"

#include "app/bytes/BytePump.h"
#include "app/bytes/ByteStages.h"
#include "app/bytes/DeflateStage.h"
#include "app/Logs.h"
#include "app/zip/ZipFormat.h"
#include "platform/RegularFile.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <unistd.h>

namespace zip {
namespace {

using namespace format;

constexpr int deflateLevel = 8;
// The checks against this use >=, so the largest size or offset accepted is 0xFFFFFFFE; the zip
// format reserves 0xFFFFFFFF as the mark for a zip64 value.
constexpr qint64 maxClassicSize = 0xFFFFFFFF;
constexpr std::uint16_t versionNeeded = 20;
constexpr std::uint16_t versionMadeBy = 0x0B17;
// Tag (2), length (2), flag byte (1) and three 4-byte times: 17 bytes.
constexpr std::uint16_t localExtraLength = 17;
// As above but with the modification time only: 2 + 2 + 1 + 4 = 9 bytes.
constexpr std::uint16_t centralExtraLength = 9;

// Seconds since 1970 with the date clamped to 1970-01-01 ... 2037-12-31 in
// local time, the time of day kept, so the value fits the 32-bit field.
std::uint32_t clampedUnixTime(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  // tm_year counts from 1900, so 70 is 1970 and 137 is 2037.
  if (local.tm_year < 70) {
    local.tm_year = 70;
    local.tm_mon = 0;
    local.tm_mday = 1;
  } else if (local.tm_year > 137) {
    local.tm_year = 137;
    local.tm_mon = 11;
    local.tm_mday = 31;
  }
  // Moving the date can change whether daylight saving applies, so mktime() is left to work it
  // out.
  local.tm_isdst = -1;
  // Local midnight at the start of 1970 lies before the epoch east of Greenwich: at UTC+1 it is
  // -3600, which becomes 0 instead of wrapping to a huge unsigned value. A failed mktime() (-1)
  // ends as 0 too.
  return static_cast<std::uint32_t>(std::max<std::time_t>(0, std::mktime(&local)));
}

// The length depends on the name alone: 30 fixed bytes, the name and 17 extra bytes, so 52 for a
// five-letter name. patchHeader() relies on this when it writes the finished header over the
// provisional one without touching the data behind it.
QByteArray localHeader(const QByteArray& name, std::uint16_t flags, std::uint16_t method, std::uint32_t dosTime,
                       std::uint32_t crc, std::uint32_t compressedSize, std::uint32_t uncompressedSize,
                       const std::uint32_t (&times)[3]) {
  QByteArray out;
  out.reserve(localHeaderSize + name.size() + localExtraLength);
  put32(out, localSignature);
  put16(out, versionNeeded);
  put16(out, flags);
  put16(out, method);
  put32(out, dosTime);
  put32(out, crc);
  put32(out, compressedSize);
  put32(out, uncompressedSize);
  put16(out, static_cast<std::uint16_t>(name.size()));
  put16(out, localExtraLength);
  out.append(name);
  put16(out, timestampTag);
  put16(out, 13);
  // The three low bits announce the three times that follow: modification, access and creation, in
  // the order of `times`.
  out.append('\x07');
  for (std::uint32_t t : times) put32(out, t);
  return out;
}

// The pump of one item: it stops when processing stops (`halted` says so)
// or when the item outgrows what the classic format can describe.
PumpControl itemControl(const std::function<bool()>& keepGoing, const Crc32Stage& crc, bool& halted) {
  PumpControl control;
  control.blockSize = blockSize;
  // The callback holds references, so the caller's `crc` and `halted` must outlive the pump run;
  // both callers keep them as locals around it.
  control.keepGoing = [&keepGoing, &crc, &halted] {
    // Only a stop asked for from outside sets `halted`. A stop for size leaves it false, and that
    // is how the callers tell writeFailed from sizeWrong.
    if (keepGoing && !keepGoing()) halted = true;
    return !halted && crc.bytes() < maxClassicSize;
  };
  return control;
}

}  // namespace

bool ZipWriter::isStoredName(const QString& name) {
  static const QStringList stored = {".Z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};
  // Only the part from the last dot counts: "a.tar.gz" is stored because of ".gz", "a.zip.txt" is
  // deflated, and a name without a dot is deflated as well.
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot < 0) return false;
  const QString extension = name.mid(dot);
  return std::any_of(stored.begin(), stored.end(),
                     [&](const QString& e) { return extension.compare(e, Qt::CaseInsensitive) == 0; });
}

std::unique_ptr<ZipWriter> ZipWriter::create(const QString& path, mode_t mode, Result* result) {
  ::tzset();  // item times are local times: pick up a changed time zone
  std::unique_ptr<ZipWriter> writer(new ZipWriter(path, mode));
  // file_ stays the owner of the descriptor: DontCloseHandle lets output_ close without closing
  // it, so that file_ can still finish the archive afterwards.
  if (!writer->file_.valid() ||
      !writer->output_.open(writer->file_.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
    debugLog("zip: cannot create %s: %s", path, platform::systemErrorText(errno));
    if (result) *result = cantOpenFile;
    writer->closed_ = true;
    return nullptr;
  }
  writer->seekable_ = !writer->output_.isSequential();
  if (result) *result = ok;
  return writer;
}

// The sink captures `this`, so the writer must stay at one address; copying is deleted and
// create() hands it out by pointer. The comma expression notes a failed write in archiveFailed_
// and still returns false, which lets settle() tell an output error from a deflate error.
ZipWriter::ZipWriter(const QString& path, mode_t mode)
    : file_(path, mode), archive_([this](QByteArrayView bytes) { return writeOut(bytes) || (archiveFailed_ = true, false); }) {}

ZipWriter::~ZipWriter() = default;

// written_ moves only after a complete write. After a short one it still names the old position,
// although some bytes may be out already.
bool ZipWriter::writeOut(QByteArrayView bytes) {
  if (output_.write(bytes.data(), bytes.size()) != bytes.size()) return false;
  written_ += bytes.size();
  return true;
}

void ZipWriter::cutBack(qint64 itemStart) {
  if (!seekable_) return;
  // Flushing comes first, so that no buffered bytes of the failed item are left to land behind the
  // new end. written_ follows only when all three steps succeed.
  if (output_.flush() && output_.resize(itemStart) && output_.seek(itemStart)) {
    written_ = itemStart;
  } else {
    // The end of the archive is now uncertain; the kept failure makes addItem() answer
    // previousError from here on.
    keptFailure_ = seekFailed;
  }
}

// A list of one, so the item is settled, and its failure known, before this returns.
Result ZipWriter::add(const QString& itemName, const QString& sourcePath, qint64 skipBytes) {
  return addAll({{itemName, sourcePath, skipBytes}});
}

Result ZipWriter::addAll(const std::vector<Source>& sources, std::size_t* failedAt) {
  Failure failure;
  for (std::size_t i = 0; i < sources.size() && failure.result == ok; ++i) {
    // A stored item is copied straight into the archive, after the items
    // before it.
    if (isStoredName(sources[i].itemName) && (failure = settle()).result != ok) break;
    if (const Result result = addItem(sources[i], i); result != ok) {
      // An item before this one may have failed first, while it was written.
      failure = settle();
      if (failure.result == ok) failure = {i, result};
    }
  }
  // Reading the last source does not mean that its blocks are written: deflated items may still be
  // queued, and their errors surface only here.
  if (failure.result == ok) failure = settle();
  if (failure.result == ok) return ok;
  if (failedAt) *failedAt = failure.index;
  const Source& failed = sources[failure.index];
  debugLog("zip: could not add %s (%s): %s", failed.itemName, failed.path, resultText(failure.result));
  return failure.result;
}

Result ZipWriter::addItem(const Source& item, std::size_t index) {
  if (keptFailure_ != ok) return previousError;
  if (closed_) return alreadyEnded;
  QString name = item.itemName;
  name.replace(u'\\', u'/');
  // Names that could leave the folder they are unzipped into are not written.
  if (!safeRelativePath(name) || entries_.size() + pending_.size() >= 0xFFFF) return badArguments;
  // Plain ASCII as it is; any other name as UTF-8, flagged so (general-purpose
  // bit 11), which every current unzip reads.
  const bool ascii = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
  const std::uint16_t nameFlag = ascii ? 0 : flagUtf8;
  const QByteArray storedName = ascii ? name.toLatin1() : name.toUtf8();
  // The header's length field has 16 bits and counts bytes, not characters: 30,000 characters of
  // three UTF-8 bytes each make 90,000 and are refused.
  if (storedName.size() > 0xFFFF) return badArguments;

  const QFileInfo info(item.path);
  if (!info.exists()) return cantOpenFile;
  if (!info.isFile()) return notInitialised;
  const platform::UniqueFd source = platform::openForReading(item.path);
  if (!source.valid()) return cantOpenFile;
  // Skipping more than the file holds gives an empty item: with 100 bytes and a skip of 250, skip
  // becomes 100 and the anticipated size 0.
  const qint64 skip = std::clamp<qint64>(item.skipBytes, 0, info.size());
  if (::lseek(source.get(), skip, SEEK_SET) != skip) return cantOpenFile;
  // This is the size at this moment and serves the limit check and the provisional header; the
  // final sizes are counted while copying, as the file may change meanwhile.
  const qint64 anticipated = info.size() - skip;
  if (anticipated >= maxClassicSize || written_ >= maxClassicSize) return badArguments;

  PendingItem pending;
  pending.index = index;
  CentralEntry& entry = pending.entry;
  entry.name = storedName;
  entry.method = isStoredName(name) ? 0 : 8;
  // The descriptor flag is set in advance, for an output that cannot seek; patchHeader() clears it
  // when the header can be completed in place.
  entry.flags = flagDescriptor | nameFlag;
  const std::int64_t modified = info.lastModified().toSecsSinceEpoch();
  const QDateTime born = info.birthTime();
  pending.times[0] = clampedUnixTime(modified);
  pending.times[1] = clampedUnixTime(info.lastRead().toSecsSinceEpoch());
  // Not every file system records a creation time; the modification time stands in for it.
  pending.times[2] = clampedUnixTime(born.isValid() ? born.toSecsSinceEpoch() : modified);
  entry.dosTime = toDosDateTime(modified);
  entry.modificationTime = pending.times[0];
  const bool readOnly = !(info.permissions() & QFileDevice::WriteOwner);
  // A file its owner can write but not execute gets 0x81800020, a read-only executable one
  // 0x81400021.
  entry.externalAttributes = 0x20 | (readOnly ? 0x01 : 0) | 0x80000000u | 0x01000000u | (readOnly ? 0 : 0x00800000u) |
                             ((info.permissions() & QFileDevice::ExeOwner) ? 0x00400000u : 0);
  pending.anticipated = static_cast<std::uint32_t>(anticipated);
  // A deflated item gets its offset later, in beginOldest(), because items before it may still be
  // on their way and written_ is not yet its start.
  if (entry.method == 8) return queueDeflated(source.get(), std::move(pending));

  // A stored item is copied straight into the archive: addAll() has
  // written the items before it.
  if (written_ >= maxClassicSize) return badArguments;
  entry.localOffset = static_cast<std::uint32_t>(written_);
  const qint64 itemStart = written_;
  // The CRC is known only after the copy, so the header goes out with 0 and patchHeader() supplies
  // the real values.
  if (!writeOut(localHeader(entry.name, entry.flags, entry.method, entry.dosTime, 0, pending.anticipated,
                            pending.anticipated, pending.times))) {
    cutBack(itemStart);
    return writeFailed;
  }
  if (const Result copied = copyStored(source.get(), entry); copied != ok) {
    cutBack(itemStart);
    return copied;
  }
  if (!patchHeader(itemStart, entry, pending.times)) return keptFailure_ != ok ? keptFailure_ : writeFailed;
  // Entered only once complete, so a failed item never reaches the central directory.
  entries_.push_back(std::move(entry));
  return ok;
}

// Seekable: the local header again, now with the CRC and sizes; otherwise a
// data descriptor after the data.
bool ZipWriter::patchHeader(qint64 itemStart, CentralEntry& entry, const std::uint32_t (&times)[3]) {
  if (seekable_) {
    // The entry is changed by reference, so the central record later carries the same flags as the
    // local header.
    entry.flags &= ~flagDescriptor;
    const QByteArray header = localHeader(entry.name, entry.flags, entry.method, entry.dosTime, entry.crc,
                                          entry.compressedSize, entry.uncompressedSize, times);
    // This bypasses writeOut() because the bytes replace existing ones and must not advance
    // written_. The last seek returns to the end, where the next item starts.
    if (!output_.seek(itemStart) || output_.write(header) != header.size() || !output_.seek(written_)) {
      keptFailure_ = seekFailed;
      return false;
    }
    return true;
  }
  // The descriptor is 16 new bytes after the data, so it does go through writeOut() and counts in
  // written_.
  QByteArray descriptor;
  put32(descriptor, descriptorSignature);
  put32(descriptor, entry.crc);
  put32(descriptor, entry.compressedSize);
  put32(descriptor, entry.uncompressedSize);
  return writeOut(descriptor);
}

// Source -> CRC-32 and -> archive, through the pipeline.
Result ZipWriter::copyStored(int source, CentralEntry& entry) {
  bool archiveFailed = false;
  // This sink has a flag of its own, apart from the member archiveFailed_ that belongs to the
  // queued items.
  FunctionSink archive([&](QByteArrayView bytes) { return writeOut(bytes) || (archiveFailed = true, false); });
  Crc32Stage crc;
  TeeStage stages{&crc, &archive};
  const qint64 itemData = written_;
  bool halted = false;
  const PumpOutcome outcome = pumpBytes(source, stages, itemControl(keepGoing_, crc, halted));
  if (outcome.readFailed) return readFailed;
  if (outcome.stageFailed) return archiveFailed ? writeFailed : flateFailed;
  if (outcome.stopped) return halted ? writeFailed : sizeWrong;
  const qint64 packed = written_ - itemData;
  if (packed >= maxClassicSize || written_ >= maxClassicSize) return sizeWrong;
  entry.crc = crc.crc();
  entry.compressedSize = static_cast<std::uint32_t>(packed);
  entry.uncompressedSize = static_cast<std::uint32_t>(crc.bytes());
  return ok;
}

// Source -> CRC-32, and -> deflate -> the ordered output, between the steps
// that write the item's header and complete it: the source is read to its
// end here, the item is written out as its blocks come back.
Result ZipWriter::queueDeflated(int source, PendingItem item) {
  if (!deflaters_) deflaters_.emplace(deflateLevel);
  if (!ordered_) ordered_.emplace(archive_, 2 * std::size_t(deflaters_->threads()));
  // The item must be queued before its header step, since beginOldest() looks it up as
  // pending_.front().
  pending_.push_back(std::move(item));
  if (!ordered_->put([this] { return beginOldest(); })) return flateFailed;
  Crc32Stage crc;
  DeflateStage deflater(*ordered_, *deflaters_);
  TeeStage stages{&crc, &deflater};
  bool halted = false;
  const PumpOutcome outcome = pumpBytes(source, stages, itemControl(keepGoing_, crc, halted));
  // A failed output is an earlier item's fault or this one's: settle() tells.
  if (outcome.stageFailed) return flateFailed;
  // The item is still the last one here: only its own endOldest() removes it, and that is not
  // queued yet.
  PendingItem& queued = pending_.back();
  if (outcome.readFailed) queued.failure = readFailed;
  if (outcome.stopped) queued.failure = halted ? writeFailed : sizeWrong;
  // Returning without the completing step leaves the item in pending_, where settle() finds it
  // together with its failure.
  if (queued.failure != ok) return queued.failure;
  // CRC and size must be in place before endOldest() is queued, because that step writes them into
  // the header and then removes the item.
  queued.entry.crc = crc.crc();
  queued.entry.uncompressedSize = static_cast<std::uint32_t>(crc.bytes());
  return ordered_->put([this] { return endOldest(); }) ? ok : flateFailed;
}

bool ZipWriter::beginOldest() {
  PendingItem& item = pending_.front();
  if (written_ >= maxClassicSize) {
    item.failure = badArguments;
    return false;
  }
  // Set before the header is written, so that even a half-written header is cut off. Until then -1
  // says that nothing of the item is in the archive.
  item.start = written_;
  item.entry.localOffset = static_cast<std::uint32_t>(written_);
  if (!writeOut(localHeader(item.entry.name, item.entry.flags, item.entry.method, item.entry.dosTime, 0, 0,
                            item.anticipated, item.times))) {
    item.failure = writeFailed;
    return false;
  }
  item.dataStart = written_;
  return true;
}

bool ZipWriter::endOldest() {
  PendingItem& item = pending_.front();
  // With a start of 1000 and a 52-byte header dataStart is 1052; if written_ is now 1552, the
  // packed size is 500.
  const qint64 packed = written_ - item.dataStart;
  if (packed >= maxClassicSize || written_ >= maxClassicSize) {
    item.failure = sizeWrong;
    return false;
  }
  item.entry.compressedSize = static_cast<std::uint32_t>(packed);
  if (!patchHeader(item.start, item.entry, item.times)) {
    item.failure = keptFailure_ != ok ? keptFailure_ : writeFailed;
    return false;
  }
  entries_.push_back(std::move(item.entry));
  pending_.pop_front();
  return true;
}

ZipWriter::Failure ZipWriter::settle() {
  if (!ordered_) return {};
  const bool written = ordered_->drain();
  // A drained queue is not enough: an item whose source failed has no completing step, so it stays
  // in pending_ although every write succeeded.
  if (written && pending_.empty()) return {};
  // The oldest item still queued is the one that failed.
  const PendingItem& failed = pending_.front();
  // A cause noted on the item itself goes first, then a failed write to the archive; what remains
  // is put down to deflating.
  const Failure failure{failed.index, failed.failure != ok ? failed.failure : archiveFailed_ ? writeFailed : flateFailed};
  const qint64 start = failed.start >= 0 ? failed.start : written_;
  // Steps still queued would read pending_.front(), so the queue is reset before the items go.
  // `failed` refers into pending_ too, which is why its index, cause and start were copied
  // beforehand.
  ordered_->reset();
  pending_.clear();
  archiveFailed_ = false;
  cutBack(start);
  return failure;
}

Result ZipWriter::close() {
  if (closed_) return alreadyEnded;
  // Set at once, so a second close() or a later item gets alreadyEnded even if this attempt fails.
  closed_ = true;
  const qint64 centralStart = written_;
  bool good = true;
  // One record per completed item, 46 fixed bytes plus the name and 9 extra bytes: 60 for a
  // five-letter name.
  for (const CentralEntry& e : entries_) {
    QByteArray out;
    put32(out, centralSignature);
    put16(out, versionMadeBy);
    put16(out, versionNeeded);
    put16(out, e.flags);
    put16(out, e.method);
    put32(out, e.dosTime);
    put32(out, e.crc);
    put32(out, e.compressedSize);
    put32(out, e.uncompressedSize);
    put16(out, static_cast<std::uint16_t>(e.name.size()));
    put16(out, centralExtraLength);
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, e.externalAttributes);
    put32(out, e.localOffset);
    out.append(e.name);
    put16(out, timestampTag);
    put16(out, 5);
    out.append('\x07');
    put32(out, e.modificationTime);
    // After the first failed write the rest are skipped.
    good = good && writeOut(out);
  }
  QByteArray end;
  put32(end, endSignature);
  put16(end, 0);
  put16(end, 0);
  // The count appears twice: entries on this disk and entries in total, equal in a single-part
  // archive. addItem() keeps it within 16 bits.
  put16(end, static_cast<std::uint16_t>(entries_.size()));
  put16(end, static_cast<std::uint16_t>(entries_.size()));
  put32(end, static_cast<std::uint32_t>(written_ - centralStart));
  put32(end, static_cast<std::uint32_t>(centralStart));
  put16(end, 0);
  good = good && written_ - centralStart < maxClassicSize && centralStart < maxClassicSize && writeOut(end);
  // flush() stands first so that it runs even after an earlier failure.
  good = output_.flush() && good;
  output_.close();
  // finish() is reached only when everything was written; otherwise the archive does not take its
  // name.
  return good && file_.finish(true) ? ok : writeFailed;
}

}  // namespace zip
