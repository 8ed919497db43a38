// The check of the files in work when processing starts: every file is
// checked against its template again (the configuration may have changed
// since it was taken in), and the files of the retry queue get their next try
// at once.
#pragma once

// Walks the active-files list; the workers must not run yet. Files whose
// check fails lose their template and go to their fail folder through the
// action worker; the user log lists them.
class ActiveFiles;

void checkfiles(ActiveFiles& files);
