// A LIST reply of an FTP server, Unix or DOS form.
#include "FuzzSupport.h"

#include "engine/ftp/FtpListing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const QDateTime now = QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC);
  ftp::parseListing(fuzzsupport::bytes(data, size), now);
  return 0;
}
