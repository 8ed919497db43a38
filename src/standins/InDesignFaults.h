// Fault switches of the InDesign stand-in process, read from a file (given
// with --faults) before every document is opened, so that a test can change
// them while the process runs. One switch a line:
//
//   hang-open          opening a document never answers
//   crash-open         opening a document ends the process (abort)
//   slow-open MS       opening a document takes MS milliseconds longer
//   grow MB            every opened document keeps MB more memory resident
//                      until it is closed
//   server-fault       opening a document fails with RPC_E_SERVERFAULT
//
// A line ending in the word "once" is removed from the file when it fires
// (a hang that the restarted process does not repeat).
#pragma once

#include <QString>

namespace platform::standin {

struct InDesignOpenFaults {
  bool hang = false;
  bool crash = false;
  bool serverFault = false;
  int slowMs = 0;
  int growMb = 0;
};

// The switches for opening a document now; an empty path or a missing file
// gives none. Fires (and removes) the "once" lines it returns.
InDesignOpenFaults takeOpenFaults(const QString& faultsFile);

}  // namespace platform::standin
