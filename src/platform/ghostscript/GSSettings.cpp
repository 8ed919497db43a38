/*
 * Builds the argument vector of one Ghostscript run from the settings. build writes the texts into
 * texts_ and then points vector_ at them, while count works out the number of entries from the
 * same fields and does not need build to run first. The two must agree, so an argument added to
 * one needs its counterpart in the other. attachDisplay ties the set to a GSCallback it does not
 * own, whose address travels as text.
 */
#include "platform/ghostscript/GSSettings.h"

#include "platform/ghostscript/GSCallback.h"

#include <QFile>

#include <cinttypes>
#include <cstdio>
#include <iterator>

namespace platform::ghostscript {
namespace {

constexpr const char* deviceNames[] = {
    "display",  "png16m",  "png256",  "png16",    "pngmono",  "jpeg",    "jpeggray", "tiff24nc", "tiff32nc",
    "tiff12nc", "tiffcrle", "tiffg3", "tiffg32d", "tiffg4",   "tifflzw", "tiffpack", "faxg3",    "faxg32d",
    "faxg4",    "bmpmono", "bmpgray", "bmpsep1",  "bmpsep8",  "bmp16",   "bmp256",   "bmp16m",   "bmp32b",
    "pcxmono",  "pcxgray", "pcx16",   "pcx256",   "pcx24b",   "pcxcmyk", "pdfwrite", "pswrite",  "epswrite",
    "pxlmono",  "pxlcolor", "bbox",   "bit",      "bitrgb",   "bitcmyk",
};
// Positions in deviceNames: 5 is jpeg, 7 is tiff24nc and 15 is tiffpack, so a name inserted before
// them would shift what these numbers select.
constexpr int jpegDevice = 5, firstTiffDevice = 7, lastTiffDevice = 15;

// Mirrors the if chain in build, which adds at most one device-specific argument.
bool hasDeviceEntry(const GSSettings& s) {
  return (s.device == GSSettings::displayDevice && s.displayFormat != 0) || s.device == jpegDevice ||
         (s.device >= firstTiffDevice && s.device <= lastTiffDevice);
}

QByteArray printed(const char* format, long long value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

const char* gsDeviceName(int device) {
  if (device < 0 || device >= int(std::size(deviceNames))) return "unknown";
  return deviceNames[device];
}

void GSSettings::add(const QString& argument) {
  if (!argument.isEmpty()) extra_ << argument;
}

void GSSettings::attachDisplay(GSCallback* display) {
  display_ = display;
  // Detaching leaves device and displayFormat as they were.
  if (!display) return;
  device = displayDevice;
  displayFormat = display->format();
}

int GSSettings::count() const {
  // Five entries are in every set: program name, two alpha settings, resolution and device. The
  // three default switches make 8; an attached display with a nonzero format makes 10, through its
  // format and its handle.
  int n = 5 + int(extra_.size());
  for (const unsigned bit : {noPause, batch, safer}) n += (switches & bit) ? 1 : 0;
  if (hasDeviceEntry(*this)) ++n;
  if (display_) ++n;
  if (!outputFile_.isEmpty()) ++n;
  return n;
}

char** GSSettings::build() {
  texts_.clear();
  texts_.emplace_back("notused");
  texts_.push_back(printed("-dTextAlphaBits=%lld", textAlphaBits));
  texts_.push_back(printed("-dGraphicsAlphaBits=%lld", graphicsAlphaBits));
  // Ten significant digits keep fractions: 72.5 becomes -r72.5 and 72 becomes -r72.
  texts_.push_back("-r" + QByteArray::number(resolution, 'g', 10));
  if (switches & noPause) texts_.emplace_back("-dNOPAUSE");
  if (switches & batch) texts_.emplace_back("-dBATCH");
  if (switches & safer) texts_.emplace_back("-dSAFER");
  texts_.push_back(QByteArray("-sDEVICE=") + gsDeviceName(device));
  if (device == displayDevice && displayFormat != 0) {
    texts_.push_back(printed("-dDisplayFormat=%lld", displayFormat));
  } else if (device == jpegDevice) {
    texts_.push_back(printed("-dJPEGQ=%lld", jpegQuality));
  } else if (device >= firstTiffDevice && device <= lastTiffDevice) {
    texts_.emplace_back("-dMaxStripSize=8192");
  }
  // The whole pointer in the radix form the library reads on 64-bit systems
  // (a decimal int would cut it).
  if (display_) {
    char text[64];
    std::snprintf(text, sizeof text, "-sDisplayHandle=16#%" PRIxPTR, reinterpret_cast<std::uintptr_t>(display_));
    texts_.emplace_back(text);
  }
  // "%" in an output name would be read as a page-number format.
  if (!outputFile_.isEmpty()) texts_.push_back("-sOutputFile=" + QFile::encodeName(outputFile_).replace("%", "%%"));
  for (const QString& argument : extra_) texts_.push_back(QFile::encodeName(argument));
  vector_.clear();
  // The pointers lead into the buffers of texts_, so they are taken once every text is in place.
  // The null added after them is not part of count.
  for (QByteArray& text : texts_) vector_.push_back(text.data());
  vector_.push_back(nullptr);
  return vector_.data();
}

}  // namespace platform::ghostscript
