// The version of the qpdf library the program runs with.
#pragma once

#include <QString>

namespace pdf {
QString qpdfVersion();
}
