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

// Page 5 ("A1"): frame 51 (three ranges, room for 40 characters), frame 52
// (a table of two cells), frame 53 (room for 12), frame 54 (overflowing
// already); page 6 ("A2").
QByteArray changeRequestDocument();

// The stand-in of this build, its socket folder in `folder`, only the
// fonts of `fontFolder` (no system fonts), short time limits.
indesign::InDesignLaunch testLaunch(const QString& folder, const QString& fontFolder = {});

}  // namespace indesigntest
