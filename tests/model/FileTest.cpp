/*
 * Tests the record of a file on its way through a flow, the XML in which the list of such records
 * is kept, and the list that hands them to workers. A record points to a template node, whose
 * current action decides the state and the worker queue that queueForWorker() gives it. Wake
 * handlers, the GUI channel, the clock and the model instance are process-wide, so tests that
 * replace one put the former or an empty one back. Tests that work on an ActiveFiles list hold its
 * lock and empty it before they end.
 */
#include "SampleFlow.h"

#include "app/Logs.h"
#include "model/ActiveFiles.h"
#include "model/CSave.h"
#include "model/FileQueues.h"
#include "model/FilesXml.h"
#include "model/FoundFile.h"
#include "model/XmlAttributes.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Counts the wakes of every queue while it lives.
struct WakeCounter {
  // The handlers capture this, so a counter must stay where it was built, and its destructor has
  // to take them out again. Otherwise a later queueForWorker() would write into a dead object. The
  // casts rely on the queue values running from 0 up to count.
  WakeCounter() {
    for (int q = 0; q < int(FileQueue::count); ++q) {
      setFileQueueWake(FileQueue(q), [this, q] { ++wakes[FileQueue(q)]; });
    }
  }
  ~WakeCounter() {
    for (int q = 0; q < int(FileQueue::count); ++q) setFileQueueWake(FileQueue(q), {});
  }
  // A queue gets an entry when it is first woken or first looked up. Reading the count of an
  // untouched queue therefore gives 0 and adds an entry.
  std::map<FileQueue, int> wakes;
};

struct FileFixture {
  SampleFlow s;
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  FolderNode& out = s.folder(QStringLiteral("/hot/out/"));
  FlowGroup& flow = s.flow(QStringLiteral("Prepress"));
  // The lambda is called at once while the members are initialised. It uses s, in and flow, so
  // these must stay declared above it.
  templateType& node = [&]() -> templateType& {
    addFlowNode(flow, in);
    return s.templateNode(in, s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  }();

  // The record belongs to the caller and is in no list yet. A null template stands for a file
  // without an action.
  std::unique_ptr<File> file(const QString& name, templateType* templ) {
    auto f = std::make_unique<File>();
    f->name = name;
    f->folder = QStringLiteral("/hot/in/");
    f->fileTemplate = templ;
    return f;
  }
};

}  // namespace

TEST(File, QueueForWorkerPicksTheQueueOfTheCurrentAction) {
  struct Case {
    int kind;
    int subType;
    int state;
    FileQueue queue;
  };
  const Case cases[] = {
      {actionImport, importInDesignDocument, fileInDesignQueue, FileQueue::inDesign},
      {actionImport, importInDesignLanguageId, fileInDesignQueue, FileQueue::inDesign},
      {actionImport, 1, fileReady, FileQueue::performAction},
      {actionConvert, convertPdfFromInDesign, fileInDesignQueue, FileQueue::inDesign},
      {actionConvert, convertPhotoshopAction, filePhotoshopQueue, FileQueue::photoShop},
      {actionConvert, convertPitstopPreflight, filePitstopQueue, FileQueue::pitstop},
      {actionConvert, 2, fileConvertQueue, FileQueue::convert},
      {actionUploadQuorvane, 0, fileReady, FileQueue::performAction},
      {actionMoveCopyFolder, 0, fileReady, FileQueue::performAction},
  };
  // Each case gets its own fixture, so the action added below is the first one of the node and
  // thus the current one.
  for (const Case& c : cases) {
    FileFixture f;
    WakeCounter counter;
    f.s.action(f.node, c.kind, false).convertType = c.subType;
    auto file = f.file(QStringLiteral("a.pdf"), &f.node);
    // A new record is already in fileReady. Without this line the rows that expect fileReady would
    // pass even if queueForWorker() changed nothing.
    file->setState(fileWaiting);
    file->queueForWorker();
    EXPECT_EQ(file->state(), c.state) << c.kind << "/" << c.subType;
    EXPECT_EQ(counter.wakes[c.queue], 1) << c.kind << "/" << c.subType;
    // The line above has looked up the expected queue, so one entry means that no other queue was
    // woken.
    EXPECT_EQ(counter.wakes.size(), 1u);
  }
}

