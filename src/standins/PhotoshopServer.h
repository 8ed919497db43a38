// The application side of the Photoshop stand-in: the process that the
// program starts as its Photoshop (vandrel-photoshop) answers one request a
// line on its standard input with one reply a line on its standard output,
// both compact JSON:
//
//   {"call":"hello"}                               -> {"ok":true}
//   {"call":"setFlag","value":0}                   -> {"ok":true}
//   {"call":"actions"}                             -> {"ok":true,"names":[...]}
//   {"call":"execute","event":"Opn ","dialog":2,
//    "descriptor":{...}}                           -> {"ok":true,"result":{...}}
//   {"call":"quit"}                                -> {"ok":true}, then the process ends
//
// A failed call answers {"ok":false,"code":N,"description":...,"source":...}
// (an automation error); an event the application refuses answers a result
// descriptor with its message under "Msge". Events: "Opn " (key "null": the
// path), "Ply " (key "null": a reference to an action by name), "save"
// ("In  ": the path, "As  ": an object of the format's class), "Cls "
// (closes the newest document).
//
// Fault switches (StandinFaults.h): photoshop.crash ends the process at the
// first "Opn " and photoshop.hang lets it stop answering there, each once per
// program folder (a marker file there records that it happened, so the
// restarted application works); photoshop.start ends it before it answers
// anything.
#pragma once

#include "standins/PhotoshopActions.h"
#include "standins/PhotoshopDocument.h"

#include <QByteArray>
#include <QJsonObject>

#include <memory>
#include <vector>

namespace platform::standin {

class ActionDescriptor;

class PhotoshopServer {
 public:
  static constexpr qsizetype maxRequestBytes = 4 << 20;

  // `markerFolder`: where the once-only faults leave their markers.
  PhotoshopServer(PhotoshopActionSet actions, QString markerFolder);
  ~PhotoshopServer();

  // The reply to one request line; `quit` is set by a quit request.
  QByteArray handle(const QByteArray& line, bool& quit);

 private:
  QJsonObject call(const QJsonObject& request, bool& quit);
  ActionDescriptor execute(std::uint32_t event, const ActionDescriptor& parameters);
  PhotoshopDocument& activeDocument();
  // True the first time a once-only fault is met in this program folder.
  bool firstTime(const char* fault) const;

  PhotoshopActionSet actions_;
  QString markerFolder_;
  std::vector<std::unique_ptr<PhotoshopDocument>> documents_;
};

}  // namespace platform::standin
