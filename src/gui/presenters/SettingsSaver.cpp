/*
 * Gathers save requests in a waiting list and, while no write runs, hands the whole list to the
 * worker as one write, whose report starts the next batch.
 */
#include "gui/presenters/SettingsSaver.h"

#include "gui/shared/FrameBackend.h"

#include <algorithm>

namespace gui {

void SettingsSaver::save(std::function<void(bool saved)> done) { queue({false, std::move(done)}); }

void SettingsSaver::saveUnderLock() { queue({true, {}}); }

void SettingsSaver::queue(Request request) {
  waiting_.push_back(std::move(request));
  startNext();
}

void SettingsSaver::startNext() {
  if (running_ || waiting_.empty()) return;
  std::vector<Request> batch = std::move(waiting_);
  waiting_.clear();
  // One request that needs the lock puts the whole batch's write under it.
  const bool underLock = std::any_of(batch.begin(), batch.end(), [](const Request& r) { return r.underLock; });
  running_ = true;
  worker_.run([write = backend_.prepareSave(underLock)](const dialogs::DialogWork&) { return write(); },
              [this, batch = std::move(batch)](bool saved) {
                // Cleared before the callbacks, so a save asked for inside one can start at once.
                running_ = false;
                for (const Request& request : batch) {
                  if (request.done) request.done(saved);
                }
                startNext();
              });
}

}  // namespace gui
