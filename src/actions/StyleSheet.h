// A compiled XSL style sheet of an XML action (libxslt). Loading is safe for
// files from outside: no network, no DTD, no entity expansion, for the sheet
// and for every sheet it includes or imports; transformations made with it
// may neither write files nor reach the network (the process's XSLT
// security preferences, set once by the first load), and their document()
// reads only inside the style sheet's folder and the input's folders. Every
// file is read only when it is a regular file of at most maxReadBytes,
// opened without blocking: a FIFO never holds the thread.
//
// Threads: a loaded sheet is immutable and may be shared; load may run on
// any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct _xmlDoc;
struct _xsltStylesheet;

namespace actions {

class StyleSheet {
 public:
  ~StyleSheet();
  StyleSheet(const StyleSheet&) = delete;
  StyleSheet& operator=(const StyleSheet&) = delete;

  // Loads and compiles the file; throws (fail flag) "Could not open external
  // stylesheet" when it cannot be read or parsed as XML, "Could not create
  // XSL Processor" when it is not a valid style sheet.
  static std::shared_ptr<const StyleSheet> load(const QString& path);

  static constexpr qint64 maxReadBytes = 64ll * 1024 * 1024;
  // The bytes of a regular file of at most maxReadBytes, opened without
  // blocking; nothing (with the reason) otherwise. The other XML documents
  // the actions read from paths a flow names are read through it too.
  static std::optional<QByteArray> readRegularFile(const QString& path, QString& reason);

  // The output of the sheet over `input`, as its xsl:output writes it.
  // `parameters`: name and XPath value pairs, then null (or null for none).
  // `inputFolders`: where the input lies, which document() may read besides
  // the sheet's folder; a document() elsewhere, or of a file that is not
  // regular, stops the transformation (Error 143) with the reason in the log.
  // Throws (fail flag) "Error 142: Could not put XML in processor" when no
  // transformation can be set up, "Error 143: Could not transform XML with
  // Style Sheet" when it fails, "Error 144: Could not get output from XSL
  // processor" when its output cannot be written out.
  QByteArray transform(_xmlDoc* input, const char** parameters = nullptr, const QStringList& inputFolders = {}) const;

  const QString& path() const { return path_; }
  _xsltStylesheet* sheet() const { return sheet_; }

 private:
  StyleSheet(QString path, _xsltStylesheet* sheet) : path_(std::move(path)), sheet_(sheet) {}

  QString path_;
  _xsltStylesheet* sheet_;
};

}  // namespace actions
