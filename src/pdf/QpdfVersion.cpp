/*
 * Reports the version the loaded qpdf library gives for itself.
 */
#include "pdf/QpdfVersion.h"

#include <qpdf/QPDF.hh>

namespace pdf {
QString qpdfVersion() { return QString::fromStdString(QPDF::QPDFVersion()); }
}  // namespace pdf
