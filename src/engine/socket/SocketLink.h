// The socket link as the scheduler runs it: the client with the program's
// files, hot folders and request records behind it. A pass starts the link
// when it is enabled and not running (and reports the outcome in the status
// text); the stop of processing stops it.
//
// startWhenWanted runs on the scheduler's thread, stop on the thread that
// stops processing: the link's lock makes the two take turns.
#pragma once

#include "engine/socket/SocketClient.h"
#include "engine/socket/SocketLinkModel.h"
#include "engine/socket/SocketPdfTextEditor.h"
#include "engine/socket/SocketRequestRecords.h"

#include <mutex>

class SocketLink {
 public:
  // `services` gives the folders and the support text; the link adds its
  // request records and the model behind the files and hot folders.
  SocketLink(SocketLinkSettings settings, SocketLinkServices services, ModelServices& model);

  void startWhenWanted();
  void stop();
  // Settings changed in the Options: the next start uses them.
  void setSettings(SocketLinkSettings settings);
  const CSocketClient& client() const { return client_; }
  // The InDesign worker's handler of "indesign" requests (empty: none).
  void setInDesignHandler(SocketRequestRecords::InDesignHandler handler) { records_.setInDesignHandler(std::move(handler)); }

 private:
  static SocketLinkServices withModel(SocketLinkServices services, SocketRequestRecords& records,
                                      const SocketLinkModel& model, SocketPdfEditor& editor);

  std::mutex lifecycle_;  // guards the start and stop of client_
  SocketPdfTextEditor pdfEditor_;
  SocketRequestRecords records_;
  SocketLinkModel model_;
  CSocketClient client_;
};
