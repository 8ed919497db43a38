// Fault switches of the stand-ins: names listed in the environment variable
// VANDREL_STANDIN_FAULTS (comma-separated, e.g. "acrobat.save,activepdf.load")
// make a stand-in fail where the component it stands for can fail. Read when
// a stand-in object is made, so a test sets them before it starts the program.
#pragma once

#include <QString>

#include <stdexcept>

namespace platform::standin {

bool faultSwitchOn(const char* name);

// A failure of a component's automation interface (a COM error).
class AutomationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform::standin
