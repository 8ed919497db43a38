/*
 * Supports choosing an internal style sheet from a project file and trying an action's style sheet
 * on a sample XML file. For a trial, the sample is read with a way to cancel, parsed, transformed,
 * and the result parsed again and optionally checked against schemas. Failures in these steps
 * travel as exceptions until transformSample turns them into text for the output field. The test
 * dialog runs that whole chain as work under a wait window, and puts the text in its own control
 * afterwards.
 */
#include "dialogs/xmlpages/StyleSheetDialogs.h"

#include "actions/StyleSheet.h"
#include "actions/XmlDocument.h"
#include "actions/quorvane/AXMLQuorvane.h"
#include "app/CWException.h"
#include "dialogs/messages/CWaitDlg.h"
#include "model/xml/SchemaCollection.h"
#include "platform/UniqueFd.h"
#include "platform/net/CancelToken.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <libxml/tree.h>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

namespace dialogs {

namespace {

// A sample larger than this is not read (the dialog holds it whole).
constexpr qint64 maxSampleBytes = 64 * 1024 * 1024;

// The loop walks siblings and the recursion walks children, so elements at any depth are found. An
// element is added before its descendants, which gives document order.
void collectImportXsl(const xmlNode* node, std::vector<ImportXsl>& found) {
  for (const xmlNode* child = node; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (xmlStrcmp(child->name, BAD_CAST "import_xsl") == 0) {
      ImportXsl entry;
      // xmlGetProp returns an allocated copy that must be released with xmlFree, or null when the
      // attribute is absent. In that case the entry keeps its empty name or its id of 0.
      if (xmlChar* name = xmlGetProp(child, BAD_CAST "name")) {
        entry.name = QString::fromUtf8(reinterpret_cast<const char*>(name));
        xmlFree(name);
      }
      if (xmlChar* id = xmlGetProp(child, BAD_CAST "id")) {
        // Blanks around the number are tolerated, so " 12 " gives 12. Text that is not an unsigned
        // number gives 0.
        entry.id = QString::fromUtf8(reinterpret_cast<const char*>(id)).trimmed().toUInt();
        xmlFree(id);
      }
      found.push_back(entry);
    }
    collectImportXsl(child->children, found);
  }
}

// The transformation's own failures carry the run's error numbers; the
// dialog shows their texts alone.
QString withoutErrorNumber(const QString& message) {
  // Only a prefix at the very start is removed: "Error 12: Bad sheet" becomes "Bad sheet".
  static const QRegularExpression number(QStringLiteral("^Error \\d+: "));
  return QString(message).remove(number);
}

// Thrown when the wait was cancelled: nothing is shown.
struct Stopped {};

// The sample's bytes, read without blocking so that a stop ends a wait on
// a file that gives nothing (a FIFO without a writer, a pipe that stalls).
QByteArray readSample(const QString& path, const std::stop_token& stop) {
  if (path.isEmpty()) throwW("Could not open file");
  // O_NONBLOCK also matters for the open itself, which would otherwise hang on a FIFO until a
  // writer appears.
  const platform::UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  // A directory can be opened for reading, so it has to be turned away explicitly.
  if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || S_ISDIR(status.st_mode)) throwW("Could not open file");
  // Refuses a large regular file before reading it. A pipe does not report its full length here,
  // so the loop counts the bytes again.
  if (status.st_size > maxSampleBytes) throwW("File is too large to test (more than %lld bytes)", maxSampleBytes);
  platform::net::CancelToken cancelled;
  // Declared after the token so that it is destroyed first, and the callback can never reach a
  // token that is gone. If the stop was already requested, the callback runs right here.
  const std::stop_callback raise(stop, [&cancelled] { cancelled.raise(); });
  QByteArray bytes;
  char chunk[65536];
  for (;;) {
    // Waits without a time limit for either data or a stop. Polling must come before reading,
    // because a read from a FIFO without a writer returns 0 and would pass for the end of the
    // file.
    pollfd waits[] = {{fd.get(), POLLIN, 0}, {cancelled.fd(), POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throwW("Could not open file");
    }
    // Tested before the read, so a stop wins even when data is ready.
    if (waits[1].revents != 0) throw Stopped{};
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got < 0) throwW("Could not open file");
    if (got == 0) return bytes;
    // Checked before appending, so the buffer never grows past the limit.
    if (bytes.size() + got > maxSampleBytes) {
      throwW("File is too large to test (more than %lld bytes)", maxSampleBytes);
    }
    bytes.append(chunk, got);
  }
}

QString transformOrThrow(const actions::AXMLQuorvane& action, const QString& path, const SchemaCollection* schemas,
                         const std::stop_token& stop) {
  // The action's own check loads the sheet of both kinds from its file.
  if (action.styleSheetType == 0) throwW("No style sheet is chosen");
  const std::shared_ptr<const actions::StyleSheet> sheet = actions::StyleSheet::load(action.styleSheetFile);

  QByteArray bytes = readSample(path, stop);
  // Drops whatever precedes the first '<', such as a byte order mark or blank lines, since an XML
  // declaration must stand at the very start. Without any '<' the parser gets an empty array.
  const qsizetype start = bytes.indexOf('<');
  bytes = start < 0 ? QByteArray() : bytes.mid(start);
  actions::XmlParseError error;
  const actions::XmlDocumentPtr input = actions::parseXmlBytes(bytes, error);
  if (!input) throwW("Could not load XML error: %s", actions::getXMLParseErrorText(error));

  const QDate today = QDate::currentDate();
  // The value carries its own single quotes, and month and day are padded to two digits: month 3
  // and day 5 end it with 0305. The byte array must stay alive until the transform is done, as the
  // parameter list only points into it.
  const QByteArray date = QStringLiteral("'%1%2%3'")
                              .arg(today.year())
                              .arg(today.month(), 2, 10, QLatin1Char('0'))
                              .arg(today.day(), 2, 10, QLatin1Char('0'))
                              .toLatin1();
  const char* parameters[] = {"todaydate", date.constData(), nullptr};
  const QByteArray output = sheet->transform(input.get(), parameters, {QFileInfo(path).absolutePath()});

  // The output must itself be well-formed XML, even though its text is what gets returned. The
  // parsed form serves this check and the schemas.
  const actions::XmlDocumentPtr result = actions::parseXmlBytes(output, error);
  if (!result) throwW("Could not load output from XSL processor");
  if (schemas && !schemas->empty()) {
    if (const auto failure = schemas->validate(result.get())) {
      throwW("XML file could not be validated: %s (line %i pos %i source : )", failure->reason, failure->line,
             failure->column);
    }
  }
  return QString::fromUtf8(output);
}

}  // namespace

