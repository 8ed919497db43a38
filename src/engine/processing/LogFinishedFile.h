// One line per finished action (a file with template) into finished.log, and
// one per failure (a file without template) into failed.log; see FileLogs.h.
#pragma once

#include <QString>

class File;
class FileLogs;

// `failed`: the file stays in its hot folder (an intake rejection); such a
// failure is listed once while its line is active. Must not be called under
// the active-files lock or the log lock (it may post to the window).
// `listText`: the action's text on the line when its worker knows better
// than the action (the archive a zip packed the file into); empty: the
// action's getListText.
void logFinishedFile(FileLogs& logs, File& file, bool failed, const QString& listText = {});
