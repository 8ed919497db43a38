// An AVI file as the SWF convert type reads it: opened, its first video
// stream found, a frame reader opened and its first and last frames taken.
#include "FuzzSupport.h"

#include "standins/SwfAviFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = fuzzsupport::writeScratchFile(QStringLiteral("movie.avi"), fuzzsupport::bytes(data, size));
  unsigned long error = 0;
  const auto file = platform::standin::AviFile::open(path, error);
  if (!file) return 0;
  const platform::standin::AviStream* stream = file->videoStream(0);
  if (!stream) return 0;
  const auto frames = stream->openFrames();
  if (!frames) return 0;
  frames->frame(stream->start());
  frames->frame(stream->start() + stream->length() - 1);
  return 0;
}
