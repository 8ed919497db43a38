// Extension handling of file names in work.
#pragma once

#include <QString>

// The name with the up to 10 characters after its last "." replaced by
// `extension`; a name without "." gets "." and the extension when `addWhenMissing`.
QString changeExtension(const QString& name, const QString& extension, bool addWhenMissing);
// The text after the last ".", empty when there is none.
QString getExtension(const QString& name);
