// The program's side of the Photoshop stand-in's automation interface: the
// application object (made from a class id as COM makes a local server's
// object), its control object that executes events, and the descriptors
// and references the events take (PhotoshopDescriptor.h).
//
// Linux mapping: the class's local server is the program registered in
// registry.ini under "HKEY_CLASSES_ROOT\CLSID\{class id}\LocalServer32"
// (default value "@"); the built-in class of Photoshop.Application falls back
// to the stand-in beside the program when nothing is registered. The
// application is a child process (PhotoshopServer.h) on a socket pair, so
// that a crash or a hang of the application ends only that process. Every
// call waits at most the call time limit; a process that ended or did not
// answer in time gives an AutomationError, and the object is dead from then
// on (every later call fails at once, as calls on a crashed server do).
// Not thread-safe: one thread (the Photoshop worker) uses an application.
#pragma once

#include "platform/Spawn.h"
#include "standins/PhotoshopDescriptor.h"
#include "standins/StandinFaults.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace platform {
class IniProfile;
}

namespace platform::standin {

// Results of making the object and of the calls (COM's codes).
inline constexpr unsigned long classNotRegistered = 0x80040154ul;  // REGDB_E_CLASSNOTREG
inline constexpr unsigned long serverExecFailure = 0x80080005ul;   // CO_E_SERVER_EXEC_FAILURE
inline constexpr unsigned long serverDisconnected = 0x80010108ul;  // RPC_E_DISCONNECTED
inline constexpr unsigned long callTimedOut = 0x8001011Ful;        // RPC_E_TIMEOUT

// Photoshop.Application's class when the registry names none.
inline constexpr char photoshopDefaultClassId[] = "{6DECC242-87EF-11CF-86B4-444553540000}";

class PhotoshopApplication;

class PhotoshopControl {
 public:
  explicit PhotoshopControl(PhotoshopApplication& application) : application_(&application) {}
  // Executes an event; the result descriptor may be empty. Throws AutomationError.
  ActionDescriptor executeAction(std::uint32_t event, const ActionDescriptor& descriptor, int dialogMode);

 private:
  PhotoshopApplication* application_;
};

class PhotoshopApplication {
 public:
  struct Options {
    QString defaultProgram;  // the stand-in for the built-in class
    std::uint32_t callTimeoutMs = 600'000;
    std::uint32_t startTimeoutMs = 60'000;
  };

  // Makes the object of `classId` (a GUID text in braces); throws
  // AutomationError with the creation result.
  static std::unique_ptr<PhotoshopApplication> create(const QString& classId, IniProfile& registry,
                                                      const Options& options);
  ~PhotoshopApplication();
  PhotoshopApplication(const PhotoshopApplication&) = delete;
  PhotoshopApplication& operator=(const PhotoshopApplication&) = delete;

  // The application's one flag that the program sets (its meaning is the application's).
  void setFlag(int value);
  // The names of the recorded actions, in the application's order.
  QStringList actionNames();
  // Asks the application to quit; its process is ended in any case.
  void quit();
  PhotoshopControl makeControl();
  ActionDescriptor makeDescriptor();
  ActionReference makeReference();
  // The application's process id, 0 once it ended.
  pid_t processId() const;
  // Ends the application's process group (the kill of a hung application).
  void terminate();

 private:
  friend class PhotoshopControl;
  PhotoshopApplication(std::unique_ptr<SpawnedProcess> process, int socket, std::uint32_t callTimeoutMs);
  // One request and its reply; throws AutomationError.
  QJsonObject call(const QJsonObject& request, std::uint32_t timeoutMs);
  QJsonObject call(const QJsonObject& request) { return call(request, callTimeoutMs_); }
  [[noreturn]] void die(const std::string& why, unsigned long code);
  void checkAlive() const;

  std::unique_ptr<SpawnedProcess> process_;
  int socket_ = -1;
  std::uint32_t callTimeoutMs_;
  QByteArray pending_;  // bytes read past the last reply
};

}  // namespace platform::standin
