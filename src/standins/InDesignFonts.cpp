/*
 * Collects the PostScript names of the fonts in the given folders into a set, at construction and
 * again on each update(). A lookup tries that set first and asks fontconfig only on a miss, if
 * system fonts are allowed. The set is a snapshot: a font file added later counts after the next
 * update().
 */
#include "standins/InDesignFonts.h"

#include <QDir>
#include <QFile>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace platform::standin {

namespace {

struct FreeTypeLibrary {
  FT_Library library = nullptr;
  FreeTypeLibrary() {
    // A null handle marks a failed start; the destructor and postScriptNamesOf both test for it.
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  ~FreeTypeLibrary() {
    if (library) FT_Done_FreeType(library);
  }
};

bool systemHasFont(const QString& postScriptName) {
  const QByteArray name = postScriptName.toUtf8();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.constData()));
  // Only the number of matches matters, so the result needs to carry no more than the name.
  FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, nullptr);
  FcFontSet* found = FcFontList(nullptr, pattern, objects);
  const bool any = found && found->nfont > 0;
  if (found) FcFontSetDestroy(found);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return any;
}

}  // namespace

QStringList postScriptNamesOf(const QString& path) {
  QStringList names;
  FreeTypeLibrary freeType;
  if (!freeType.library) return names;
  const QByteArray encoded = QFile::encodeName(path);
  // The real count is known once a face is open. For a collection of three, this goes from 1 to 3
  // in the first pass and the loop visits 0, 1 and 2; 256 caps what a file may claim.
  long faces = 1;
  for (long index = 0; index < faces && index < 256; ++index) {
    FT_Face face = nullptr;
    // A file that is no font fails at index 0 and gives an empty list; a later failure keeps the
    // names found so far.
    if (FT_New_Face(freeType.library, encoded.constData(), index, &face) != 0) break;
    faces = face->num_faces;
    if (const char* name = FT_Get_Postscript_Name(face)) names.append(QString::fromLatin1(name));
    FT_Done_Face(face);
  }
  return names;
}

InDesignFonts::InDesignFonts(QStringList folders, bool systemFonts)
    : folders_(std::move(folders)), systemFonts_(systemFonts) {
  update();
}

void InDesignFonts::update() {
  names_.clear();
  for (const QString& folder : folders_) {
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
      for (const QString& name : postScriptNamesOf(file.filePath())) names_.insert(name);
    }
  }
}

bool InDesignFonts::isInstalled(const QString& postScriptName) const {
  if (postScriptName.isEmpty()) return false;
  return names_.contains(postScriptName) || (systemFonts_ && systemHasFont(postScriptName));
}

}  // namespace platform::standin
