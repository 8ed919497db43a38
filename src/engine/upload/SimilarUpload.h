// The hand-over of a file to the upload to Quorvane: into the upload queue,
// or held while a similar upload (same item, project and extension) is in
// progress, for at most the upload action's time-out.
#pragma once

#include <cstdint>

class File;

// Under the active-files lock. By the file's wait type: none or "the wait
// timed out": the upload queue (state 8) and a wake-up of the upload
// workers; otherwise the file waits (state 7); a wait for a similar upload
// ends after `timeoutMs` (0: no end).
void waitForSimilarUpload(File& file, std::uint64_t timeoutMs);