TEST(File, ActionWorkerQueueingForItselfIsNotWoken) {
  FileFixture f;
  WakeCounter counter;
  auto file = f.file(QStringLiteral("a.pdf"), nullptr);  // no action: move/copy, the action worker
  {
    // Marks this thread as the action worker until the end of the block. A worker that queues a
    // file for itself is running already, so the state changes but no wake is sent; the same call
    // after the block does wake it.
    FileQueueThread mark(FileQueue::performAction);
    file->queueForWorker();
  }
  EXPECT_EQ(file->state(), fileReady);
  EXPECT_EQ(counter.wakes[FileQueue::performAction], 0);
  file->queueForWorker();
  EXPECT_EQ(counter.wakes[FileQueue::performAction], 1);
}

TEST(File, DeletingAFileWithARowRemovesTheRowFirst) {
  // setGuiChannel() takes ownership, and this pointer is kept just to read the recording. It may
  // be used until the previous channel is put back at the end.
  auto* channel = new testsupport::RecordingGuiChannel;
  auto previous = platform::setGuiChannel(std::unique_ptr<platform::GuiChannel>(channel));
  auto file = std::make_unique<File>();
  file->hasRow = true;
  // The address is saved before the record is deleted, because the message is compared with it
  // afterwards.
  void* record = file.get();
  file.reset();
  // A record without a row must send nothing, which is why one message in total is expected.
  auto noRow = std::make_unique<File>();
  noRow.reset();
  const auto messages = channel->messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].code, 7);
  EXPECT_EQ(messages[0].object, record);
  EXPECT_TRUE(messages[0].sent);
  platform::setGuiChannel(std::move(previous));
}

TEST(File, NewRecordStartsWithTheNoProjectPlaceholder) {
  File file;
  EXPECT_EQ(file.type, 16);
  EXPECT_TRUE(file.rowCurrent);
  // The pointer leads to a member of the same record, so it is tied to that record's address.
  EXPECT_EQ(file.groupKey, &file.projectCode);
  EXPECT_EQ(file.project, &FlowModel::instance().noProject);
  EXPECT_EQ(file.project->id, -3);
  EXPECT_EQ(FlowModel::instance().nullProject.name, QStringLiteral("Undefined Project"));
  EXPECT_EQ(file.activationTick(), File::noActivation);
}

TEST(File, SetTextCutsAndDetaches) {
  FileFixture f;
  f.s.action(f.node, actionUploadQuorvane, false);
  auto file = f.file(QStringLiteral("a.pdf"), &f.node);
  // "Error 5 : " has 10 characters, so the full text would be 2010 long and is cut to 1024. The
  // false leaves the template in place; setText() below passes true, which detaches it and records
  // the node to blame.
  file->logError(false, "Error %i : %s", 5, QString(2000, QLatin1Char('x')));
  EXPECT_EQ(file->message.size(), 1024);
  EXPECT_EQ(file->fileTemplate, &f.node);
  file->setText(QStringLiteral("gone"), true);
  EXPECT_EQ(file->fileTemplate, nullptr);
  EXPECT_EQ(file->message, QStringLiteral("gone"));
  ASSERT_NE(file->failNode, nullptr);
  EXPECT_EQ(file->failNode->type, nodeTypeAction);  // uploads are blamed on the action
}

