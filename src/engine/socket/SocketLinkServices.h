// What the socket link asks of the rest of the program. The model and the
// workers implement these as they are built; tests give fakes. Every call may
// come from a request's own thread, so implementations take their own locks.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// One request record: what a later "guid" request streams and what the reply
// header carries (status and text).
struct SocketRequestRecord {
  QUuid guid = QUuid::createUuid();  // null: nothing to fetch
  QString path;                      // the file a "guid" request streams
  QString folder;
  QString name;
  QString projectCode;
  QString text;                      // reply header text (ANSI on the wire)
  int status = 2;
  bool preview = false;
};

// A file Vandrel holds, in work or waiting, found by its md5.
struct SocketFileEntry {
  QString path;  // where its bytes are now (the temporary copy)
  QString name;
  QString folder;
  QString projectCode;
};

// Files in work or waiting. Only these can be served: a request names an md5,
// never a path.
class SocketFileSource {
 public:
  virtual ~SocketFileSource() = default;
  // The waiting file with this md5 (ignoring case), else the last file in work
  // in the waiting state with it.
  virtual std::optional<SocketFileEntry> findByMd5(const QString& md5) const = 0;
};

// The destination of a wait action that an "edit" request writes into.
struct SocketWaitAction {
  QString destinationFolder;
  bool destinationIsFtp = false;
};

// The hot folders and their wait actions, for "edit" requests.
class SocketHotFolders {
 public:
  virtual ~SocketHotFolders() = default;
  // True when a hot folder has this path (ignoring case).
  virtual bool hasFolder(const QString& path) const = 0;
  // The last action of the folder's templates whose wait status is `status`.
  virtual std::optional<SocketWaitAction> findWaitAction(const QString& folderPath, int status) const = 0;
};

// Writes a copy of a PDF with the texts an "edit" element replaces.
class SocketPdfEditor {
 public:
  virtual ~SocketPdfEditor() = default;
  // Reads the replacements from `element` (the request's XML element), writes
  // the changed copy of `source` to `target` whole or not at all, returns its
  // warnings (empty when none). Throws a CWException on failure.
  virtual QString changeText(const QString& source, const QString& target, const QByteArray& element) = 0;
};

// The request queue the records live in (the InDesign worker's queue once it
// exists) and the "indesign" requests it serves.
class SocketRequestQueue {
 public:
  virtual ~SocketRequestQueue() = default;
  // Appends a copy of the record; later "guid" requests find it.
  virtual void addChangeRequest(const SocketRequestRecord& record) = 0;
  // The newest record with this GUID.
  virtual std::optional<SocketRequestRecord> findRequest(const QUuid& guid) const = 0;
  // Serves an "indesign" element: adds its results to `replyText`, may change
  // the record; throws a CWException when it cannot.
  virtual void handleInDesign(SocketRequestRecord& record, const QByteArray& element, QString& replyText) = 0;
};

struct SocketLinkServices {
  SocketRequestQueue* requests = nullptr;  // required
  const SocketFileSource* files = nullptr;
  const SocketHotFolders* hotFolders = nullptr;
  SocketPdfEditor* pdfEditor = nullptr;
  // Support information with the versions of the auxiliary files.
  std::function<QString()> supportInfo;
  // Captures the main window into a JPEG (quality 85) at the path; false when
  // there is no window to capture.
  std::function<bool(const QString& jpegPath)> captureScreenshot;
  // Folder of screenshots and previews ("Socket_temp" in the program folder).
  QString tempFolder;
  // Folder for copies of the frames ("packages" in the program folder); empty: none.
  QString packagesFolder;
  // Told when a start reached neither the component nor its URL (the
  // program reports Quorvane error 8); empty: nobody is told.
  std::function<void()> componentUnreachable;
};
