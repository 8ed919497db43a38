// What intake of one engine shares between the threads that take files in:
// the temporary folder and the journal of moves not yet listed in files.xml.
// EngineServices owns one; tests make their own.
#pragma once

#include "engine/intake/IntakeJournal.h"
#include "engine/intake/TempFolder.h"

namespace intake {

struct IntakeServices {
  TempFolder tempFolder;
  // Names put-back files with the temporary folder's numbers.
  IntakeJournal journal{tempFolder};
};

}  // namespace intake
