// The engines of the Render convert type: each leaves its rendering in the
// conversion temporary folder; Render.cpp runs the chosen one and the common
// tail that turns the rendering into the output in the destination folder.
#pragma once

#include <QString>

struct ConvertJob;

namespace render {

struct RenderPaths {
  QString target;       // the output in the destination folder
  QString targetName;   // its file name
  QString image;        // the intermediate image in the temporary folder
  QString log;          // Ghostscript's log in the temporary folder
};

// Engine 1: the console program. Returns the file it rendered: the image
// path, or, when Ghostscript writes the output format itself, the output's
// name in the temporary folder (the tail then only delivers it).
QString renderWithConsole(ConvertJob& job, const RenderPaths& paths);
// Engine 2: the library with its display device (in its helper process);
// leaves a BMP at the image path, or nothing when no page came.
void renderWithLibrary(ConvertJob& job, const RenderPaths& paths);
// Engine 0: Acrobat's document object opens the file and counts its pages;
// the first page's image comes from the viewer stand-in (in place of the
// clipboard strips) and is left as a BMP at `bmpPath`.
void renderWithAcrobat(ConvertJob& job, const QString& bmpPath);
// Engine 3: the Acrobat page renderer window (its stand-in); leaves a BMP
// at `bmpPath`.
void renderWithAcrobatWindow(ConvertJob& job, const QString& bmpPath);
// Engine 4: one file per colourant, delivered; the tail does not run.
void renderSeparations(ConvertJob& job, RenderPaths paths);

// Ghostscript rendered nothing: its log goes into the destination folder,
// its message into the user log, and the file fails.
[[noreturn]] void ghostscriptRenderedNothing(ConvertJob& job, const RenderPaths& paths);

}  // namespace render
