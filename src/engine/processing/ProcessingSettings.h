// The numbers of the unique names of the temporary and fail folders. The
// processing settings themselves belong to the engine's model
// (FlowModel::processingSettings).
#pragma once

#include "model/ProcessingSettings.h"

#include <cstdint>

// The 16-bit number of the unique names in the temporary and fail folders
// ("currenttempnumber"); intake owns it and installs its source here.
using UniqueNumberSource = std::uint16_t (*)();
void setUniqueNumberSource(UniqueNumberSource source);
std::uint16_t nextUniqueNumber();