std::vector<ImportXsl> readImportXsl(const QString& projectsFile) {
  std::vector<ImportXsl> found;
  try {
    const actions::XmlDocumentPtr document = actions::loadXMLDocument(projectsFile);
    // The search starts at the root element itself, so a root named import_xsl counts too.
    collectImportXsl(xmlDocGetRootElement(document.get()), found);
  } catch (const CWException&) {
    throwW("Could not load projects.xml");
  }
  return found;
}

CSelectStylesheetDlg::CSelectStylesheetDlg(std::vector<ImportXsl> sheets, unsigned current)
    : CToolTipDlg(dialogIdSelect, false, QStringLiteral("Select Stylesheet"), {{sheetList, ControlKind::list, {}}}),
      sheets_(std::move(sheets)), chosen_(current) {
  // Sorting happens here once, because onInit and onOK both rely on list row and vector index
  // being the same. Sheets with equal names keep their document order.
  std::stable_sort(sheets_.begin(), sheets_.end(), [](const ImportXsl& a, const ImportXsl& b) {
    return QString::localeAwareCompare(a.name, b.name) < 0;
  });
}

void CSelectStylesheetDlg::onInit() {
  ControlState& list = control(sheetList);
  list.items.clear();
  list.current = -1;
  for (const ImportXsl& sheet : sheets_) {
    // With duplicate ids the first row in sorted order is selected. An id that is not in the list
    // leaves nothing selected.
    if (sheet.id == chosen_ && list.current < 0) list.current = int(list.items.size());
    list.items << sheet.name;
  }
}

void CSelectStylesheetDlg::onOK() {
  const int row = control(sheetList).current;
  // The negative test must come before the cast, which would turn -1 into a huge index. The chosen
  // id changes only once a valid row is confirmed.
  if (row < 0 || std::size_t(row) >= sheets_.size()) throwW("Please make a selection");
  chosen_ = sheets_[std::size_t(row)].id;
}

std::optional<QString> transformSample(const actions::AXMLQuorvane& action, const QString& path,
                                      const SchemaCollection* schemas, const std::stop_token& stop) {
  try {
    return transformOrThrow(action, path, schemas, stop);
  } catch (const CWException& failed) {
    // A failure is returned in the same way as a successful output, so the caller cannot tell them
    // apart by type.
    return withoutErrorNumber(failed.message());
  } catch (const Stopped&) {
    return std::nullopt;
  }
}

// The action, runner and prompts are held by reference and the schemas by pointer, so they must
// outlive the dialog.
CTestStylesheetDlg::CTestStylesheetDlg(const actions::AXMLQuorvane& action, const SchemaCollection* schemas,
                                       DialogRunner& runner, Prompts& prompts, QWidget* parent)
    : CToolTipDlg(dialogIdTest, true, QStringLiteral("Test Style Sheet"),
                  {{pathEdit, ControlKind::edit, QStringLiteral("Test XML")},
                   {transformButton, ControlKind::button, QStringLiteral("Transform")},
                   {0, ControlKind::group, QStringLiteral("Output")},
                   {outputText, ControlKind::multiLine, {}}}),
      action_(action), schemas_(schemas), runner_(runner), prompts_(prompts), parent_(parent) {}

void CTestStylesheetDlg::onCommand(int id) {
  if (id != transformButton) return;
  const QString path = text(pathEdit).trimmed();
  // The sample is read and transformed on the wait window's worker: a
  // large sample or a file that never ends must not stop the windows.
  const std::optional<QString> output = runWait(
      QStringLiteral("Transform"), QStringLiteral("Transforming %1").arg(path),
      [this, path](const DialogWork& work) {
        // The work has to return plain text, so a stopped read becomes an empty string here.
        return transformSample(action_, path, schemas_, work.stopToken()).value_or(QString());
      },
      runner_, prompts_, parent_);
  // Without a result from the wait, the previous output stays on show.
  if (!output) return;
  setText(outputText, *output);
  requestPush();
}

// Only the first dropped file is used, so the list must not be empty. The path is cut to 499
// characters.
void CTestStylesheetDlg::onDropFiles(const QStringList& paths) { setText(pathEdit, paths.front().left(499)); }

QString CTestStylesheetDlg::getToolTipText(int controlId) const {
  switch (controlId) {
    case pathEdit:
      // Shown as written: a tooltip takes no mnemonics, so "&&" would show doubled.
      return QStringLiteral("Full path to XML file to transform - you can drag & drop a file here");
    case transformButton:
      return QStringLiteral("Apply style sheet to XML file");
    case outputText:
      return QStringLiteral("Output form transform");
    default:
      return CToolTipDlg::getToolTipText(controlId);
  }
}

}  // namespace dialogs
