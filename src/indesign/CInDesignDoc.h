// One InDesign document that the InDesign worker keeps open between jobs:
// opened without a window, its missing fonts installed from the font
// library, its Mac links relinked through the Mac path mappings, its
// out-of-date links updated, its layers remembered and warnings collected
// for the operator; closed and saved with a time-stamp comment.
//
// Only the worker's thread calls a document's operations; the worker's
// documentsLock guards its place in the worker's list.
#pragma once

#include "indesign/InDesignObjects.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class CInDesign;

struct pageRecord {
  int pageNumber = 0;  // 1-based position in the document
  QString label;       // the page's item-code text
  QString pageName;    // section name followed by page name

  // The output name for the page: `fileName` with its item-code span
  // [codeStart, codeEnd] replaced by `replacement` (none: the label), cut at
  // its last "." after position 1, then "." and `extension`; `targetFolder`
  // in front as it stands.
  QString makeFileName(const QString& targetFolder, const QString& fileName, int codeStart, int codeEnd,
                       const QString& extension, const std::optional<QString>& replacement = std::nullopt) const;
};

class CInDesignDoc {
 public:
  CInDesignDoc(CInDesign& owner, QString path);
  // Closes the document when it is still open (saving it when saveOnClose is set).
  ~CInDesignDoc();
  CInDesignDoc(const CInDesignDoc&) = delete;
  CInDesignDoc& operator=(const CInDesignDoc&) = delete;

  // Opens the document when it is not open, then checks its fonts and
  // links. Throws CWException "Could not open indesign document" (details in
  // errorText) when InDesign cannot open it.
  void Open();
  void checkFonts();
  // Closes in InDesign, saving when `save` is set. After a server fault of
  // the application the document is only forgotten.
  void Close(bool save);
  // Saves to `target`, or to the document's own path when empty.
  void saveIndesign(const QString& target = {});
  bool isOpen() const { return document_.has_value(); }
  // Forgets the InDesign document without a call (its application is gone).
  void forget() { document_.reset(); }
  const indesign::IdDocument& document() const { return *document_; }

  CInDesign& owner;
  bool saveChange = false;
  int currentFrameId = 0;
  int changeCount = 0;
  QString path;
  QString fileName;
  QString itemAlias;
  QString errorText;
  QString warnings;
  QString previewPath;
  QString lastDispatch;
  QStringList projectCodes;
  QStringList layerNames;  // last layer first
  bool saveOnClose = false;
  int pageCount = 0;
  std::uint32_t lastResult = 0;
  std::uint32_t lastComError = 0;
  // Set at creation, so the idle and memory checks never read an unset time.
  std::uint64_t lastUse;
  std::vector<pageRecord> pages;

 private:
  void checkLinks();
  QString versionComment() const;

  std::optional<indesign::IdDocument> document_;
};
