// A header of the model's flow that includes the settings above it: the
// layering check must refuse it.
#pragma once

#include "model/settings/Document.h"
