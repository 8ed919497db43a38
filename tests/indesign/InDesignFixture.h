// Shared pieces of the InDesign tests: a sample document of the stand-in's
// format and a launch of the stand-in built beside the tests.
#pragma once

#include "indesign/InDesignProcess.h"

#include <QByteArray>
#include <QString>

namespace indesigntest {

// Two pages; page 1 holds frame 11 (threaded to 12, its text overflows),
// frame 12 and frame 13 with a two-cell table; fonts DejaVuSans and
// "VandrelMissing-Bold"; one link at `linkPath`.
QByteArray sampleDocument(const QString& linkPath, long long linkSize = -1);

// The stand-in of this build, its socket folder in `folder`, only the
// fonts of `fontFolder` (no system fonts), short time limits.
indesign::InDesignLaunch testLaunch(const QString& folder, const QString& fontFolder = {});

}  // namespace indesigntest
