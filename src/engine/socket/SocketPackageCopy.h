// Copies of what the socket link read and wrote, kept in the packages folder
// for support ("<local time stamp><name>.XML"), like the Quorvane packages.
#pragma once

#include <QByteArray>
#include <QString>

namespace socketlink {

// Writes the copy; a copy that cannot be written costs only a trace line.
void savePackageCopy(const QString& packagesFolder, const QString& name, const QByteArray& bytes);

}  // namespace socketlink
