/*
 * Holds the table of save formats and translates between a row and its class code. Settings store
 * the code, while the page works with the row number, so moving a row changes the list shown but
 * not what a stored setting means.
 */
#include "indesign/PhotoshopFormats.h"

#include "standins/PhotoshopDescriptor.h"

const std::array<PhotoshopSaveFormat, 22> photoshopSaveFormats{{
    {"BMP", "BMPF", "BMP"},
    {"JPEG", "JPEG", "JPG"},
    {"EPS Generic", "EPSG", "EPS"},
    {"PNG", "PNGF", "PNG"},
    {"TIFF", "TIFF", "TIFF"},
    {"PDF Generic", "PDFG", "PDF"},
    {"Flash Pix", "FlsP", "FXG"},
    {"GIF", "GFFr", "GIF"},
    {"IFF", "IFFF", "IFF"},
    {"Mac Paint", "McPn", "PICT"},
    {"PICT File", "PICF", "PICT"},
    {"PICT Resource", "PICR", "PICT"},
    {"Photoshop 2.0", "Pht2", "PSD"},
    {"Photoshop 3.5", "Pht3", "PSD"},
    {"Photoshop D CS2", "PhD2", "EPS"},
    {"Photoshop D CS", "PhD1", "EPS"},
    {"Photoshop EPS", "PhtE", "EPS"},
    {"Photoshop PDF", "PhtP", "PDF"},
    {"Pixel Paint", "PxlP", "PCX"},
    {"Raw", "Rw  ", "RAW"},
    {"Scitex CT", "Sctx", "SCT"},
    {"Targa", "TrgF", "TGA"},
}};

// Gives 0 when the text cannot be turned into a code.
std::uint32_t photoshopFormatCode(const PhotoshopSaveFormat& format) {
  return platform::standin::charIdOf(QLatin1String(format.classCode)).value_or(0);
}

// Searches from the top; the code of "TIFF" gives 4, the fifth row.
int photoshopFormatIndex(std::uint32_t classCode) {
  for (std::size_t index = 0; index < photoshopSaveFormats.size(); ++index) {
    if (photoshopFormatCode(photoshopSaveFormats[index]) == classCode) return int(index);
  }
  return -1;
}
