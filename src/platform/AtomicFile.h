// Writes a whole file so that readers and crashes see either the old or the
// new content, never a half-written file: a temporary file beside the target
// (never through a link planted there), flushed to disk, then renamed over
// it. Owner-only permissions by default, since settings and data files can
// hold account data.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <sys/stat.h>

namespace platform {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool writeFileAtomically(const QString& path, const QByteArray& content,
                         QFileDevice::Permissions permissions = ownerOnly);
// The same for a file made for others (a delivery): the delivery mode of the settings.
bool writeDelivery(const QString& path, const QByteArray& content);

mode_t unixMode(QFileDevice::Permissions permissions);

}  // namespace platform