TEST(File, ComparisonsIgnoreCase) {
  FileFixture f;
  auto a = f.file(QStringLiteral("page1.PDF"), &f.node);
  auto b = f.file(QStringLiteral("other.pdf"), &f.node);
  a->projectCode = QStringLiteral("ab");
  b->projectCode = QStringLiteral("AB");
  a->itemCode = QStringLiteral("x1");
  b->itemCode = QStringLiteral("X1");
  // The two names differ entirely and the codes differ in case, yet the records match. Template,
  // project code and item code are what they have in common.
  EXPECT_TRUE(a->matchesUpload(*b));
  b->fileTemplate = nullptr;
  EXPECT_FALSE(a->matchesUpload(*b));
  EXPECT_TRUE(a->isSameUpload(*b, 2, false));
  EXPECT_FALSE(a->isSameUpload(*b, 2, true));
  EXPECT_FALSE(a->isSameUpload(*b, 3, false));
  // With 0 as the second argument not even a record compared with itself counts as the same.
  EXPECT_FALSE(a->isSameUpload(*a, 0, false));
  EXPECT_FALSE(a->isSameUpload(*b, 7, false));
}

namespace {

QString filesXmlOf(const ActiveFiles& list) {
  CSave out;
  out.reset(0, true);
  writeFilesXml(out, list);
  return out.text();
}

// Reads a document back into a new list.
void readInto(ActiveFiles& list, const QString& document, const std::vector<templateType*>& templates) {
  // The records are moved into the list in document order, so positions in the list agree with
  // those in the file.
  for (auto& file : readFilesXml(document.toUtf8(), QStringLiteral("files.xml"), templates)) {
    list.append(std::move(file));
  }
}

}  // namespace

