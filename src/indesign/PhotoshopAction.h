// The body of the Convert action's type "Execute Photoshop Action": opens
// the file's temporary copy in Photoshop, plays a recorded action (the
// action name, or the text of the file's prefix entry) when the action says
// so, saves the result in the chosen format into the destination folder
// under the file's name with the format's extension, and closes the
// document without saving it.
//
// Runs on the Photoshop worker's thread with its application. Throws
// CWException: the application's refusals and a missing prefix entry with
// the fail-now flag (the file fails); after an application crash, which
// restarts the application, without it (the file is retried).
#pragma once

class CPhotoShop;
class File;

namespace actions {
class AConvert;
}

void photoshopAction(CPhotoShop& worker, actions::AConvert& action, File& file);
