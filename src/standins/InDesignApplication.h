// The object model of the InDesign stand-in: answers one request of the
// wire (standins/InDesignWire.h) at a time with the members the
// program's automation uses (application, documents, pages, text frames,
// text style ranges, tables and cells, links, layers, fonts, export
// presets and preferences). Object references name their object by ids
// (document, page, frame, table, cell, index), so a reference stays valid
// across an undo and names nothing once its document is closed.
//
// Every change (contents, sizes, scales, layer visibility, relink, update)
// is undoable: the document keeps a copy of its state from before each.
#pragma once

#include "standins/InDesignDocument.h"
#include "standins/InDesignFonts.h"
#include "standins/InDesignWire.h"

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace platform::standin {

struct InDesignOptions {
  QStringList fontFolders;
  bool systemFonts = true;
  QString faultsFile;  // InDesignFaults.h; empty: none
  QString fullName;    // the application's full name ('fnam')
};

// Error codes the stand-in raises, as the automation reports them.
namespace indesignerror {
constexpr std::uint32_t failed = 0x80004005u;          // E_FAIL
constexpr std::uint32_t memberNotFound = 0x80020003u;  // DISP_E_MEMBERNOTFOUND
constexpr std::uint32_t typeMismatch = 0x80020005u;    // DISP_E_TYPEMISMATCH
constexpr std::uint32_t badIndex = 0x8002000Bu;        // DISP_E_BADINDEX
constexpr std::uint32_t serverFault = 0x80010105u;     // RPC_E_SERVERFAULT
}  // namespace indesignerror

class InDesignApplication {
 public:
  explicit InDesignApplication(InDesignOptions options);
  ~InDesignApplication();
  InDesignApplication(const InDesignApplication&) = delete;
  InDesignApplication& operator=(const InDesignApplication&) = delete;

  wire::Reply handle(const wire::Request& request);

  struct OpenDocument;

 private:
  QJsonValue dispatch(const wire::Request& request);
  QJsonValue application(const wire::Request& request);
  QJsonValue collection(const QJsonObject& ref, const wire::Request& request);
  QJsonValue document(OpenDocument& document, const wire::Request& request);
  QJsonValue page(OpenDocument& document, const QJsonObject& ref, const wire::Request& request);
  QJsonValue frame(OpenDocument& document, const QJsonObject& ref, const wire::Request& request);
  QJsonValue range(OpenDocument& document, const QJsonObject& ref, const wire::Request& request);
  QJsonValue anchoredItem(OpenDocument& doc, const QJsonObject& ref, const wire::Request& request);
  QJsonValue link(OpenDocument& document, const QJsonObject& ref, const wire::Request& request);
  QJsonValue preferences(const QJsonObject& ref, const wire::Request& request);

  QJsonValue open(const QString& path);
  void close(OpenDocument& document, bool save, const QString& savingIn);
  void exportDocument(OpenDocument& document, const QJsonArray& arguments);
  OpenDocument& documentOf(const QJsonObject& ref);

  InDesignOptions options_;
  InDesignFonts fonts_;
  std::vector<std::unique_ptr<OpenDocument>> documents_;
  int nextDocumentId_ = 1;
  // Preferences by their member code ('DFpf', 'pjpP', ...): member -> value.
  QHash<QString, QHash<QString, QJsonValue>> preferences_;
};

}  // namespace platform::standin