TEST(FilesXml, RoundTripGivesTheSameBytes) {
  FileFixture f;
  WakeCounter counter;
  // Three actions are needed because actionIndex is set to 2 below, and a file whose index lies
  // past the last action would not be written. The two byte arrays likewise hold three bytes.
  for (int i = 0; i < 3; ++i) f.s.action(f.node, actionMoveCopyFolder, true, &f.out);
  // Written as the template number. Reading takes it as a position in the templates list counted
  // from 1, so the single template there must carry 1.
  f.node.orderNumber = 1;
  const std::vector<templateType*> templates{&f.node};
  ActiveFiles list;
  auto lock = lockActiveFiles();

  // The ampersand, the quotes and the angle brackets of the project code must be escaped in
  // attributes for the document to be readable again.
  auto ready = f.file(QStringLiteral("a&b \"1\".pdf"), &f.node);
  ready->tempName = QStringLiteral("/tmp/vandrel/a.pdf");
  ready->projectCode = QStringLiteral("P<1>");
  ready->projectGroupCode = QStringLiteral("G");
  ready->hash = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
  ready->crc32 = 3'000'000'000u;  // above 2^31
  // Larger than 2^32, which is 4294967296, so a size kept in 32 bits anywhere on the way would
  // come back wrong.
  ready->size = 5'000'000'000ull;
  ready->modified = 1'700'000'000;
  ready->itemCode = QStringLiteral("0042");
  ready->actionIndex = 2;
  // The length is given because the data contains zero bytes; without it the array would end after
  // the first byte.
  ready->actionsDone = QByteArray("\x01\x00\x00", 3);
  ready->statusCodeChange = QByteArray("\x00\x01\x00", 3);
  ready->uploadName = QStringLiteral("up.pdf");
  ready->emailSent = true;
  ready->activated = true;
  ready->waitGuid = CGuid::create();
  ready->guid = QStringLiteral("{guid}");
  // A leap day, 29 February 2024. The 4 between month and day is the day of the week, Thursday,
  // counted from Sunday as 0.
  ready->created = SystemTime{2024, 2, 4, 29, 23, 59, 58, 999};
  ready->postData = QByteArray("\x00\x01post", 6);
  ready->postDataLength = 6;
  // append() takes the record over and returns a reference to it. The local pointer is empty after
  // the move, so the queueing has to go through that reference.
  list.append(std::move(ready)).queueForWorker();

  auto waiting = f.file(QStringLiteral("w.pdf"), &f.node);
  waiting->setState(fileWaiting);
  waiting->waitType = waitInternalStatus;
  list.append(std::move(waiting));

  auto hashing = f.file(QStringLiteral("h.pdf"), &f.node);
  hashing->setState(fileCalculatingHash);
  hashing->hashFinishedType = 8;
  list.append(std::move(hashing));

  auto failed = f.file(QStringLiteral("f.pdf"), nullptr);
  // Double quotes come back as single ones and the tab as a space. This happens in the first
  // writing, so the second document can still equal the first byte for byte.
  failed->message = QStringLiteral("Could not \"move\"\tfile");
  failed->failFile = QStringLiteral("/fail/f.pdf");
  list.append(std::move(failed));

  const QString first = filesXmlOf(list);
  ActiveFiles again;
  readInto(again, first, templates);
  ASSERT_EQ(again.size(), 4u);
  EXPECT_EQ(filesXmlOf(again).toStdString(), first.toStdString());

  const File& back = again.at(0);
  EXPECT_EQ(back.crc32, 3'000'000'000u);
  EXPECT_EQ(back.size, 5'000'000'000ull);
  EXPECT_EQ(back.name, QStringLiteral("a&b \"1\".pdf"));
  EXPECT_EQ(back.actionsDone, QByteArray("\x01\x00\x00", 3));
  EXPECT_EQ(back.created, (SystemTime{2024, 2, 4, 29, 23, 59, 58, 999}));
  EXPECT_EQ(again.at(1).state(), fileWaiting);
  EXPECT_EQ(again.at(1).waitType, waitInternalStatus);
  EXPECT_EQ(again.at(2).hashFinishedType, 8);
  EXPECT_EQ(again.at(3).fileTemplate, nullptr);
  EXPECT_EQ(again.at(3).state(), fileReady);
  EXPECT_EQ(again.at(3).project, &FlowModel::instance().nullProject);
  EXPECT_EQ(again.at(3).message, QStringLiteral("Could not 'move' file"));
  EXPECT_TRUE(first.contains(QStringLiteral("crc32=\"3000000000\"")));
  EXPECT_TRUE(first.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<files>\n<file  name=")));
  EXPECT_TRUE(first.endsWith(QStringLiteral("/>\n</files>\n")));
  // Empties both lists while the lock is held. The first list was declared before the lock and so
  // is destroyed after the lock has been released.
  list.takeAll();
  again.takeAll();
}

TEST(FilesXml, DownloadingAndFinishedFilesAreNotWritten) {
  FileFixture f;
  f.s.action(f.node, actionMoveCopyFolder, false);
  f.node.orderNumber = 1;
  CSave out;
  auto file = f.file(QStringLiteral("a.pdf"), &f.node);
  file->setState(fileDownloading);
  file->writeXML(out);
  EXPECT_TRUE(out.text().isEmpty());
  file->setState(fileReady);
  // The node has one action, so 0 is the last valid index and 1 means that the file is finished.
  // Setting it back to 0 shows that the index alone kept the file out.
  file->actionIndex = 1;  // past the only action
  file->writeXML(out);
  EXPECT_TRUE(out.text().isEmpty());
  file->actionIndex = 0;
  file->writeXML(out);
  EXPECT_FALSE(out.text().isEmpty());
}

TEST(FilesXml, QueueWordsAndWaitTypesReadBack) {
  FileFixture f;
  WakeCounter counter;
  // A conversion of this type belongs to the convert queue, so fileConvertQueue in the table means
  // that the file was queued anew for its current action.
  f.s.action(f.node, actionConvert, true).convertType = 2;
  const std::vector<templateType*> templates{&f.node};
  struct Case {
    const char* attributes;
    int state;
    int waitType;
  };
  // The queue word alone does not settle the state. A waiting file stays waiting with type 7,
  // becomes ready with 1 or 10, and goes to the convert queue with 9; a finished upload under
  // "send" gets wait type 4.
  const Case cases[] = {
      {"queue=\"retry\"", fileConvertQueue, 0},
      {"queue=\"error3\"", fileConvertQueue, 0},
      {"queue=\"wait\" waittype=\"1\"", fileReady, 1},
      {"queue=\"wait\" waittype=\"10\"", fileReady, 10},
      {"queue=\"wait\" waittype=\"9\"", fileConvertQueue, 9},
      {"queue=\"wait\" waittype=\"7\"", fileWaiting, 7},
      {"queue=\"send\"", fileAwaitingReceipt, 0},
      {"queue=\"message\"", filePackageReady, 0},
      {"queue=\"send\" uploadfinished=\"1\"", fileAwaitingReceipt, 4},
  };
  for (const Case& c : cases) {
    const QString doc = QStringLiteral("<files><file name=\"a.pdf\" templateid=\"1\" iaction=\"0\" %1/></files>")
                            .arg(QString::fromLatin1(c.attributes));
    auto files = readFilesXml(doc.toUtf8(), QStringLiteral("files.xml"), templates);
    ASSERT_EQ(files.size(), 1u) << c.attributes;
    EXPECT_EQ(files[0]->state(), c.state) << c.attributes;
    EXPECT_EQ(files[0]->waitType, c.waitType) << c.attributes;
  }
}

TEST(FilesXml, BadDocumentsKeepWhatIsSound) {
  testsupport::ProgramFolder folder;
  FileFixture f;
  f.s.action(f.node, actionMoveCopyFolder, true);
  const std::vector<templateType*> templates{&f.node};
  // The text breaks off inside an attribute of the third file. The two complete elements before it
  // must survive, and the log must mention the damage.
  const QByteArray truncated =
      "<?xml version=\"1.0\"?>\n<files>\n<file name=\"a.pdf\" templateid=\"1\" queue=\"action\"/>\n"
      "<file name=\"b.pdf\" templateid=\"1\" queue=\"action\"/>\n<file name=\"c.pdf\" templ";
  auto files = readFilesXml(truncated, QStringLiteral("files.xml"), templates);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1]->name, QStringLiteral("b.pdf"));

  // A template number that names no template keeps the file as a failed one.
  const QByteArray unknown = "<files><file name=\"x.pdf\" templateid=\"9\"/><file name=\"y.pdf\"/></files>";
  files = readFilesXml(unknown, QStringLiteral("files.xml"), templates);
  ASSERT_EQ(files.size(), 2u);
  // Both files are kept, the one with an unknown number and the one with no number at all, each
  // without a template but with a message that tells why.
  for (const auto& file : files) {
    EXPECT_EQ(file->fileTemplate, nullptr);
    EXPECT_FALSE(file->message.isEmpty());
  }
  Logs::instance().close();  // flushes
  const QByteArray log = testsupport::readFile(folder.file(QStringLiteral("Vandrel.log")));
  EXPECT_TRUE(log.contains("names template 9")) << log.toStdString();
  EXPECT_TRUE(log.contains("damaged")) << log.toStdString();

  EXPECT_TRUE(readFilesXml("", QStringLiteral("files.xml"), templates).empty());
  EXPECT_TRUE(readFilesXml("garbage<<", QStringLiteral("files.xml"), templates).empty());
}

TEST(ActiveFiles, NextFileIsTheHighestPriorityFirstInListOrder) {
  FileFixture f;
  TestAction& low = f.s.action(f.node, actionMoveCopyFolder, true);
  templateType& other = f.s.templateNode(f.in, f.s.definition(QStringLiteral("EPS"), QStringLiteral("*.EPS")));
  TestAction& high = f.s.action(other, actionMoveCopyFolder, true);
  low.priority = 1;
  high.priority = 5;
  ActiveFiles list;
  auto lock = lockActiveFiles();
  File& a = list.append(f.file(QStringLiteral("a.pdf"), &f.node));
  File& noAction = list.append(f.file(QStringLiteral("n.pdf"), nullptr));
  File& b = list.append(f.file(QStringLiteral("b.eps"), &other));
  File& c = list.append(f.file(QStringLiteral("c.eps"), &other));
  // The priorities are 5 for b and c and 1 for a. Priority is compared first, and b beats c
  // because it stands earlier in the list.
  EXPECT_EQ(list.getNextActiveFile(fileReady, false), &b);
  b.setState(fileProcessing);
  EXPECT_EQ(list.getNextActiveFile(fileReady, false), &c);
  // Counts a, c and the file without an action; b is already processing.
  EXPECT_EQ(list.countInState(fileReady), 3u);
  c.setState(fileProcessing);
  EXPECT_EQ(list.getNextActiveFile(fileReady, false), &a);
  f.in.settings.deactivated = true;
  EXPECT_EQ(list.getNextActiveFile(fileReady, false), nullptr);
  // With true the file without a template is found. The same search with false passes over it and
  // gives null.
  EXPECT_EQ(list.getNextActiveFile(fileReady, true), &noAction);
  f.in.settings.deactivated = false;
  f.flow.stopped = true;
  EXPECT_EQ(list.getNextActiveFile(fileReady, false), nullptr);
  // A stopped flow also hides files that are already being processed, not just those that wait for
  // a worker.
  EXPECT_EQ(list.getNextActiveFile(fileProcessing, false), nullptr);
  f.flow.stopped = false;
  EXPECT_EQ(list.getNextActiveFile(fileProcessing, false), &b);
  // The list gives up ownership here, and the reference b stays valid as long as taken holds the
  // record. The files behind it move up, so c goes from index 3 to 2.
  auto taken = list.take(b);
  EXPECT_EQ(taken.get(), &b);
  EXPECT_EQ(list.getNextActiveFile(fileProcessing, false), &c);
  EXPECT_EQ(list.indexOf(c), 2);
  EXPECT_EQ(list.indexOf(b), -1);
  list.takeAll();
}

TEST(ActiveFiles, TimerWalkActivatesOnlyDueTimedWaits) {
  platform::ManualClock clock(1'000);
  platform::ScopedClock scoped(clock);
  FileFixture f;
  WakeCounter counter;
  f.s.action(f.node, actionMoveCopyFolder, true);
  ActiveFiles list;
  auto lock = lockActiveFiles();
  File& soon = list.append(f.file(QStringLiteral("soon.pdf"), &f.node));
  File& later = list.append(f.file(QStringLiteral("later.pdf"), &f.node));
  File& notWaiting = list.append(f.file(QStringLiteral("busy.pdf"), &f.node));
  // Timers count from the manual clock at 1'000, so this one is due at 3'000, busy.pdf at 1'500
  // and later.pdf at 0xFFFFFFFF + 11'000.
  soon.setTimer(2'000, true, waitTimed);
  soon.setState(fileWaiting);
  later.setTimer(0xFFFFFFFFull + 10'000, true, waitTimed);  // beyond 32-bit ticks
  later.setState(fileWaiting);
  notWaiting.setTimer(500, true, waitTimed);
  notWaiting.setState(fileProcessing);
  // The timer of busy.pdf counts here although the file is processing. Once the walk at 2'000 has
  // passed it, 3'000 is the next tick.
  EXPECT_EQ(list.nextActivationTick(), 1'500u);

  EXPECT_EQ(list.activateDueFiles(2'000), 0);  // busy.pdf is due but does not wait
  // The clock still stands at 1'000, so the figure follows the tick given to the walk: 3'000 less
  // 2'000 is one second.
  EXPECT_EQ(soon.secondsToActivation(), 1u);
  EXPECT_EQ(list.nextActivationTick(), 3'000u);
  EXPECT_EQ(list.activateDueFiles(3'000), 1);
  EXPECT_EQ(soon.state(), fileReady);
  EXPECT_TRUE(soon.timerActivated);
  EXPECT_EQ(soon.activationTick(), File::noActivation);
  EXPECT_EQ(counter.wakes[FileQueue::performAction], 1);
  EXPECT_EQ(later.state(), fileWaiting);
  // A tick cut to 32 bits would have made this file due far too early, during one of the walks
  // above.
  EXPECT_EQ(list.activateDueFiles(0xFFFFFFFFull + 11'000), 1);
  EXPECT_EQ(later.state(), fileReady);
  EXPECT_EQ(list.nextActivationTick(), File::noActivation);
  list.takeAll();
}
