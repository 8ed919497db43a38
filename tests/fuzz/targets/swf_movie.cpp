// A Flash movie as the SWF renderer's stand-in meets it: read, and each of
// its first frames drawn.
#include "FuzzSupport.h"

#include "standins/SwfMovie.h"
#include "standins/SwfRaster.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const platform::standin::SwfMovie movie = platform::standin::readSwfMovie(fuzzsupport::bytes(data, size));
    // A few frames: drawing is bounded by the stage and the edges, not by the input's length.
    for (std::size_t i = 0; i < std::min<std::size_t>(movie.frames.size(), 3); ++i) {
      platform::standin::renderSwfFrame(movie, movie.frames[i]);
    }
  } catch (const platform::standin::SwfError&) {
  }
  return 0;
}
