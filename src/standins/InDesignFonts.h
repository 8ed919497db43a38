// Which fonts the InDesign stand-in counts as installed: the PostScript
// names of the faces in its font folders (read with FreeType when the
// process starts and again when the program asks it to update its fonts)
// and, when allowed, those fontconfig knows on the system.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace platform::standin {

class InDesignFonts {
 public:
  InDesignFonts(QStringList folders, bool systemFonts);
  // Reads the folders again (the application's "update fonts").
  void update();
  bool isInstalled(const QString& postScriptName) const;

 private:
  QStringList folders_;
  bool systemFonts_;
  QSet<QString> names_;
};

// The PostScript names of every face of a font file; empty when FreeType
// cannot read it.
QStringList postScriptNamesOf(const QString& path);

}  // namespace platform::standin
