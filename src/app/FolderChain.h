// Creating a missing folder together with every missing folder above it.
#pragma once

#include <QString>

// Walks up from `path` (a trailing "/" is ignored) to the nearest existing
// folder, then creates each missing level below it in order, tracing each.
// False when a level cannot be created (the system error is traced); the
// levels made before it stay.
bool createFolderRecursively(const QString& path);
