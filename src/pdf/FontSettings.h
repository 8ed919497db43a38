// Where a PDF text job finds and puts fonts.
#pragma once

#include <QString>

namespace pdf {

struct FontSettings {
  QString fontsFolder;    // the program's Fonts folder (extracted fonts); empty: none
  QString fontForgePath;  // the converter of extracted fonts; empty: none
};

}  // namespace pdf
