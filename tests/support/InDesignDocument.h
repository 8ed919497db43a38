// A document of the InDesign stand-in's own XML form, for the tests that
// export one through the real program.
#pragma once

#include <QByteArray>

namespace testsupport {

// Two pages of text ("Page one", "Page two"); `fonts` go before the pages
// (none: nothing can be missing).
QByteArray twoPageInDesignDocument(const QByteArray& fonts = {});

}  // namespace testsupport
