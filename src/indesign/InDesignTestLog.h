// The extraction test of the InDesign options page: a walk of a document as
// the extraction sees it (pages, page items, text frames, text style ranges
// and their anchored items) with the time InDesign takes, written to a log
// file for the operator. The page runs it on a thread of its own while the
// worker's thread does not use the application.
#pragma once

#include <QString>

class CInDesign;

// Builds the log in memory and writes it to `logPath` at the end, also after
// an error (written aside, then renamed). False when the log cannot be
// written ("Could not open logfile" goes to the user log).
bool extractIndesignTest(CInDesign& worker, const QString& documentPath, const QString& logPath);
