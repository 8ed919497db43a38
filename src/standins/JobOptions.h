// A Distiller job-options file (".joboptions": the parameters of
// setdistillerparams as a PostScript dictionary) mapped onto the settings of
// Ghostscript's pdfwrite device.
//
// Safety: the file is read as data, never run as PostScript. Only the
// parameters in the mapping's table are passed, each as one "-d" switch whose
// value is a number, a boolean or one of the names the table allows; anything
// else is left out (and reported), so no text of the file can become
// PostScript that Ghostscript runs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::standin {

struct JobOptionsSettings {
  QStringList switches;  // "-dColorImageResolution=300", "-dAutoRotatePages=/None"
  QStringList ignored;   // keys of the file that have no mapping, or a value out of range
};

// The file's bytes (at most `maxBytes` are read).
JobOptionsSettings jobOptionsToGhostscript(const QByteArray& text);
// Reads the file; an unreadable file gives no switches.
JobOptionsSettings readJobOptions(const QString& path);

constexpr qsizetype maxJobOptionsBytes = 1 << 20;

}  // namespace platform::standin
