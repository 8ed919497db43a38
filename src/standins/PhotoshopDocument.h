// An open document of the Photoshop stand-in: the image read with
// ImageMagick (Magick++), the recorded steps applied to it, and its saving
// in one of the save formats by their class code.
//
// The format classes map to ImageMagick's formats; the classes ImageMagick
// cannot write (Flash Pix, Amiga IFF, Mac Paint, PICT resources, the DCS
// variants, Scitex CT) have none and their save answers an error, as the
// application does for a format module it lacks. Debian's ImageMagick
// policy refuses to write PostScript and PDF: those saves answer the
// policy's refusal.
#pragma once

#include "standins/PhotoshopActions.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace Magick {
class Image;
}

namespace platform::standin {

// An error the application reports in the result descriptor ("Msge").
class PhotoshopError : public std::runtime_error {
 public:
  explicit PhotoshopError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

// ImageMagick's format for a save-format class code; empty when none writes it.
QString magickFormatForClass(std::uint32_t classCode);

class PhotoshopDocument {
 public:
  // Throws PhotoshopError when the file cannot be read as an image.
  explicit PhotoshopDocument(const QString& path);
  ~PhotoshopDocument();
  PhotoshopDocument(const PhotoshopDocument&) = delete;
  PhotoshopDocument& operator=(const PhotoshopDocument&) = delete;

  const QString& path() const { return path_; }
  // Throws PhotoshopError (a "fail" step, or ImageMagick's error).
  void apply(const PhotoshopStep& step);
  // Writes aside and renames; throws PhotoshopError.
  void save(const QString& path, std::uint32_t classCode);

 private:
  QString path_;
  std::unique_ptr<Magick::Image> image_;
};

}  // namespace platform::standin
