// Two data files of the DB files folder read from the same bytes: stat.dat
// into the statistics of a configuration with one folder, one template and
// two actions (then written back), and queudpackages.dat, the posts to
// Quorvane not made yet (written back and read again twice: the second
// writing changes nothing more).
#include "FuzzSupport.h"
#include "ScratchConfiguration.h"

#include "actions/ActionFactory.h"
#include "engine/quorvane/QueuedPackages.h"
#include "model/flow/FlowModel.h"
#include "model/flow/ModelStatistics.h"
#include "model/settings/MetaFields.h"
#include "model/settings/SettingsFile.h"
#include "model/xml/CSave.h"
#include "platform/IniProfile.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const QString scratch = fuzzsupport::scratchFolder();
  const QByteArray input = fuzzsupport::bytes(data, size);
  fuzzsupport::writeScratchFile(QStringLiteral("stat.dat"), input);
  fuzzsupport::writeScratchFile(QStringLiteral("queudpackages.dat"), input);

  fuzzsupport::ScratchConfiguration configuration;
  configuration.file.loadXMLData(fuzzsupport::copyThenMoveFlow);
  FlowModel& model = configuration.model;
  CSave& writer = configuration.writer;
  platform::IniProfile profile(scratch + QStringLiteral("Vandrel.ini"));
  // A fixed moment: the buckets the file's times fall into do not change with the clock.
  const QDateTime now(QDate(2026, 12, 16), QTime(12, 0));
  ModelStatistics tree(model);
  model.statistics.load(tree, scratch, profile, writer, now);
  model.statistics.dayChange(tree, now);
  model.statistics.save(tree, scratch, profile, writer, now);

  std::vector<postRecordType> records;
  for (int round = 0; round < 3; ++round) {
    QueuedPackages queue(writer, scratch);
    queue.load();
    if (round == 2 && queue.records() != records) std::abort();
    records = queue.records();
    if (!queue.save()) return 0;
  }
  return 0;
}
