// Writes the backup of the waiting-files list whenever it is woken. It runs
// only while the setting "backupwaitfiles" is on; the waiting-files list
// installs the backup it writes.
#pragma once

#include "engine/CVandrelThread.h"

#include <functional>

class CBackupWaitFiles : public CVandrelThread {
 public:
  explicit CBackupWaitFiles(std::function<void()> backup = {});

 protected:
  void go() override;

 private:
  const std::function<void()> backup_;
};
