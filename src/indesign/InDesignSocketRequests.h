// The "indesign" requests of the socket link, served for the server-side
// component on the request's own thread: a query whether the document an
// import stored under an item code is open (and its closing), a request to
// have it opened, and change sets, which the InDesign worker applies while
// this thread waits. The request names only an item code and a project
// code; the document's path and name come from the stored item, never from
// the request.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CInDesign;
struct SocketRequestRecord;

namespace indesign {

// The InDesign fields an import stored for an item.
struct StoredInDesignDocument {
  std::optional<QString> path;      // "InDesign filepath"
  std::optional<QString> name;      // the document's name
  std::optional<QString> language;  // "InDesign Language ID"
};

struct InDesignRequestEnvironment {
  // The stored item (item code, project code) without creating one; none
  // when there is no such item.
  std::function<std::optional<StoredInDesignDocument>(const QString& itemCode, const QString& projectCode)> findItem;
  // The folder of activation files (`indesignactivation`), read per request.
  std::function<QString()> activationFolder;
  QString previewFolder;  // the socket link's temp folder
  // The longest wait for the worker (the original waited without a bound).
  std::uint32_t waitTimeoutMs = 600'000;
};

class InDesignSocketRequests {
 public:
  InDesignSocketRequests(std::weak_ptr<CInDesign> worker, InDesignRequestEnvironment environment);

  // Serves one "indesign" element: appends its results to `replyText` and
  // sets the record's GUID and preview path as the request needs. Throws
  // CWException with the text of the reply's error.
  void handle(SocketRequestRecord& record, const QByteArray& element, QString& replyText);

 private:
  std::weak_ptr<CInDesign> worker_;
  InDesignRequestEnvironment environment_;
};

}  // namespace indesign
