// The support information: what a support person asks first (build, the
// statistics, the components and their versions, the platform, the program
// folder), as one text for the Support Info dialog.
#pragma once

#include <QString>
#include <QStringList>

#include <stop_token>

struct SupportFacts {
  QString buildText;
  QString processed;  // the statistics' summaries
  QString read;
  QString programFolder;
};

// "Qt version : 6.4.2" and the like for Qt, qpdf, Ghostscript, ImageMagick
// and Graphviz; an outside program that is missing gives "not found". Each
// program asked gets a few seconds; `stop` ends the one running and asks
// no more.
QStringList componentVersions(const std::stop_token& stop);

// The text, with the component lines when `components` holds them.
QString supportInfoText(const SupportFacts& facts, const QStringList& components);
