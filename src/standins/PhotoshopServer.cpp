/*
 * Answers each JSON request line with one JSON reply line and keeps the open documents as a stack
 * whose last element is the active one. A line passes from handle to call, and events go on to
 * execute, which works on the documents through PhotoshopDocument. Errors take two ways back: a
 * PhotoshopError from an event becomes a successful reply with a message in its result, while an
 * AutomationError makes the whole call fail. Playing, saving and closing need an earlier
 * successful open.
 */
#include "standins/PhotoshopServer.h"

#include "standins/PhotoshopDescriptor.h"
#include "standins/StandinFaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

#include <unistd.h>

namespace platform::standin {
namespace {

constexpr unsigned long unknownCall = 0x80020003ul;  // DISP_E_MEMBERNOTFOUND

// The code travels as a double because it can exceed a signed 32-bit number: 0x80020003 is
// 2147614723, which a double holds exactly.
QJsonObject failure(const AutomationError& error) {
  return {{QStringLiteral("ok"), false},
          {QStringLiteral("code"), double(error.code())},
          {QStringLiteral("description"), QString::fromStdString(error.what())},
          {QStringLiteral("source"), QStringLiteral("Adobe Photoshop")}};
}

ActionDescriptor message(const QString& text) {
  ActionDescriptor result;
  result.putString(charId("Msge"), text);
  return result;
}

}  // namespace

PhotoshopServer::PhotoshopServer(PhotoshopActionSet actions, QString markerFolder)
    : actions_(std::move(actions)), markerFolder_(std::move(markerFolder)) {}

PhotoshopServer::~PhotoshopServer() = default;

// `quit` is only ever set to true here, so the caller must start it as false.
QByteArray PhotoshopServer::handle(const QByteArray& line, bool& quit) {
  QJsonObject reply;
  try {
    QJsonParseError error;
    const QJsonDocument request = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !request.isObject()) {
      throw AutomationError("The request is not a JSON object", unknownCall);
    }
    reply = call(request.object(), quit);
  } catch (const AutomationError& e) {
    reply = failure(e);
  }
  return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

QJsonObject PhotoshopServer::call(const QJsonObject& request, bool& quit) {
  const QString name = request.value(QStringLiteral("call")).toString();
  QJsonObject reply{{QStringLiteral("ok"), true}};
  // The value sent with setFlag is not looked at; the call is merely acknowledged.
  if (name == QLatin1String("hello") || name == QLatin1String("setFlag")) return reply;
  if (name == QLatin1String("quit")) {
    quit = true;
    return reply;
  }
  if (name == QLatin1String("actions")) {
    QJsonArray names;
    for (const PhotoshopAction& action : actions_.actions) names.append(action.name);
    reply.insert(QStringLiteral("names"), names);
    return reply;
  }
  if (name == QLatin1String("execute")) {
    const std::optional<std::uint32_t> event = charIdOf(request.value(QStringLiteral("event")).toString());
    if (!event) throw AutomationError("The event is not a four-character code", unknownCall);
    const ActionDescriptor parameters = ActionDescriptor::fromJson(request.value(QStringLiteral("descriptor")).toObject());
    ActionDescriptor result;
    // The descriptor is parsed before this block, so a malformed one fails the call instead of
    // producing a "Msge" result.
    try {
      result = execute(*event, parameters);
    } catch (const PhotoshopError& e) {
      result = message(e.message());
    }
    reply.insert(QStringLiteral("result"), result.toJson());
    return reply;
  }
  throw AutomationError("Unknown call " + name.left(40).toStdString(), unknownCall);
}

// The reference stays valid while more documents are opened, since the vector holds pointers, but
// ends when that document is closed.
PhotoshopDocument& PhotoshopServer::activeDocument() {
  if (documents_.empty()) throw PhotoshopError(QStringLiteral("The command is not currently available: no document is open."));
  return *documents_.back();
}

ActionDescriptor PhotoshopServer::execute(std::uint32_t event, const ActionDescriptor& parameters) {
  if (event == charId("Opn ")) {
    // firstTime has created the marker before abort runs, so the restarted process finds it and
    // opens the file normally.
    if (faultSwitchOn("photoshop.crash") && firstTime("crash")) std::abort();
    if (faultSwitchOn("photoshop.hang") && firstTime("hang")) {
      for (;;) ::pause();
    }
    // The constructor throws before anything is pushed, so a failed open leaves the previous
    // document active.
    documents_.push_back(std::make_unique<PhotoshopDocument>(parameters.getPath(charId("null"))));
  } else if (event == charId("Ply ")) {
    const ActionReference reference = parameters.getReference(charId("null"));
    // A reference of any class but "Actn" counts as an unknown action. This is settled before the
    // document is asked for, so with neither present the action's message is the one reported.
    const PhotoshopAction* action = reference.classCode() == charId("Actn") ? actions_.find(reference.name()) : nullptr;
    if (!action) {
      throw PhotoshopError(
          QStringLiteral("The object \"action \"%1\"\" is not currently available.").arg(reference.name()));
    }
    PhotoshopDocument& document = activeDocument();
    for (const PhotoshopStep& step : action->steps) document.apply(step);
  } else if (event == charId("save")) {
    // Only the class of the "As  " object selects the format; the descriptor inside it is ignored.
    const std::uint32_t formatClass = parameters.getObject(charId("As  ")).first;
    activeDocument().save(parameters.getPath(charId("In  ")), formatClass);
  } else if (event == charId("Cls ")) {
    // Called for its exception alone: pop_back on an empty vector would be undefined behaviour.
    activeDocument();
    documents_.pop_back();
  } else {
    throw PhotoshopError(QStringLiteral("The command \"%1\" is not currently available.").arg(charIdText(event)));
  }
  return {};
}

// Opening for writing creates the empty marker. If that fails the answer is false, so the fault is
// skipped rather than repeated at every restart.
bool PhotoshopServer::firstTime(const char* fault) const {
  QFile marker(QDir(markerFolder_).filePath(QStringLiteral("photoshop-%1.done").arg(QLatin1String(fault))));
  if (marker.exists()) return false;
  return marker.open(QIODevice::WriteOnly);
}

}  // namespace platform::standin
