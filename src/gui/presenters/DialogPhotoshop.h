// The Photoshop worker the node dialogs' Photoshop settings start: the
// engine's; without one (no engine of the full program) a worker of the
// settings' own, which is stopped when they let it go. GUI thread only.
#pragma once

#include <QString>

#include <memory>

class CPhotoShop;

namespace platform {
class IniProfile;
}

namespace gui {

class FrameBackend;

// `standin`: the program the own worker starts (empty: the one beside the program).
std::shared_ptr<CPhotoShop> dialogPhotoshopWorker(FrameBackend& backend, const QString& programFolder,
                                                  const platform::IniProfile& profile, const QString& standin);

}  // namespace gui
