// Fault switches of the stand-ins: names listed in the environment variable
// VANDREL_STANDIN_FAULTS (comma-separated, e.g. "acrobat.save,activepdf.load")
// make a stand-in fail where the component it stands for can fail. Read when
// a stand-in object is made, so a test sets them before it starts the program.
#pragma once

#include <QString>

#include <stdexcept>
#include <string>

namespace platform::standin {

bool faultSwitchOn(const char* name);

// A failure of a component's automation interface (a COM error) with its
// code (by default RPC_E_SERVERFAULT, a server that crashed in the call).
class AutomationError : public std::runtime_error {
 public:
  static constexpr unsigned long serverFault = 0x80010105ul;
  static constexpr unsigned long callFailed = 0x800706BEul;

  explicit AutomationError(const std::string& message, unsigned long code = serverFault)
      : std::runtime_error(message), code_(code) {}
  unsigned long code() const { return code_; }

 private:
  unsigned long code_;
};

}  // namespace platform::standin
