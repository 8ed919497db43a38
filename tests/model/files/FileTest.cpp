/*
 * Exercises the record of a file in work, the list that holds such records and the XML that saves
 * them. A record's template and action index lead to its current action, which decides the queue
 * it goes to and its priority; the list finds records by state, and nextActiveFile chooses among
 * them. Changes are published as separate records that a window can read without a lock. State
 * changes of listed records are made with the list's lock held, and lists are emptied with takeAll
 * before they are destroyed.
 */
#include "model/SampleFlow.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "model/files/ActiveFiles.h"
#include "model/files/ConvertType.h"
#include "model/xml/CSave.h"
#include "model/files/FileQueues.h"
#include "model/flow/NextActiveFile.h"
#include "model/settings/FilesXml.h"
#include "model/scan/FoundFile.h"
#include "model/xml/XmlAttributes.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <thread>
#include <type_traits>

namespace {

// Counts the wakes of every queue of a model while it lives.
struct WakeCounter {
  // The handlers capture this object, so it has to stay where it is, and it must be declared after
  // the model it watches so that it is destroyed first.
  explicit WakeCounter(FlowModel& model) : table(model.fileQueueWakes()) {
    for (int q = 0; q < int(FileQueue::count); ++q) {
      table.set(FileQueue(q), [this, q] { ++wakes[FileQueue(q)]; });
    }
  }
  ~WakeCounter() {
    // Empty handlers replace the capturing ones, so a later wake cannot reach a destroyed counter.
    for (int q = 0; q < int(FileQueue::count); ++q) table.set(FileQueue(q), {});
  }
  FileQueueWakes& table;
  // An entry appears with the first wake of its queue, but also when a test reads a queue with [],
  // then with the value 0.
  std::map<FileQueue, int> wakes;
};

// Members are initialized in the order they stand, and the later ones use the earlier. The
// template starts without actions, so each test adds those it needs, while `out` stays outside the
// flow and serves as a destination.
struct FileFixture {
  SampleFlow s;
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  FolderNode& out = s.folder(QStringLiteral("/hot/out/"));
  FlowGroup& flow = s.flow(QStringLiteral("Prepress"));
  // The lambda lets the folder join the flow before the template node is hung from it, all inside
  // one member initializer.
  templateType& node = [&]() -> templateType& {
    addFlowNode(flow, in);
    return s.templateNode(in, s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  }();

  // A null template gives a file without a current action. The folder is set as a text equal to
  // the path of `in`, which does not connect the file to that node.
  std::unique_ptr<File> file(const QString& name, templateType* templ) {
    auto f = std::make_unique<File>();
    f->name = name;
    f->folder = QStringLiteral("/hot/in/");
    f->setFileTemplate(templ);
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
  // The state and the woken queue have to agree, since a worker looks for files in its own state.
  // An import goes to InDesign for two subtypes, while subtype 1 is left to the action worker; for
  // conversions the ConvertType decides.
  const Case cases[] = {
      {actionImport, importInDesignDocument, fileInDesignQueue, FileQueue::inDesign},
      {actionImport, importInDesignLanguageId, fileInDesignQueue, FileQueue::inDesign},
      {actionImport, 1, fileReady, FileQueue::performAction},
      {actionConvert, int(ConvertType::indesignPdf), fileInDesignQueue, FileQueue::inDesign},
      {actionConvert, int(ConvertType::photoshopAction), filePhotoshopQueue, FileQueue::photoShop},
      {actionConvert, int(ConvertType::pitstopPreflight), filePitstopQueue, FileQueue::pitstop},
      {actionConvert, int(ConvertType::externalProgram), fileConvertQueue, FileQueue::convert},
      {actionUploadQuorvane, 0, fileReady, FileQueue::performAction},
      {actionMoveCopyFolder, 0, fileReady, FileQueue::performAction},
  };
  for (const Case& c : cases) {
    FileFixture f;
    WakeCounter counter(f.s.model);
    // This one field carries the subtype for imports as well as for conversions.
    f.s.action(f.node, c.kind, false).convertType = c.subType;
    auto file = f.file(QStringLiteral("a.pdf"), &f.node);
    file->setState(fileWaiting);
    file->queueForWorker();
    EXPECT_EQ(file->state(), c.state) << c.kind << "/" << c.subType;
    EXPECT_EQ(counter.wakes[c.queue], 1) << c.kind << "/" << c.subType;
    // Reading the expected queue above has already made an entry for it, so a wake of a different
    // queue would bring the size to 2.
    EXPECT_EQ(counter.wakes.size(), 1u);
  }
}

TEST(File, ActionWorkerQueueingForItselfIsNotWoken) {
  FileFixture f;
  WakeCounter counter(f.s.model);
  auto file = f.file(QStringLiteral("a.pdf"), nullptr);  // no action: move/copy, the action worker
  file->hotFolder = &f.in;  // its model, whose action worker would be woken
  {
    // While `mark` lives, this thread counts as the action worker, which needs no wake for a file
    // it queued itself. The block ends the mark, so the same call further down has to wake the
    // worker.
    FileQueueThread mark(FileQueue::performAction);
    file->queueForWorker();
  }
  EXPECT_EQ(file->state(), fileReady);
  EXPECT_EQ(counter.wakes[FileQueue::performAction], 0);
  file->queueForWorker();
  EXPECT_EQ(counter.wakes[FileQueue::performAction], 1);
}

TEST(File, DeletingAFileWithARowPostsTheRemovalOfItsRowByItsId) {
  auto* channel = new testsupport::RecordingGuiChannel;
  // The channel now belongs to the platform, and `channel` is only good for reading its messages
  // until the previous channel is put back at the end of the test.
  auto previous = platform::setGuiChannel(std::unique_ptr<platform::GuiChannel>(channel));
  auto file = std::make_unique<File>();
  file->hasRow = true;
  const FileId id = file->id();
  const std::shared_ptr<const PublishedFile> shown = file->published();
  file.reset();
  auto noRow = std::make_unique<File>();
  EXPECT_NE(noRow->id(), id) << "ids are never given twice";
  // This file never had a row, so its deletion must post nothing and the count below stays at one.
  noRow.reset();
  const auto messages = channel->messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].code, platform::GuiMessage::removeRow);
  EXPECT_EQ(messages[0].object.fileId(), id);
  static_assert(!std::is_constructible_v<platform::GuiObject, File*>, "never the address of the record");
  EXPECT_FALSE(messages[0].sent) << "the destructor waits for nothing";
  EXPECT_EQ(shown->status()->id, id) << "a row keeps what the file published last";
  platform::setGuiChannel(std::move(previous));
}

// The service has no window: its files make no published side and no
// records, and still count their progress and keep their ids.
TEST(File, WhereNothingReadsRecordsAFilePublishesNothing) {
  // The channel in place while a File is constructed decides whether it gets a published side.
  // Both files here are made under the headless channel and stay without one after the change
  // back, whereas `shown`, made later, has one.
  auto previous = platform::setGuiChannel(std::make_shared<platform::HeadlessGuiChannel>(false));
  ActiveFiles list;
  // The lambda holds the lock for the append only. The record lives on the heap and belongs to the
  // list, so the reference stays good until takeAll.
  File& file = [&]() -> File& {
    auto lock = list.lock();
    return list.append(std::make_unique<File>());
  }();
  const File other;
  platform::setGuiChannel(std::move(previous));
  EXPECT_EQ(file.published(), nullptr);
  EXPECT_NE(file.id(), 0u);
  EXPECT_NE(file.id(), other.id());
  // The failure text is kept in the record itself, so it can be read back below even though there
  // is no published side to carry it.
  file.setText(QStringLiteral("disc full"), false);
  {
    auto lock = list.lock();
    file.setState(fileRetryWait);
  }
  EXPECT_EQ(file.failure().message, QStringLiteral("disc full"));
  file.bytesDone += 512;
  EXPECT_EQ(file.bytesDone.load(), 512u);
  const File shown;
  ASSERT_NE(shown.published(), nullptr) << "the window's process reads records";
  EXPECT_EQ(shown.published()->id(), shown.id());
  auto lock = list.lock();
  list.takeAll();
}

// A failure's text names the other file or folder it is about, so the
// operator knows where to act; the file in work and a path the text names
// already are not repeated.
TEST(File, AFailureAboutAnotherFileNamesIt) {
  File file;
  file.folder = QStringLiteral("/hot/in/");
  file.name = QStringLiteral("a.pdf");
  file.tempName = QStringLiteral("/work/temp/a.pdf");
  struct Case {
    const char* path;
    const char* message;
    const char* shown;
  };
  // The file in work is known by two paths, its working copy /work/temp/a.pdf and its source
  // /hot/in/a.pdf, made of folder and name. /styles/order.xsl is neither, so it is added in
  // brackets unless the message holds it already.
  for (const Case c : {Case{"", "disc full", "disc full"},
                       Case{"/work/temp/a.pdf", "Could not read number of pages", "Could not read number of pages"},
                       Case{"/hot/in/a.pdf", "Could not open", "Could not open"},
                       Case{"/styles/order.xsl", "Could not open /styles/order.xsl", "Could not open /styles/order.xsl"},
                       Case{"/styles/order.xsl", "Could not open external stylesheet",
                            "Could not open external stylesheet (/styles/order.xsl)"}}) {
    CWException failure{QString::fromUtf8(c.message)};
    failure.setPath(QString::fromUtf8(c.path));
    file.setFailure(failure, false);
    EXPECT_EQ(file.failure().message, QString::fromUtf8(c.shown)) << c.path;
  }
}

TEST(File, ChangesThatOthersReadArePublishedAsNewRecords) {
  FileFixture f;
  f.s.action(f.node, actionMoveCopyFolder, true);
  ActiveFiles list;
  File& file = [&]() -> File& {
    auto lock = list.lock();
    return list.append(f.file(QStringLiteral("a.pdf"), &f.node));
  }();
  // Held across the changes below, so the test can tell a newly made record from an old one that
  // was altered in place.
  const std::shared_ptr<const FileStatus> before = file.status();
  EXPECT_EQ(before->name, QStringLiteral("a.pdf"));
  EXPECT_EQ(before->action, file.getCurrentAction());
  // The worker's message: published under the list's lock, which setText takes.
  file.setText(QStringLiteral("disc full"), false);
  {
    auto lock = list.lock();
    file.setState(fileRetryWait);
    file.setActivationTick(5'000);
  }
  const std::shared_ptr<const FileStatus> after = file.status();
  EXPECT_EQ(after->message, QStringLiteral("disc full"));
  EXPECT_EQ(after->state, fileRetryWait);
  EXPECT_EQ(after->activationTick, 5'000u);
  EXPECT_TRUE(before->message.isEmpty()) << "a published record never changes";
  EXPECT_EQ(before->state, fileReady);
  // With true the file also loses its template, and the published record has to show that at once.
  file.setText(QStringLiteral("gone"), true);
  EXPECT_EQ(file.status()->fileTemplate, nullptr) << "a failed file shows as failed";
  EXPECT_EQ(file.status()->message, QStringLiteral("gone"));
  auto lock = list.lock();
  list.takeAll();
}

// The window reads a file's message while its worker writes it: through the
// published records, with no lock on the reading side.
TEST(File, TheMessageIsReadWhileTheWorkerWritesIt) {
  ActiveFiles list;
  File& file = [&]() -> File& {
    auto lock = list.lock();
    return list.append(std::make_unique<File>());
  }();
  // The reader keeps reading while the worker writes (the thread checker
  // sees both sides); how many writes one read overlaps is up to the
  // scheduler, so only the published records themselves are checked.
  std::atomic<bool> reading{false};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    while (!reading) std::this_thread::yield();
    for (int i = 0; i < 2'000; ++i) file.setText(QStringLiteral("attempt %1 failed").arg(i), false);
    done = true;
  });
  // The worker waits for `reading`, which is set after the first read, so that read finds the
  // message still empty. Later reads may meet any of the attempts, or several times the same one.
  do {
    const QString message = file.status()->message;
    EXPECT_TRUE(message.isEmpty() || message.startsWith(QStringLiteral("attempt "))) << message.toStdString();
    reading = true;
  } while (!done);
  worker.join();
  // The loop counts from 0, so the last of the 2,000 writes is number 1999; after the join nothing
  // can follow it.
  EXPECT_EQ(file.status()->message, QStringLiteral("attempt 1999 failed"));
  auto lock = list.lock();
  list.takeAll();
}

// Two threads write a file's first parts at once (the failure part on one,
// an extra, which hangs from it, on the other): each part is made once and
// neither write is lost.
TEST(File, FirstWritesOfBothPartsOnTwoThreadsKeepOnePartEach) {
  // A part is made only once in the life of a record, so each round needs a new file to give the
  // two threads another chance to collide.
  for (int round = 0; round < 200; ++round) {
    File file;
    std::atomic<bool> go{false};
    std::thread other([&] {
      while (!go) std::this_thread::yield();
      file.editExtras().emailSent = true;
    });
    // Released only when the other thread has been started, so that the two first writes fall
    // close together.
    go = true;
    file.editFailure().retryCount = 3;
    // Both writes must be finished before the parts are read, as the reads below take no lock.
    other.join();
    ASSERT_EQ(file.failure().retryCount, 3u) << round;
    ASSERT_TRUE(file.extras().emailSent) << round;
  }
}

TEST(File, NewRecordStartsWithTheNoProjectPlaceholder) {
  File file;
  // Compared by address: a new record refers to the shared noProject object, so `project` can be
  // followed before a project has been assigned.
  EXPECT_EQ(file.project, &FlowModel::noProject);
  EXPECT_EQ(file.project->id, -3);
  EXPECT_EQ(FlowModel::nullProject.name, QStringLiteral("Undefined Project"));
  EXPECT_EQ(file.activationTick(), File::noActivation);
}

TEST(File, SetTextCutsAndDetaches) {
  FileFixture f;
  f.s.action(f.node, actionUploadQuorvane, false);
  auto file = f.file(QStringLiteral("a.pdf"), &f.node);
  file->logError(false, "Error %i : %s", 5, QString(2000, QLatin1Char('x')));
  // "Error 5 : " has 10 characters and the filling 2,000, so 1,024 of 2,010 are kept. The false
  // passed to logError leaves the template in place.
  EXPECT_EQ(file->failure().message.size(), 1024);
  EXPECT_EQ(file->fileTemplate(), &f.node);
  file->setText(QStringLiteral("gone"), true);
  EXPECT_EQ(file->fileTemplate(), nullptr);
  EXPECT_EQ(file->failure().message, QStringLiteral("gone"));
  // Without its template the file no longer leads to its action, so the node to blame has to be
  // remembered separately in the extras.
  ASSERT_NE(file->extras().failNode, nullptr);
  EXPECT_EQ(file->extras().failNode->type, nodeTypeAction);  // uploads are blamed on the action
}

// The finished log's message has no quotes or control characters; the text
// the message was set from (an exception another thread holds) keeps them.
TEST(File, ASanitizedMessageLeavesTheTextItCameFromAlone) {
  File file;
  const QString thrown = QStringLiteral("can't \"open\"\r\n\tx.pdf");
  file.setText(thrown, false);
  file.sanitizeMessage();
  // Double quotes turn into apostrophes, and the carriage return, the line feed and the tab into
  // one space each, which gives the three spaces before x.pdf and keeps the length.
  EXPECT_EQ(file.failure().message, QStringLiteral("can't 'open'   x.pdf"));
  // Copies of a QString share one buffer until one of them is written to, so the cleaning has to
  // work on a buffer of its own.
  EXPECT_EQ(thrown, QStringLiteral("can't \"open\"\r\n\tx.pdf"));
  file.setText(QStringLiteral("clean"), false);
  file.sanitizeMessage();
  EXPECT_EQ(file.failure().message, QStringLiteral("clean"));
}

TEST(File, TextsGiveBackSpareRoomAndKeepSharedBuffers) {
  File file;
  QString built;
  built.reserve(200);  // as appending leaves it, only more
  built += QStringLiteral("/var/lib/vandrel/temp/20261214_1800/");
  built += QStringLiteral("Job1_cover.1.pdf");
  // The text arrives with room for at least 200 characters, far more than it uses, and moving it
  // in must not carry that room into the two parts.
  file.tempName = std::move(built);
  // The parts cut from the path carry no more than the allocator's rounding.
  EXPECT_LT(file.tempName.folder().capacity() - file.tempName.folder().size(), 8);
  EXPECT_LT(file.tempName.name().capacity() - file.tempName.name().size(), 8);
  EXPECT_EQ(file.tempName, QStringLiteral("/var/lib/vandrel/temp/20261214_1800/Job1_cover.1.pdf"));

  // Appending gives the text a heap buffer of its own, so the equal addresses below show real
  // sharing and not two references to one literal.
  QString folder = QStringLiteral("/srv/hot");
  folder += QStringLiteral("/In/");
  file.folder = folder;  // the hot folder keeps its text: one buffer for both
  EXPECT_EQ(file.folder.constData(), folder.constData());

  EXPECT_EQ(platform::formatText("%s|%s", file.folder, file.tempName),
            QStringLiteral("/srv/hot/In/|/var/lib/vandrel/temp/20261214_1800/Job1_cover.1.pdf"));
}

TEST(File, ComparisonsIgnoreCase) {
  FileFixture f;
  auto a = f.file(QStringLiteral("page1.PDF"), &f.node);
  auto b = f.file(QStringLiteral("other.pdf"), &f.node);
  a->projectCode = QStringLiteral("ab");
  b->projectCode = QStringLiteral("AB");
  a->itemCode = QStringLiteral("x1");
  b->itemCode = QStringLiteral("X1");
  // The codes differ only in letter case and the names differ altogether, page1.PDF against
  // other.pdf, so the match does not depend on the name.
  EXPECT_TRUE(a->matchesUpload(*b));
  b->setFileTemplate(nullptr);
  // The codes are still equal, but without a template on one side matchesUpload refuses the pair.
  // isSameUpload accepts it with 2 and false, and refuses it once the last argument is true.
  EXPECT_FALSE(a->matchesUpload(*b));
  EXPECT_TRUE(a->isSameUpload(*b, 2, false));
  EXPECT_FALSE(a->isSameUpload(*b, 2, true));
  EXPECT_FALSE(a->isSameUpload(*b, 3, false));
  // With 0 even a file compared with itself is refused, so the result rests on the number as well
  // as on the codes.
  EXPECT_FALSE(a->isSameUpload(*a, 0, false));
  EXPECT_FALSE(a->isSameUpload(*b, 7, false));
}

namespace {

// Writes the records in list order, so a file keeps its position when the text is read into a new
// list. A record that writeFileXml passes over leaves no gap in the document.
QString filesXmlOf(const ActiveFiles& list) {
  CSave out;
  out.reset(0, true);
  out.add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<files>\n");
  for (const auto& file : list.records()) writeFileXml(out, *file);
  out.add("</files>\n");
  return out.text();
}

// Reads a document back into a new list.
void readInto(ActiveFiles& list, const QString& document, const std::vector<templateType*>& templates) {
  // The reader hands over the records it made, and each is moved into the list in document order.
  // The list passed in is not emptied first.
  for (auto& file : readFilesXml(document.toUtf8(), QStringLiteral("files.xml"), templates)) {
    list.append(std::move(file));
  }
}

}  // namespace

TEST(FilesXml, RoundTripGivesTheSameBytes) {
  FileFixture f;
  WakeCounter counter(f.s.model);
  for (int i = 0; i < 3; ++i) f.s.action(f.node, actionMoveCopyFolder, true, &f.out);
  f.node.orderNumber = 1;
  const std::vector<templateType*> templates{&f.node};
  ActiveFiles list;
  auto lock = list.lock();

  // The ampersand and the double quotes would break an attribute if they were written as they are,
  // so this name also tests escaping.
  auto ready = f.file(QStringLiteral("a&b \"1\".pdf"), &f.node);
  ready->tempName = QStringLiteral("/tmp/vandrel/a.pdf");
  ready->projectCode = QStringLiteral("P<1>");
  ready->editExtras().projectGroupCode = QStringLiteral("G");
  ready->hash = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
  ready->crc32 = 3'000'000'000u;  // above 2^31
  // Above 2^32, which is 4,294,967,296, so a size cut to 32 bits would not come back equal.
  ready->size = 5'000'000'000ull;
  ready->modified = 1'700'000'000;
  ready->itemCode = QStringLiteral("0042");
  ready->setActionIndex(2);
  // The length is given because the bytes contain zeros; without it QByteArray would stop at the
  // first one and keep a single byte.
  ready->editFailure().actionsDone = QByteArray("\x01\x00\x00", 3);
  ready->editExtras().statusCodeChange = QByteArray("\x00\x01\x00", 3);
  ready->editExtras().uploadName = QStringLiteral("up.pdf");
  ready->editExtras().emailSent = true;
  ready->activated = true;
  ready->editExtras().waitGuid = CGuid::create();
  ready->guid = QStringLiteral("{guid}");
  // February 29 of a leap year, with the weekday 4 standing between month and day. All eight
  // fields are compared after reading back, down to the 999 milliseconds.
  ready->created = SystemTime{2024, 2, 4, 29, 23, 59, 58, 999};
  ready->editExtras().postData = QByteArray("\x00\x01post", 6);
  ready->editExtras().postDataLength = 6;
  // The first number lies 59 below 2^64, so it fits an unsigned 64-bit value but not a signed one.
  ready->editExtras().inPlace = {18'446'744'073'709'551'557ull, 4'000'000'000ull, 1'797'364'322'444'844'263ll};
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
  failed->editFailure().message = QStringLiteral("Could not \"move\"\tfile");
  failed->failFile = QStringLiteral("/fail/f.pdf");
  list.append(std::move(failed));

  const QString first = filesXmlOf(list);
  ActiveFiles again;
  readInto(again, first, templates);
  ASSERT_EQ(again.size(), 4u);
  // Comparing the texts covers every attribute that was written. The message of f.pdf loses its
  // quotes and its tab in the first writing, and the second must change nothing further.
  EXPECT_EQ(filesXmlOf(again).toStdString(), first.toStdString());

  const File& back = again.at(0);
  EXPECT_EQ(back.crc32, 3'000'000'000u);
  EXPECT_EQ(back.size, 5'000'000'000ull);
  EXPECT_EQ(back.name, QStringLiteral("a&b \"1\".pdf"));
  EXPECT_EQ(back.failure().actionsDone, QByteArray("\x01\x00\x00", 3));
  EXPECT_EQ(back.created, (SystemTime{2024, 2, 4, 29, 23, 59, 58, 999}));
  EXPECT_EQ(back.extras().inPlace,
            (InPlaceIdentity{18'446'744'073'709'551'557ull, 4'000'000'000ull, 1'797'364'322'444'844'263ll}));
  // Only files of in-place folders carry an identity; a file without one reads back without one.
  EXPECT_EQ(first.count(QStringLiteral("inplaceinode=")), 1);
  EXPECT_FALSE(again.at(1).extras().inPlace.known());
  EXPECT_EQ(again.at(1).state(), fileWaiting);
  EXPECT_EQ(again.at(1).waitType, waitInternalStatus);
  EXPECT_EQ(again.at(2).hashFinishedType, 8);
  EXPECT_EQ(again.at(3).fileTemplate(), nullptr);
  EXPECT_EQ(again.at(3).state(), fileReady);
  // A file without a template comes back with nullProject, while a newly made record starts with
  // noProject.
  EXPECT_EQ(again.at(3).project, &FlowModel::nullProject);
  EXPECT_EQ(again.at(3).failure().message, QStringLiteral("Could not 'move' file"));
  EXPECT_TRUE(first.contains(QStringLiteral("crc32=\"3000000000\"")));
  EXPECT_TRUE(first.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<files>\n<file  name=")));
  EXPECT_TRUE(first.endsWith(QStringLiteral("/>\n</files>\n")));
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
  // A file that is still downloading adds nothing to the document, although its template and its
  // action are in order.
  writeFileXml(out, *file);
  EXPECT_TRUE(out.text().isEmpty());
  file->setState(fileReady);
  file->setActionIndex(1);  // past the only action
  writeFileXml(out, *file);
  EXPECT_TRUE(out.text().isEmpty());
  // Back on its only action the same record is written, which shows that the index alone had kept
  // it out.
  file->setActionIndex(0);
  writeFileXml(out, *file);
  EXPECT_FALSE(out.text().isEmpty());
}

TEST(FilesXml, QueueWordsAndWaitTypesReadBack) {
  FileFixture f;
  WakeCounter counter(f.s.model);
  f.s.action(f.node, actionConvert, true).convertType = 2;
  const std::vector<templateType*> templates{&f.node};
  struct Case {
    const char* attributes;
    int state;
    int waitType;
  };
  // The convert action makes the normal way forward visible as fileConvertQueue: "retry", "error3"
  // and wait type 9 end there. Wait types 1 and 10 come back ready and 7 goes on waiting. In the
  // last case the wait type 4 results from uploadfinished, as the document gives none.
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
  struct Case {
    const char* title;
    QByteArray document;
    QStringList kept;    // names read back, in order
    QStringList failed;  // those of them read back as failed files
    const char* logged;  // in the user log; null: nothing
  };
  const QByteArray head = "<?xml version=\"1.0\"?>\n<files>\n";
  // The pair of tempname and time settles the duplicate cases below: with both equal the second
  // entry is dropped, with another time both are kept.
  const QByteArray a =
      "<file name=\"a.pdf\" tempname=\"/tmp/1.pdf\" templateid=\"1\" queue=\"action\" time=\"AQ==\"/>\n";
  const QByteArray b =
      "<file name=\"b.pdf\" tempname=\"/tmp/2.pdf\" templateid=\"1\" iaction=\"1\" queue=\"action\"/>\n";
  const Case cases[] = {
      {"cut off inside an element", head + a + b + "<file name=\"c.pdf\" templ", {"a.pdf", "b.pdf"}, {},
       "damaged near line 5: the 2 files before that point were read"},
      {"cut off between elements", head + a, {"a.pdf"}, {}, "damaged"},
      {"a template number that names no template",
       head + "<file name=\"x.pdf\" templateid=\"9\"/><file name=\"y.pdf\"/></files>", {"x.pdf", "y.pdf"},
       {"x.pdf", "y.pdf"}, "names template 9"},
      {"an action index past the template's actions",
       head + b + "<file name=\"p.pdf\" templateid=\"1\" iaction=\"2\"/></files>", {"b.pdf", "p.pdf"}, {"p.pdf"},
       "names action 2 of a template with 2 actions"},
      {"a negative action index", head + "<file name=\"n.pdf\" templateid=\"1\" iaction=\"-1\"/></files>",
       {"n.pdf"}, {"n.pdf"}, "names action -1"},
      {"the same file listed twice", head + a + b + a + "</files>", {"a.pdf", "b.pdf"}, {},
       "lists the file with the temporary copy /tmp/1.pdf twice"},
      {"the same copy entered twice at different times is two files",
       head + a + QByteArray(a).replace("AQ==", "Ag==") + "</files>", {"a.pdf", "a.pdf"}, {}, nullptr},
      {"numbers and Base64 that are not", head + "<file name=\"z.pdf\" templateid=\"1\" crc32=\"x\" size=\"-\" "
       "time=\"!!\" statuscodechange=\"%%\" postdata=\"?\" actionsnotdone=\"a,,9\" queue=\"nonsense\"/></files>",
       {"z.pdf"}, {}, nullptr},
      {"other elements and text are passed over", head + "<note>hi</note>text<file name=\"o.pdf\"/></files>",
       {"o.pdf"}, {"o.pdf"}, "names template 0"},
      {"not XML", "garbage<<", {}, {}, "damaged"},
      {"empty", "", {}, {}, "damaged near line 1"},
  };
  for (const Case& c : cases) {
    // A program folder for each case gives it a log of its own, so a case that should log nothing
    // can be checked for an empty file.
    testsupport::ProgramFolder folder;
    FileFixture f;
    // Two actions make 0 and 1 the valid indexes: `b` uses 1, while 2 and -1 turn their files into
    // failed ones.
    f.s.action(f.node, actionMoveCopyFolder, true);
    f.s.action(f.node, actionMoveCopyFolder, true);
    const auto files = readFilesXml(c.document, QStringLiteral("files.xml"), {&f.node});
    QStringList kept;
    QStringList failed;
    for (const auto& file : files) {
      kept << file->name;
      // A file that came back without a template is a failed one, and it must say why.
      if (!file->fileTemplate()) {
        failed << file->name;
        EXPECT_FALSE(file->failure().message.isEmpty()) << c.title;
      }
    }
    EXPECT_EQ(kept, c.kept) << c.title;
    EXPECT_EQ(failed, c.failed) << c.title;
    Logs::instance().close();  // flushes
    const QByteArray log = testsupport::readFile(folder.file(QStringLiteral("Vandrel.log")));
    if (c.logged) {
      EXPECT_TRUE(log.contains(c.logged)) << c.title << ": " << log.toStdString();
    } else {
      EXPECT_TRUE(log.isEmpty()) << c.title << ": " << log.toStdString();
    }
  }
}

namespace {

// Two flows: Prepress holds /hot/in/ with a PDF template (actions of priority
// 1 and 5) and an EPS template (priority 3); Proof holds /hot/proof/ with a
// TIF template (priority 5). Files are appended in the order of `names`.
struct PickerFixture {
  SampleFlow s;
  FlowGroup& prepress = s.flow(QStringLiteral("Prepress"));
  FlowGroup& proof = s.flow(QStringLiteral("Proof"));
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  FolderNode& proofIn = s.folder(QStringLiteral("/hot/proof/"));
  templateType& pdf = placed(prepress, in, QStringLiteral("PDF"));
  templateType& eps = placed(prepress, in, QStringLiteral("EPS"));
  templateType& tif = placed(proof, proofIn, QStringLiteral("TIF"));
  TestAction& pdfFirst = action(pdf, 1);
  TestAction& pdfSecond = action(pdf, 5);
  TestAction& epsOnly = action(eps, 3);
  TestAction& tifOnly = action(tif, 5);
  ActiveFiles list;
  // Declared after `list` and therefore released before the list is destroyed. The destructor's
  // body runs earlier still, so its takeAll has the lock.
  ActiveFilesLock lock = list.lock();
  std::map<QString, File*> files;
  // Keeps the record alive until the fixture ends, so its pointer in `files` stays valid.
  std::unique_ptr<File> off;  // a record a case took off the list

  PickerFixture() {
    // name, template, action index, state
    add(QStringLiteral("p0.pdf"), &pdf, 0, fileReady);
    add(QStringLiteral("failed.pdf"), nullptr, 0, fileReady);
    add(QStringLiteral("e0.eps"), &eps, 0, fileReady);
    add(QStringLiteral("p1.pdf"), &pdf, 1, fileReady);
    add(QStringLiteral("t0.tif"), &tif, 0, fileReady);
    add(QStringLiteral("busy.pdf"), &pdf, 1, fileProcessing);
    add(QStringLiteral("timed.pdf"), &pdf, 1, fileWaiting).setTimer(60'000, true, waitTimed);
    add(QStringLiteral("finished.pdf"), &pdf, 2, fileReady);  // past the last action
    add(QStringLiteral("retry.pdf"), &pdf, 1, fileRetryWait);
    add(QStringLiteral("p1b.pdf"), &pdf, 1, fileReady);
  }
  ~PickerFixture() { list.takeAll(); }

  templateType& placed(FlowGroup& flow, FolderNode& folder, const QString& name) {
    // The folder joins its flow with its first template only. /hot/in/ gets two, PDF and EPS, and
    // would otherwise be added a second time.
    if (folder.children().empty()) addFlowNode(flow, folder);
    return s.templateNode(folder, s.definition(name, QStringLiteral("*.") + name));
  }
  TestAction& action(templateType& node, int priority) {
    TestAction& made = s.action(node, actionMoveCopyFolder, true);
    made.priority = priority;
    return made;
  }
  File& add(const QString& name, templateType* node, int actionIndex, int state) {
    auto file = std::make_unique<File>();
    file->name = name;
    file->setFileTemplate(node);
    file->setActionIndex(actionIndex);
    file->setState(state);
    // Template, index and state are set before the append, so the list first meets a complete
    // record. Changes made through the returned reference, such as the timer of timed.pdf, reach a
    // record already listed.
    File& added = list.append(std::move(file));
    files[name] = &added;
    return added;
  }

  // Picks until nothing is left, taking each picked file out of `state`.
  QStringList pickAll(int state, bool allowWithoutAction) {
    QStringList order;
    while (File* next = nextActiveFile(list, state, allowWithoutAction)) {
      order << next->name;
      // The picker does not remove what it returns, so without a new state the same file would
      // come again. The state asked for must not be fileSendingMail itself.
      next->setState(fileSendingMail);
      // The fixture lists ten files, so more than 20 picks mean that the loop would not end by
      // itself.
      if (order.size() > 20) break;
    }
    return order;
  }
};

}  // namespace

TEST(ActiveFiles, PickerServesPriorityThenArrivalAndSkipsHeldFiles) {
  struct Case {
    const char* title;
    std::function<void(PickerFixture&)> change;
    int state;
    bool allowWithoutAction;
    QStringList order;
  };
  const auto none = [](PickerFixture&) {};
  // Unchanged, the ready files rank as p1, t0 and p1b with priority 5, e0 with 3 and p0 with 1.
  // Files without an action count as 1 and fall in with p0 by arrival: p0 was added first,
  // failed.pdf second and finished.pdf eighth.
  const Case cases[] = {
      {"highest priority first, arrival order among equals", none, fileReady, false,
       {"p1.pdf", "t0.tif", "p1b.pdf", "e0.eps", "p0.pdf"}},
      {"files without action count with priority 1 when allowed", none, fileReady, true,
       {"p1.pdf", "t0.tif", "p1b.pdf", "e0.eps", "p0.pdf", "failed.pdf", "finished.pdf"}},
      {"only the asked state: busy, timed and retrying files stay", none, fileProcessing, true, {"busy.pdf"}},
      {"the timed file is picked in its own state", none, fileWaiting, false, {"timed.pdf"}},
      {"a stopped flow holds its files", [](PickerFixture& f) { f.proof.stopped = true; }, fileReady, false,
       {"p1.pdf", "p1b.pdf", "e0.eps", "p0.pdf"}},
      {"a deactivated folder holds its files, not those without action",
       [](PickerFixture& f) { f.in.settings.deactivated = true; }, fileReady, true,
       {"t0.tif", "failed.pdf", "finished.pdf"}},
      {"an action whose priority is raised is served first at once",
       [](PickerFixture& f) { f.epsOnly.priority = 9; }, fileReady, false,
       {"e0.eps", "p1.pdf", "t0.tif", "p1b.pdf", "p0.pdf"}},
      {"a file that moves to its next action takes that action's place",
       [](PickerFixture& f) { f.files["p0.pdf"]->setActionIndex(1); }, fileReady, false,
       {"p0.pdf", "p1.pdf", "t0.tif", "p1b.pdf", "e0.eps"}},
      {"a file that moves past its last action waits for the without-action pick",
       [](PickerFixture& f) { f.files["p1.pdf"]->setActionIndex(2); }, fileReady, false,
       {"t0.tif", "p1b.pdf", "e0.eps", "p0.pdf"}},
      {"a file that fails loses its template and its priority",
       [](PickerFixture& f) { f.files["t0.tif"]->setText(QStringLiteral("broken"), true); }, fileReady, true,
       {"p1.pdf", "p1b.pdf", "e0.eps", "p0.pdf", "failed.pdf", "t0.tif", "finished.pdf"}},
      {"a file given another template takes its action's priority",
       [](PickerFixture& f) { f.files["failed.pdf"]->setFileTemplate(&f.tif); }, fileReady, false,
       {"failed.pdf", "p1.pdf", "t0.tif", "p1b.pdf", "e0.eps", "p0.pdf"}},
      {"a file queued again keeps its place in arrival order",
       [](PickerFixture& f) {
         f.files["busy.pdf"]->setState(fileReady);
         f.files["p1.pdf"]->setState(fileProcessing);
         f.files["p1.pdf"]->setState(fileReady);
       },
       fileReady, false, {"p1.pdf", "t0.tif", "busy.pdf", "p1b.pdf", "e0.eps", "p0.pdf"}},
      {"a file taken off the list is no longer picked",
       [](PickerFixture& f) { f.off = f.list.take(*f.files["p1.pdf"]); }, fileReady, false,
       {"t0.tif", "p1b.pdf", "e0.eps", "p0.pdf"}},
      {"no state outside the table", none, 25, true, {}},
  };
  for (const Case& c : cases) {
    PickerFixture f;
    // Changes come after the files have joined the list. Stopping a flow, deactivating a folder
    // and raising a priority are plain field writes that tell the list nothing, so the picker has
    // to read those values when it is asked.
    c.change(f);
    EXPECT_EQ(f.pickAll(c.state, c.allowWithoutAction), c.order) << c.title;
  }
}

TEST(ActiveFiles, IndexFollowsRecordsOnAndOffTheList) {
  PickerFixture f;
  File& p0 = *f.files["p0.pdf"];
  // Seven of the ten files are ready, failed.pdf and finished.pdf among them, as the count does
  // not ask for an action.
  EXPECT_EQ(f.list.countInState(fileReady), 7u);
  EXPECT_EQ(f.list.indexOf(p0), 0);
  std::unique_ptr<File> taken = f.list.take(p0);
  EXPECT_EQ(f.list.indexOf(p0), -1);
  // Off the list the setters only change the record.
  taken->setActionIndex(1);
  // The index is still 1 and EPS has a single action at 0, so there is no current action until the
  // index is set back.
  taken->setFileTemplate(&f.eps);
  EXPECT_EQ(taken->getCurrentAction(), nullptr);
  taken->setActionIndex(0);
  EXPECT_EQ(taken->getCurrentAction(), &f.epsOnly);
  f.epsOnly.priority = 7;
  // Joining again gives a new place in arrival order: p0.pdf once came first and now stands behind
  // e0.eps, which waits for the same action of priority 7.
  File& back = f.list.append(std::move(taken));
  EXPECT_EQ(nextActiveFile(f.list, fileReady, false), f.files["e0.eps"]);
  f.files["e0.eps"]->setState(fileProcessing);
  EXPECT_EQ(nextActiveFile(f.list, fileReady, false), &back);  // arrived last, but the only one of priority 7
  // The order is that of the list, not of entering the state: busy.pdf was processing earlier, yet
  // e0.eps stands before it.
  EXPECT_EQ(f.list.filesInState(fileProcessing), (std::vector<File*>{f.files["e0.eps"], f.files["busy.pdf"]}));
}

TEST(ActiveFiles, IndexAgreesWithTheListThroughManyChanges) {
  // Files move between states and actions, leave and join, in an order a
  // fixed seed makes up; after every step the index must tell what a walk of
  // the list tells.
  FileFixture f;
  ActiveFiles list;
  auto lock = list.lock();
  // The standard fixes the sequence mt19937 gives for a seed, so a failing step can be reached
  // again.
  std::mt19937 random(25);
  const auto pick = [&random](int below) { return int(random() % unsigned(below)); };
  // Finds the answer the slow way, from the records alone and in list order, as the measure for
  // the index.
  const auto walk = [&list](int state) {
    std::vector<File*> files;
    for (const auto& file : list.records()) {
      if (file->state() == state) files.push_back(file.get());
    }
    return files;
  };
  // Records taken off stay alive to the end, so a new record cannot get the address of an old one
  // and hide a stale pointer in the index.
  std::vector<std::unique_ptr<File>> taken;
  for (int step = 0; step < 3000; ++step) {
    // Below 50 records a step appends. From then on 0 to 4 are drawn, and as 3 and 4 both change a
    // state, that is the most frequent step.
    const int change = list.size() < 50 ? 0 : pick(5);
    if (change == 0) {
      auto file = f.file(QString::number(step), pick(4) == 0 ? nullptr : &f.node);
      file->setActionIndex(pick(3));
      // State 30 is given to new files only, about one in six; later changes draw from 0 to 3.
      file->setState(pick(6) == 0 ? 30 : pick(4));
      list.append(std::move(file));
    } else if (change == 1) {
      taken.push_back(list.take(list.at(std::size_t(pick(int(list.size()))))));
    } else if (change == 2) {
      list.at(std::size_t(pick(int(list.size())))).setActionIndex(pick(3));
    } else {
      list.at(std::size_t(pick(int(list.size())))).setState(pick(4));
    }
    // The comparison runs at steps 99, 199 and so on up to 2999, thirty times in all, since it
    // walks the whole list once for each of five states.
    if (step % 100 != 99) continue;
    for (int state : {0, 1, 2, 3, 30}) {
      const std::vector<File*> expected = walk(state);
      ASSERT_EQ(list.filesInState(state), expected) << "step " << step << ", state " << state;
      ASSERT_EQ(list.countInState(state), expected.size());
      if (state != 30 && !expected.empty()) {
        // The fixture's template has no actions, so each file here is without one, and the pick
        // has to allow that to find anything.
        const File* first = nextActiveFile(list, state, true);
        ASSERT_NE(first, nullptr);
      }
    }
  }
  list.takeAll();
}

TEST(ActiveFiles, FilesOfOneFolderProjectAndPackageShareTheirTexts) {
  ActiveFiles list;
  auto lock = list.lock();
  // fromLatin1 makes a new buffer at each call, while a QStringLiteral would give both records the
  // same static text. Equal addresses below therefore come from the list.
  const auto record = [](bool hasRow) {
    auto file = std::make_unique<File>();
    file->folder = QString::fromLatin1("/srv/hot/In/");
    file->projectCode = QString::fromLatin1("P1");
    file->guid = QString::fromLatin1("AAAAAAAAAAAAAAAAAAAAAA");
    file->name = QString::fromLatin1("Job1.pdf");
    file->tempName = QString::fromLatin1("/var/lib/vandrel/temp/20261214_1800/Job1.7.pdf");
    file->failFile = QString::fromLatin1("/srv/hot/Fail/") + file->name;
    file->hasRow = hasRow;
    return file;
  };
  const File& first = list.append(record(false));
  const File& second = list.append(record(false));
  EXPECT_EQ(second.folder.constData(), first.folder.constData());
  EXPECT_EQ(second.projectCode.constData(), first.projectCode.constData());
  EXPECT_EQ(second.guid.constData(), first.guid.constData());
  EXPECT_EQ(second.tempName.folder().constData(), first.tempName.folder().constData());
  EXPECT_EQ(second.failFile.folder().constData(), first.failFile.folder().constData());
  // A fail file named as the file keeps no name of its own.
  EXPECT_EQ(second.failFile.name().constData(), second.name.constData());
  EXPECT_EQ(second.failFile, QStringLiteral("/srv/hot/Fail/Job1.pdf"));
  EXPECT_EQ(second.tempName, QStringLiteral("/var/lib/vandrel/temp/20261214_1800/Job1.7.pdf"));
  // The window reads the published copies only, which share the buffers too.
  File& shown = list.append(record(true));
  EXPECT_EQ(shown.folder.constData(), first.folder.constData());
  EXPECT_EQ(shown.status()->folder.constData(), first.folder.constData());
  // A record that still has its row posts a removal when it is deleted; clearing the flag keeps
  // that message out of the test.
  shown.hasRow = false;
  list.takeAll();
}

TEST(ActiveFiles, FilesThatFailAlikeShareTheirMessage) {
  ActiveFiles list;
  auto lock = list.lock();
  std::vector<File*> files;
  for (int i = 0; i < 3; ++i) {
    auto file = std::make_unique<File>();
    file->name = QStringLiteral("Job%1.pdf").arg(i);
    files.push_back(&list.append(std::move(file)));
  }
  // Each failure brings a text of its own, as a system error's text does.
  files[0]->setText(QString::fromLatin1("Is a directory"), false);
  // The text equals the first failure's but has a buffer of its own, which is given up for the one
  // already in use. This thread holds the list's lock while setText takes it as well.
  files[1]->setText(QString::fromLatin1("Is a directory"), false);
  files[2]->setText(QString::fromLatin1("Permission denied"), false);
  EXPECT_EQ(files[1]->failure().message.constData(), files[0]->failure().message.constData());
  EXPECT_EQ(files[1]->failure().message, QStringLiteral("Is a directory"));
  EXPECT_EQ(files[2]->failure().message, QStringLiteral("Permission denied"));
  // A file that never failed makes no failure part for an empty text.
  auto quiet = std::make_unique<File>();
  File& unfailed = list.append(std::move(quiet));
  unfailed.setText(QString(), false);
  EXPECT_TRUE(unfailed.failure().message.isEmpty());
  list.takeAll();
}

TEST(ActiveFiles, TimerWalkActivatesOnlyDueTimedWaits) {
  // The clock moves only when the test sets it. It starts at 1,000 and setTimer adds to it, so
  // 2,000 makes soon.pdf due at 3,000 and 500 makes busy.pdf due at 1,500.
  platform::ManualClock clock(1'000);
  platform::ScopedClock scoped(clock);
  FileFixture f;
  WakeCounter counter(f.s.model);
  f.s.action(f.node, actionMoveCopyFolder, true);
  ActiveFiles list;
  auto lock = list.lock();
  File& soon = list.append(f.file(QStringLiteral("soon.pdf"), &f.node));
  File& later = list.append(f.file(QStringLiteral("later.pdf"), &f.node));
  File& notWaiting = list.append(f.file(QStringLiteral("busy.pdf"), &f.node));
  soon.setTimer(2'000, true, waitTimed);
  soon.setState(fileWaiting);
  later.setTimer(0xFFFFFFFFull + 10'000, true, waitTimed);  // beyond 32-bit ticks
  later.setState(fileWaiting);
  notWaiting.setTimer(500, true, waitTimed);
  notWaiting.setState(fileProcessing);
  EXPECT_EQ(list.nextActivationTick(), 1'500u);

  // The seconds left count from now, whenever the last timer walk was.
  EXPECT_EQ(soon.secondsToActivation(), 2u);
  clock.set(2'000);
  EXPECT_EQ(list.activateDueFiles(2'000), 0);  // busy.pdf is due but does not wait
  EXPECT_EQ(soon.secondsToActivation(), 1u);
  clock.set(2'600);
  // At 2,600 there are 400 milliseconds left, and only whole seconds count, so the answer is 0
  // before the file is due.
  EXPECT_EQ(soon.secondsToActivation(), 0u);
  clock.set(1'000);
  // The walk at 2,000 also took away the expired timer of busy.pdf; otherwise 1,500 would still be
  // the earliest tick.
  EXPECT_EQ(list.nextActivationTick(), 3'000u);
  // The walk goes by the tick it is given and not by the clock, which was set back to 1,000. A
  // file due exactly at that tick is included.
  EXPECT_EQ(list.activateDueFiles(3'000), 1);
  EXPECT_EQ(soon.state(), fileReady);
  EXPECT_TRUE(soon.timerActivated);
  EXPECT_EQ(soon.activationTick(), File::noActivation);
  EXPECT_EQ(counter.wakes[FileQueue::performAction], 1);
  EXPECT_EQ(later.state(), fileWaiting);
  // The starting 1,000 and the delay of 0xFFFFFFFF + 10,000 add up to exactly this tick; cut to 32
  // bits, the timer would have run out in the walk before.
  EXPECT_EQ(list.activateDueFiles(0xFFFFFFFFull + 11'000), 1);
  EXPECT_EQ(later.state(), fileReady);
  EXPECT_EQ(list.nextActivationTick(), File::noActivation);
  list.takeAll();
}
