// The upload journal ("upload.journal") as the next start finds it: read,
// kept as the uploads keep it, written anew and read again, which must give
// the same records; each record is judged against the remote files an upload
// may meet under its name (its own bytes, whole or cut, and a customer's),
// and no finished record vouches for a file whose md5 is not ours.
#include "FuzzSupport.h"

#include "engine/upload/UploadJournal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QStringList ids(const TransferJournal& journal, const QStringList& candidates) {
  QStringList found = journal.finished();
  for (const QString& id : candidates) {
    if (journal.find(id)) found << id;
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const QString path = fuzzsupport::writeScratchFile(QStringLiteral("DB files/upload.journal"), fuzzsupport::bytes(data, size));
  const QStringList candidates{QStringLiteral("127.0.0.1|21|vandrel||proof.pdf|120000|0123456789abcdef0123456789abcdef"),
                               QStringLiteral("a"), QString()};
  QStringList first;
  {
    TransferJournal journal;
    journal.open(path, [](const QString&, const TransferJournal::Record&) { return true; });
    first = ids(journal, candidates);
    const QString ours = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString customers = QStringLiteral("fedcba9876543210fedcba9876543210");
    for (const QString& id : first) {
      const std::optional<TransferJournal::Record> record = journal.find(id);
      if (!record) std::abort();
      for (const std::uint64_t remote : {std::uint64_t(0), std::uint64_t(60'000), std::uint64_t(120'000), std::uint64_t(150'000)}) {
        for (const auto& md5 : {std::optional<QString>(), std::optional<QString>(ours), std::optional<QString>(customers)}) {
          const RemoteCopy copy = judgeRemoteCopy(record, 120'000, ours, remote, md5, [](std::uint64_t) { return QStringLiteral("00000000000000000000000000000000"); });
          if (copy != RemoteCopy::notOurs && remote > 120'000) std::abort();
          if (record->ended != 0 && copy != RemoteCopy::notOurs && md5 != ours) std::abort();
          if (md5 == customers && remote != 0 && copy != RemoteCopy::notOurs) std::abort();
        }
      }
    }
  }
  TransferJournal again;
  again.open(path, [](const QString&, const TransferJournal::Record&) { return true; });
  if (ids(again, candidates) != first) std::abort();
  openUploadJournal(again, path);
  return 0;
}
