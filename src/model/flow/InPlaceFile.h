// A file of an in-place hot folder is worked on under its own name in a
// folder others write to: anyone there could swap a symlink or another file
// in under that name after intake, and every action that reads by name
// (external programs, qpdf, ImageMagick, Ghostscript) would read it instead.
// Intake took the file in only as a regular file opened without following
// links and noted its identity (InPlaceIdentity); each action first checks
// that the name still holds that file, untouched by any rename, and an
// external program's output is passed on only when the name still holds it
// after the program ended.
#pragma once

class File;

// Throws (the file goes the retry way, at last to its fail folder; an
// in-place file stays in its hot folder) when the name of a file of an
// in-place hot folder holds anything but the regular file taken in. Other
// files pass.
void checkInPlaceFile(const File& file);
