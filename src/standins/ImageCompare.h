// Stand-in for the ImageCompare component: the calls the Compare image
// convert type makes, by their place in the component's table of
// operations, done with ImageMagick's compare operation (Magick++).
//
// What the options mean is the stand-in's own choice, kept close to what
// their names in the settings say:
// - 43 threshold: a pixel differs when its colour distance is more than
//   this percent of the largest distance (ImageMagick's fuzz);
// - 27 area: the images differ when at least this many pixels differ, and
//   25 percent: ... or when at least this percent of all pixels differ;
// - 21 opacity: percent of the first image left visible under the markup;
// - 17 markup colour (0x00BBGGRR, 0xFFFFFFFF: red), 45 markup mode (0 none:
//   no differences painted, otherwise the differing pixels are painted).
//
// Fault switches: imagecompare.create (the component cannot be made),
// imagecompare.load (loading fails), imagecompare.crash (an automation
// error on compare).
#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>

namespace Magick {
class Image;
}

namespace platform::standin {

class ImageCompare {
 public:
  enum Operation : int {
    loadImages = 7, saveMarkupJpeg = 8, markupColour = 17, opacity = 21, percent = 25, area = 27, threshold = 43,
    markupMode = 45, readResult = 49, compareImages = 50,
  };

  // Null when the component cannot be made.
  static std::unique_ptr<ImageCompare> create();
  ~ImageCompare();

  void setOption(Operation option, std::uint32_t value) { options_[option] = value; }
  // 0 when both images were read.
  int load(const QString& first, const QString& second);
  void compare();
  // -1 (true) when the images differ.
  std::int16_t result() const { return different_ ? -1 : 0; }
  // Writes the markup image as a JPEG; 0 on success.
  int saveMarkup(const QString& path);

 private:
  ImageCompare();
  std::uint32_t option(Operation option, std::uint32_t fallback) const;

  std::map<int, std::uint32_t> options_;
  std::unique_ptr<Magick::Image> first_;
  std::unique_ptr<Magick::Image> second_;
  std::unique_ptr<Magick::Image> markup_;
  bool different_ = false;
};

}  // namespace platform::standin
