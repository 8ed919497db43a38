// A file of an in-place hot folder is worked on under its own name in a
// folder others write to: anyone there could swap a symlink in under that
// name after intake, and every action that reads by name (external
// programs, qpdf, ImageMagick, Ghostscript) would read where it points.
// Intake took the file in only as a regular file opened without following
// links; each action first checks that the name still holds a regular file.
#pragma once

class File;

// Throws (the file goes the retry way, at last to its fail folder) when the
// name of a file of an in-place hot folder holds anything but a regular
// file. Other files pass.
void checkInPlaceFile(const File& file);
