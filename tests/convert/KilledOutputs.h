// Hard kills of the real service while an action writes the several outputs
// of one file into a hot folder whose flow moves them on (the exactly-once
// tests of the conversions with several outputs).
#pragma once

#include "actions/ServiceHome.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace converttest {

// Kills (SIGKILL) and restarts the service up to `kills` times, each while a
// staged (hidden) output is in the hot folder "in-<outputs>"; stops early
// once `settled`. The number of kills.
inline int killWhileStaged(const actiontest::ServiceHome& home, std::unique_ptr<testsupport::VandrelProcess>& vandrel,
                           const char* outputs, const std::function<bool()>& settled, int kills = 3) {
  const QString folder = home.path(QStringLiteral("in-") + QLatin1String(outputs));
  const auto staging = [&] { return !testsupport::hiddenTemporaryFilesBelow(folder).isEmpty(); };
  int killed = 0;
  for (; killed < kills; ++killed) {
    if (!testsupport::eventually([&] { return staging() || settled(); }, 120'000)) {
      ADD_FAILURE() << "nothing staged " << home.userLog().toStdString();
      break;
    }
    if (!staging()) break;
    vandrel->kill();
    vandrel->waitForExit();
    vandrel = std::make_unique<testsupport::VandrelProcess>(home.folder(), testsupport::serviceArguments);
  }
  return killed;
}

}  // namespace converttest
