// Where a PDF text job finds and puts fonts.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace pdf {

struct FontSettings {
  QString fontsFolder;    // the program's Fonts folder (extracted fonts); empty: none
  QString fontForgePath;  // the converter of extracted fonts; empty: none
  // Runs the converter with an argument vector in a folder, within its time
  // limit; false when it could not start, failed or took too long. The PDF
  // layer starts no program of its own. Unset: fonts are not converted.
  std::function<bool(const QString& program, const QStringList& arguments, const QString& folder)> runConverter;
};

}  // namespace pdf
