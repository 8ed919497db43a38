// A source of the model's files that includes the settings above it: the
// layering check must refuse it as it refuses a header.
#include "model/settings/Document.h"
