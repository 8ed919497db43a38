/*
 * Wires the client to the program's records, files, hot folders and PDF editor, and starts and
 * stops it. Both run under one lock, so a stop waits for a start in progress. A failed start shows
 * in the status text, and a later call may try again.
 */
#include "engine/socket/SocketLink.h"

#include "engine/socket/StatusText.h"
#include "model/settings/ModelServices.h"

// The client keeps pointers to the members declared before it, so client_ must stay last: it is
// then built after them and destroyed first.
SocketLink::SocketLink(SocketLinkSettings settings, SocketLinkServices services, ModelServices& model)
    : pdfEditor_(model.flowModel.pdfFonts), model_(model), client_(std::move(settings), withModel(std::move(services), records_, model_, pdfEditor_)) {}

SocketLinkServices SocketLink::withModel(SocketLinkServices services, SocketRequestRecords& records,
                                         const SocketLinkModel& model, SocketPdfEditor& editor) {
  services.requests = &records;
  // An editor supplied by the caller wins; the other three pointers are replaced.
  if (!services.pdfEditor) services.pdfEditor = &editor;
  services.files = &model;
  services.hotFolders = &model;
  return services;
}

void SocketLink::startWhenWanted() {
  std::lock_guard lock(lifecycle_);
  if (!client_.settings().enabled || client_.IsRunning()) return;
  if (client_.start()) {
    socketlink::setStatusText(QStringLiteral("Vandrel connected to webserver for user download"));
  } else {
    socketlink::setStatusText(QStringLiteral("Vandrel NOT connected to webserver for user download"));
  }
}

void SocketLink::stop() {
  std::lock_guard lock(lifecycle_);
  client_.stop();
}

void SocketLink::setSettings(SocketLinkSettings settings) {
  std::lock_guard lock(lifecycle_);
  client_.setSettings(std::move(settings));
}
