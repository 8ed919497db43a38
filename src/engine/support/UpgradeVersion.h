// The newest version the upgrade account names: the first line of the
// version file downloaded from it (quorvaneversion.txt, kept as version.txt),
// read as UTF-8, at most 1,999 bytes, without surrounding white space.
#pragma once

#include <QString>

// Throws CWException ("Error opening %s", "Error reading from %s") when the
// file cannot be read.
QString newestUpgradeVersion(const QString& versionFile);
