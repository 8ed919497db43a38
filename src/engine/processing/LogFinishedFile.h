// One line per finished action (a file with template) into finished.log, and
// one per failure (a file without template) into failed.log; see FileLogs.h.
#pragma once

#include <functional>

class File;
class FileLogs;

// `failed`: the file stays in its hot folder (an intake rejection); such a
// failure is listed once while its line is active. Must not be called under
// the active-files lock or the log lock (it may post to the window).
void logFinishedFile(FileLogs& logs, File& file, bool failed);

// The line of one step of an action that finishes several deliveries for one
// file (an order list logs each order): finished while the file has its
// template, failed while it is detached. The engine installs the logger that
// writes to its logs (null: none); without one nothing is logged.
void setActionStepLogger(std::function<void(File&)> logger);
void logActionStep(File& file);
