/*
 * Splits a save in two: backend_.prepareSave makes the write on the calling thread, then worker_
 * runs it and its result goes to `done`.
 */
#include "gui/mainframe/SettingsSaver.h"

#include "gui/mainframe/FrameBackend.h"

namespace gui {

void SettingsSaver::save(std::function<void(bool saved)> done) { queue(false, std::move(done)); }

void SettingsSaver::saveUnderLock() { queue(true, {}); }

void SettingsSaver::queue(bool underLock, std::function<void(bool)> done) {
  std::function<bool()> write = backend_.prepareSave(underLock);
  worker_.run([write = std::move(write)](const dialogs::DialogWork&) { return write(); },
              [done = std::move(done)](bool saved) {
                // Empty for saveUnderLock.
                if (done) done(saved);
              });
}

}  // namespace gui
