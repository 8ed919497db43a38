// A Mac Type 1 font as its resource fork holds it: the font's clear text,
// encrypted part and trailer as "POST" resources (the font tests of the
// Mac resources and of the font library).
#pragma once

#include <QByteArray>

namespace testsupport {

// The resource fork of a Mac font file holding `font` (a Type 1 font file
// without segment headers, such as urw-base35's .t1 files).
QByteArray macFontFork(const QByteArray& font);

}  // namespace testsupport
