// The one way workers speak to the main window. Codes are the system's GUI
// message codes (platform/GuiMessages.h: WM_USER+1 with a code and an object;
// WM_USER+2 with a record).
// Implementations: the Qt main window (posted events, blocking invoke for
// "sent" codes), headless (service mode: logs or ignores), and a recorder in
// tests. Never send while holding the active-files or the log lock.
#pragma once

#include "platform/GuiMessages.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <variant>

// The objects messages carry, by their own types. The channel only hands
// them on: it never reads them, so the types are declared, not included.
class CSocketSendData;
class FlowNode;
class PublishedFile;
class QImage;
class QWidget;

// One GUI request record {node or window, value, data, text}; the receiver owns it.
struct logEntryType {
  // Records 11, 14 and 18: the flow node the record is about.
  FlowNode* node = nullptr;
  // Record 21: the window to create.
  QWidget* window = nullptr;
  int value = 0;
  std::int64_t data = 0;
  QString text;
};

namespace platform {

// The object of a WM_USER+1 message: none; an object that outlives the message (a flow node, the image a sender
// waits on, a window, a socket request whose sender waits for its row to
// go); or a file in work, which travels by its id and, for a new row, with
// its published side (model/files/FileStatus.h), never by its address: the
// file may go while the message is on its way.
class GuiObject {
 public:
  GuiObject() = default;
  GuiObject(std::nullptr_t) {}                                      // NOLINT: no object
  GuiObject(FlowNode* node) : object_(node) {}                      // NOLINT: codes 10, 12, 13, 17
  GuiObject(const CSocketSendData* request) : object_(request) {}  // NOLINT: codes 5 and 7
  GuiObject(QImage* image) : object_(image) {}                      // NOLINT: code 24
  GuiObject(QWidget* window) : object_(window) {}                   // NOLINT: code 22
  static GuiObject file(std::uint64_t id, std::shared_ptr<const PublishedFile> published = {}) {
    GuiObject object;
    object.fileId_ = id;
    object.published_ = std::move(published);
    return object;
  }

  // Each null when the message carries another kind of object.
  FlowNode* node() const { return get<FlowNode*>(); }
  const CSocketSendData* socketRequest() const { return get<const CSocketSendData*>(); }
  QImage* image() const { return get<QImage*>(); }
  QWidget* window() const { return get<QWidget*>(); }
  // A file's id; 0: not a file.
  std::uint64_t fileId() const { return fileId_; }
  const std::shared_ptr<const PublishedFile>& published() const { return published_; }

 private:
  template <class T>
  T get() const {
    const T* held = std::get_if<T>(&object_);
    return held ? *held : nullptr;
  }

  std::variant<std::monostate, FlowNode*, const CSocketSendData*, QImage*, QWidget*> object_;
  std::uint64_t fileId_ = 0;
  std::shared_ptr<const PublishedFile> published_;
};

enum class MessageBoxResult : int { ok = 1, cancel = 2, abort = 3, retry = 4, ignore = 5, yes = 6, no = 7 };

class GuiChannel {
 public:
  virtual ~GuiChannel() = default;

  // WM_USER+1, posted: returns at once.
  virtual void post(GuiMessage code, GuiObject object) = 0;
  // WM_USER+1, sent: waits for the window's answer (0 when there is no window).
  virtual std::intptr_t send(GuiMessage code, GuiObject object) = 0;
  // WM_USER+2: the record travels to the window, which frees it.
  virtual void postRecord(GuiRecord code, std::unique_ptr<logEntryType> record) = 0;
  // A message box. Blocks only where an operator can answer (the GUI thread of
  // a window session); elsewhere it returns `fallback` at once.
  virtual MessageBoxResult messageBox(const QString& text, int style, MessageBoxResult fallback) = 0;
  // True when a window exists to show things.
  virtual bool hasWindow() const = 0;
  // False when nothing in the process reads what files in work publish for
  // the window (File::publishStatus): the service's files publish nothing.
  virtual bool readsFileRecords() const { return true; }
};

// What guiChannel() hands out: the channel, owned jointly for as long as the
// handle lives, so a channel replaced meanwhile (the main window closing, a
// test's recorder) is freed only after the last call through it returned.
class GuiChannelRef {
 public:
  explicit GuiChannelRef(std::shared_ptr<GuiChannel> channel) : channel_(std::move(channel)) {}
  void post(GuiMessage code, GuiObject object) const { channel_->post(code, std::move(object)); }
  std::intptr_t send(GuiMessage code, GuiObject object) const { return channel_->send(code, std::move(object)); }
  void postRecord(GuiRecord code, std::unique_ptr<logEntryType> record) const {
    channel_->postRecord(code, std::move(record));
  }
  MessageBoxResult messageBox(const QString& text, int style, MessageBoxResult fallback) const {
    return channel_->messageBox(text, style, fallback);
  }
  bool hasWindow() const { return channel_->hasWindow(); }
  bool readsFileRecords() const { return channel_->readsFileRecords(); }

 private:
  std::shared_ptr<GuiChannel> channel_;
};

// The channel of the process; headless until the main window installs its own.
GuiChannelRef guiChannel();
// Installs `channel` (null restores headless) and returns the previous one,
// which callers still holding it keep alive.
std::shared_ptr<GuiChannel> setGuiChannel(std::shared_ptr<GuiChannel> channel);

// No window: posts are dropped, sends answer 0, message boxes answer the fallback.
// The service installs one that reads no file records (`recordsRead`
// false); the process starts with one that does, for whatever window comes.
class HeadlessGuiChannel : public GuiChannel {
 public:
  explicit HeadlessGuiChannel(bool recordsRead = true) : recordsRead_(recordsRead) {}
  void post(GuiMessage, GuiObject) override {}
  std::intptr_t send(GuiMessage, GuiObject) override { return 0; }
  void postRecord(GuiRecord, std::unique_ptr<logEntryType>) override {}
  MessageBoxResult messageBox(const QString&, int, MessageBoxResult fallback) override { return fallback; }
  bool hasWindow() const override { return false; }
  bool readsFileRecords() const override { return recordsRead_; }

 private:
  bool recordsRead_;
};

}  // namespace platform
