// Uploads to Quorvane that wait for a similar file: an upload action with
// `waitfile` holds a new file while a file with the same project code, item
// code and extension from the action's destination folder is being uploaded,
// or until one has been (for at most the action's time-out). Confirmed
// uploads are remembered for the setting `rememberuploads`, so that a file
// that arrives after its twin was confirmed does not wait.
//
// Everything here runs under the active-files lock, which also guards the
// remembered uploads: each list of files in work keeps its own
// (ActiveFiles::rememberedUploads).
#pragma once

#include <QString>

#include <cstdint>

class ActiveFiles;
class File;
class FolderNode;

// Under the active-files lock. By the file's wait type: none or "the wait
// timed out": the upload queue (state 8) and a wake-up of the upload
// workers; otherwise the file waits (state 7); a wait for a similar upload
// ends after `timeoutMs` (0: no end).
void waitForSimilarUpload(File& file, std::uint64_t timeoutMs);

// At intake, before the file joins the files in work: sets its wait type for
// the first upload to Quorvane of its template (wait for a similar upload;
// no wait when a similar upload was remembered; no time-out while a similar
// file is in work), or, for a file of a folder that others wait for, takes
// the time-out off their waits. Takes the active-files lock.
void checkSimilarUpload(ActiveFiles& list, File& file);

// Quorvane confirmed the upload of `file`: it is remembered, and the files
// that wait for a similar upload from its folder go on (state 0).
void rememberConfirmedUpload(ActiveFiles& list, File& file);

// How long (ms) the list remembers confirmed uploads ("rememberuploads").
void setRememberUploadsMs(ActiveFiles& list, std::int64_t milliseconds);
