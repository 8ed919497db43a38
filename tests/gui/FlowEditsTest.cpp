// The flow view's edits without a window: what drops, drawn and re-attached
// arrows, new actions and templates refuse, tell and change in the model,
// what they ask of the view, and file drops copied on their worker while
// the edits go on answering.
#include "FakeBackend.h"
#include "GuiDriver.h"

#include "actions/ActionFactory.h"
#include "actions/ActionNode.h"
#include "engine/copy/CopyEngine.h"
#include "gui/flowview/FlowEdits.h"
#include "model/SampleFlow.h"
#include "model/flow/FlowGroup.h"
#include "model/settings/RootSettings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <semaphore>

#include <gtest/gtest.h>

namespace {

using gui::FlowEdits;

// The fake backend with a real model and real settings behind it, so the edits change objects that
// a test can inspect. Both members are public for the fixture to build its flow in, and the
// pointers returned stay owned by this object.
class EditedModelBackend : public guitest::FakeBackend {
 public:
  FlowModel* flowModel() override { return &sample.model; }
  RootSettings* rootSettings() override { return &settings; }

  SampleFlow sample;
  RootSettings settings;
};

class FlowEditsTest : public testing::Test {
 protected:
  // Members are built in the order they are declared, so hot_ and backend_ exist before the
  // references into them. The five callbacks write a word each into told_, which lets a test check
  // what the view was asked and in which order.
  FlowEditsTest()
      : flow_(backend_.sample.flow(QStringLiteral("Prepress"))),
        in_(backend_.sample.folder(hot_.filePath(QStringLiteral("in")) + u'/')),
        out_(backend_.sample.folder(hot_.filePath(QStringLiteral("out")) + u'/')),
        pdf_(backend_.sample.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF"))),
        template_(backend_.sample.templateNode(in_, pdf_)),
        edits_(backend_, reporting_,
               {[this] { told_ << QStringLiteral("store"); }, [this] { told_ << QStringLiteral("let go"); },
                [this] { told_ << QStringLiteral("empty"); }, [this] { told_ << QStringLiteral("refresh"); },
                [this] { told_ << QStringLiteral("post refresh"); }}) {
    // The folders must exist on disk as well as in the model, because the tests copy real files
    // into them.
    QDir().mkpath(in_.path());
    QDir().mkpath(out_.path());
    addFlowNode(flow_, in_);
    addFlowNode(flow_, out_);
    model().currentFlow = &flow_;
    // These are set after edits_ was built with reporting_. One test adds editVirtualAction later
    // still and sees it called, so reporting_ has to be kept alive and may be changed between
    // edits.
    reporting_.statusText = [this](const QString& text) { status_ << text; };
    reporting_.messageBox = [this](const QString& text) { boxes_ << text; };
    reporting_.saveSettings = [this] { backend_.saveSettings(); };
  }

  FlowModel& model() { return backend_.sample.model; }
  actions::ActionNode& newAction(templateType& owner, FolderNode* destination) {
    std::unique_ptr<actions::ActionNode> action = actions::createAction(actionMoveCopyFolder);
    action->destinationFolder = destination;
    // The tree takes over the action; the reference returned is good until the action is deleted
    // from its template.
    return static_cast<actions::ActionNode&>(addFlowNode(owner, std::move(action)));
  }
  // Gives only a path. The file exists once a test has written it, and it lies outside the flow's
  // own folders.
  QString from(const char* name) const { return files_.filePath(QString::fromUtf8(name)); }
  // Events are handled while waiting, so that what the worker reports can reach the edits. False
  // means the copies were still busy when the waiting ended.
  bool copiesDone() { return guitest::eventuallyWithEvents([&] { return !edits_.fileCopies().busy(); }); }

  // hot_ holds the folders of the flow and files_ what is dragged in. Keeping them apart makes
  // files_ itself usable as a folder the flow does not know yet.
  QTemporaryDir hot_, files_;
  EditedModelBackend backend_;
  FlowGroup& flow_;
  FolderNode& in_;
  FolderNode& out_;
  filenameTemplateType& pdf_;
  templateType& template_;
  gui::FlowViewReporting reporting_;
  QStringList told_, status_, boxes_;
  // Declared last and therefore destroyed first, while reporting_, the lists its callbacks write
  // to and the model are still there.
  FlowEdits edits_;
};

TEST_F(FlowEditsTest, FilesDroppedOnAFolderArriveOrSayWhyNot) {
  testsupport::writeFile(from("a.pdf"), "a");
  testsupport::writeFile(from("b.pdf"), "b");
  testsupport::writeFile(out_.path() + QStringLiteral("b.pdf"), "kept");
  // The return value counts the files taken for copying, here both, before it is known whether
  // they arrive. That one fails shows only later, in status_ and boxes_.
  EXPECT_EQ(edits_.dropFiles({from("a.pdf"), from("b.pdf")}, &out_), 2);
  ASSERT_TRUE(copiesDone());
  EXPECT_EQ(status_, QStringList{"1 files copied"}) << "the files that arrived, not the files dropped";
  EXPECT_EQ(boxes_, QStringList{"Error 20: Could not write file because target file exist and overwrite is false"});
  EXPECT_EQ(testsupport::readFile(out_.path() + QStringLiteral("a.pdf")), QByteArray("a"));
  EXPECT_EQ(testsupport::readFile(out_.path() + QStringLiteral("b.pdf")), QByteArray("kept"));

  struct Case {
    const char* name;
    QStringList paths;
    FlowNode* under;
    QString status;
  };
  FolderNode ftp;
  ftp.type = nodeTypeFolder;
  ftp.settings.ftpServer = true;
  // A refused drop gives -1 and starts no copy. The last row holds a good file next to a
  // directory: the whole drop is turned down and the good file is not copied either.
  const Case refused[] = {
      {"no box there", {from("a.pdf")}, nullptr, {}},
      {"a template is no folder", {from("a.pdf")}, &template_, {}},
      {"an FTP folder", {from("a.pdf")}, &ftp, "You must manually copy files to ftp folder"},
      {"a directory among the files", {from("a.pdf"), files_.path()}, &out_, "Only files can be copied to folder"},
  };
  for (const Case& c : refused) {
    // Each row must start with an empty list, as the comparison below takes in everything told
    // since.
    status_.clear();
    EXPECT_EQ(edits_.dropFiles(c.paths, c.under), -1) << c.name;
    EXPECT_FALSE(edits_.fileCopies().busy()) << c.name;
    EXPECT_EQ(status_, c.status.isEmpty() ? QStringList{} : QStringList{c.status}) << c.name;
  }
}

// The copy holds its worker until released, as a stalled share would; the
// edits go on answering the operator meanwhile. The copier gives up after
// its deadline, so copies on the caller's thread fail the test instead of
// hanging it.
TEST_F(FlowEditsTest, EditsAnswerWhileADroppedFileIsStillCopying) {
  testsupport::writeFile(from("a.pdf"), "a");
  // Starts at zero, so the copier blocks until the test releases it.
  std::binary_semaphore release(0);
  // Atomic because the worker writes them while the test's thread reads them.
  std::atomic<bool> held = false, timedOut = false;
  edits_.fileCopies().setCopier([&](const copyengine::CopyRequest& request, const copyengine::CopyControl& control) {
    held = true;
    timedOut = !release.try_acquire_for(std::chrono::seconds(10));
    copyengine::copyFile(request, control);
  });
  ASSERT_EQ(edits_.dropFiles({from("a.pdf")}, &out_), 1);
  // The edits below prove something only once the worker is inside the copier, so the test waits
  // for that first.
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return held.load(); }));
  // A directory is refused at once, without waiting for the copy that is held.
  EXPECT_EQ(edits_.dropFiles({files_.path()}, &out_), -1);
  EXPECT_TRUE(edits_.dropFolder(files_.path(), QPoint(300, 300), 1)) << "the next drop is taken while the copy waits";
  EXPECT_TRUE(edits_.fileCopies().busy());
  EXPECT_FALSE(QFile::exists(out_.path() + QStringLiteral("a.pdf")));
  release.release();
  // The copier refers to variables of this test, so the copy must be over before the test returns.
  ASSERT_TRUE(copiesDone());
  EXPECT_FALSE(timedOut.load());
  // The order shows the timing: the refusal was told while the copy was held, and the count came
  // after its release.
  EXPECT_EQ(status_, (QStringList{"Only files can be copied to folder", "1 files copied"}));
  EXPECT_EQ(testsupport::readFile(out_.path() + QStringLiteral("a.pdf")), QByteArray("a"));
}

TEST_F(FlowEditsTest, ADroppedFolderJoinsTheCurrentFlowUnlessRefused) {
  struct Case {
    const char* name;
    bool running, stopped;
    QString path;
    int items;
    QString refusal;
    bool inStatus;
  };
  const QString extra = files_.path();
  // The last row has the backend running but the flow stopped, and gets past the check for a
  // running flow to the next refusal. So a folder is barred only when both the backend and this
  // flow run.
  const Case cases[] = {
      {"a running flow", true, false, extra, 1, "You can't add a folder if flow is running", true},
      {"two at once", false, false, extra, 2, "You can only drag one folder at a time", false},
      {"a file", false, false, hot_.filePath(QStringLiteral("none")), 1,
       "Vandrel only accepts drives from local harddiscs or network folders", false},
      {"already shown", true, true, in_.path(), 1, "Folder is allready in this flow", true},
  };
  const std::size_t folders = model().folders().size();
  for (const Case& c : cases) {
    backend_.running = c.running;
    flow_.stopped = c.stopped;
    status_.clear();
    boxes_.clear();
    EXPECT_FALSE(edits_.dropFolder(c.path, QPoint(10, 10), c.items)) << c.name;
    EXPECT_EQ(c.inStatus ? status_ : boxes_, QStringList{c.refusal}) << c.name;
    // Each refusal goes to one place only, the status line or a message box, and the other has to
    // stay empty.
    EXPECT_TRUE((c.inStatus ? boxes_ : status_).isEmpty()) << c.name;
  }
  EXPECT_EQ(model().folders().size(), folders);
  EXPECT_TRUE(told_.isEmpty());

  // The last row left the backend running, so this is reset before the drop that should succeed.
  backend_.running = false;
  ASSERT_TRUE(edits_.dropFolder(extra, QPoint(100, 100), 1));
  FolderNode* dropped = model().folders().back().get();
  // The path was dropped without a slash at its end, and the model keeps it with one.
  EXPECT_EQ(dropped->path(), extra + u'/');
  EXPECT_TRUE(isInFlow(flow_, *dropped));
  // Both coordinates go from 100 to 80, the grid point below.
  EXPECT_EQ(QPoint(dropped->flowx, dropped->flowy), gui::snapPointToGrid(QPoint(100, 100)));
  EXPECT_EQ(told_, QStringList{"refresh"});

  FlowGroup& second = backend_.sample.flow(QStringLiteral("Proofs"));
  model().currentFlow = &second;
  ASSERT_TRUE(edits_.dropFolder(extra, QPoint(200, 200), 1));
  // The path is recognised, so no second folder is added and the last one in the model is still
  // the first drop.
  EXPECT_EQ(model().folders().back().get(), dropped) << "the same folder, shown in a second flow";
  EXPECT_TRUE(isInFlow(second, *dropped));
  EXPECT_EQ(dropped->getFlow(), &flow_) << "it keeps its own flow";
}

TEST_F(FlowEditsTest, ARefusedDragTellsOnceAndTheLastRefusalShowsWhenTheMouseGoesUp) {
  actions::ActionNode& move = newAction(template_, &out_);
  gui::LinkDrag refused;
  refused.tag = &move;
  refused.origin = &template_;
  refused.destination = &out_;
  refused.target = &template_;
  refused.handle = 3;
  // The expected text is taken from the rule itself, so this test does not depend on its wording.
  // The two assertions make sure that the drag really is refused and has something to tell.
  const gui::LinkVerdict verdict = gui::validateLink(refused);
  ASSERT_FALSE(verdict.allow);
  ASSERT_FALSE(verdict.message.isEmpty());
  EXPECT_FALSE(edits_.dragAllowed(refused));
  EXPECT_FALSE(edits_.dragAllowed(refused));
  EXPECT_EQ(status_, QStringList{verdict.message}) << "a refusal is told once while it stays";
  gui::LinkDrag allowed = refused;
  // The arrow's end goes back to the folder it already points to, which the rules allow.
  allowed.target = &out_;
  EXPECT_TRUE(edits_.dragAllowed(allowed));
  EXPECT_EQ(status_, (QStringList{verdict.message, QString()})) << "an allowed drag clears it";
  // The last answer was an allowed one, so ending the drag shows no box, although there was a
  // refusal earlier.
  edits_.dragEnded();
  EXPECT_TRUE(boxes_.isEmpty());
  EXPECT_FALSE(edits_.dragAllowed(refused));
  edits_.dragEnded();
  EXPECT_EQ(boxes_, QStringList{verdict.message});
  // The message is forgotten once shown, so it cannot turn up again at the end of another drag.
  EXPECT_TRUE(edits_.lastValidationMessage().isEmpty());
}

TEST_F(FlowEditsTest, ReattachedArrowsMoveTheirElementsInTheModel) {
  FolderNode& third = backend_.sample.folder(hot_.filePath(QStringLiteral("third")) + u'/');
  addFlowNode(flow_, third);
  templateType& other = backend_.sample.templateNode(out_, backend_.sample.definition(QStringLiteral("JPG"), QStringLiteral("*.JPG")));
  actions::ActionNode& move = newAction(template_, &out_);
  virtualAction& link = backend_.sample.link(in_, out_, flow_, false);

  edits_.destinationChanged(&move, &third);
  EXPECT_EQ(move.destinationFolder, &third);
  edits_.destinationChanged(&link, &third);
  EXPECT_EQ(link.destination, &third);
  // The target is a template, so the move keeps the destination it got above.
  edits_.destinationChanged(&move, &other);
  EXPECT_EQ(move.destinationFolder, &third) << "only a folder is a destination";

  edits_.originChanged(&move, &other, &third);
  EXPECT_EQ(move.parent, &other);
  EXPECT_TRUE(template_.actions().empty());
  // The link changes sides: it leaves the list of in_ and out_ becomes its source.
  edits_.originChanged(&link, &out_, &third);
  EXPECT_EQ(link.source(), &out_);
  EXPECT_TRUE(in_.virtualActions().empty());
  // Without an action the arrow is the one between a folder and its template, so the template
  // other moves from out_ to third.
  edits_.originChanged(nullptr, &third, &other);
  EXPECT_EQ(other.parent, &third) << "a folder-to-template arrow moves the template";
  // Six calls, six refreshes: the view is asked to redraw even after the call that changed
  // nothing.
  EXPECT_EQ(told_, QStringList(6, QStringLiteral("post refresh")));
}

TEST_F(FlowEditsTest, ADrawnArrowMakesAnActionOrAVirtualAction) {
  QStringList asked;
  bool answer = false;
  // Stands in for the dialog. It notes the two folders and gives back the operator's answer, but
  // creates no link itself; edited is null because the link is a new one.
  reporting_.editVirtualAction = [&](FolderNode& source, virtualAction* edited, FolderNode* destination) {
    asked << source.path() + u'>' + destination->path();
    EXPECT_EQ(edited, nullptr);
    return answer;
  };
  EXPECT_TRUE(edits_.arrowDrawn(&template_, &out_, false)) << "a template's arrow asks for its action";
  // The last argument is true when the two boxes are already joined, and then no action is asked
  // for.
  EXPECT_FALSE(edits_.arrowDrawn(&template_, &out_, true)) << "not twice to one box";
  EXPECT_FALSE(edits_.arrowDrawn(&in_, &out_, false));
  EXPECT_TRUE(told_.isEmpty()) << "a cancelled dialog changes nothing";
  answer = true;
  // Confirming also returns false, since only a template's arrow needs an action chosen. The
  // difference from cancelling is the refresh.
  EXPECT_FALSE(edits_.arrowDrawn(&in_, &out_, false));
  EXPECT_EQ(told_, QStringList{"post refresh"});
  EXPECT_EQ(asked, (QStringList(2, in_.path() + u'>' + out_.path())));
  backend_.sample.link(in_, out_, flow_, false);
  EXPECT_FALSE(edits_.arrowDrawn(&in_, &out_, false));
  EXPECT_EQ(asked.size(), 2) << "one link between two folders";
}

TEST_F(FlowEditsTest, NewActionsAndTemplatesJoinTheModel) {
  EXPECT_FALSE(edits_.createAction(0, template_, &out_)) << "no such command";
  ASSERT_TRUE(edits_.createAction(gui::cmdCopyFolder, template_, &out_));
  ASSERT_EQ(template_.actions().size(), 1u);
  auto* copy = dynamic_cast<actions::ActionNode*>(template_.actions().front());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->isCopy);
  EXPECT_EQ(copy->label, QStringLiteral("Copy to folder"));
  EXPECT_EQ(copy->destinationFolder, &out_);

  backend_.settings.defaultfailfolder = QStringLiteral("/fail/");
  in_.flowx = 200;
  in_.flowy = 200;
  // template_ already ties pdf_ to in_, so nothing is created and the reason goes to a message
  // box.
  EXPECT_EQ(edits_.addFilenameTemplate(in_, pdf_), nullptr);
  EXPECT_EQ(boxes_, QStringList{"This template is allready associated with this folder"});
  FlowGroup& second = backend_.sample.flow(QStringLiteral("Proofs"));
  model().currentFlow = &second;
  filenameTemplateType& jpg = backend_.sample.definition(QStringLiteral("JPG"), QStringLiteral("*.JPG"));
  templateType* added = edits_.addFilenameTemplate(in_, jpg);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->parent, &in_);
  EXPECT_EQ(added->failfolder, QStringLiteral("/fail/"));
  // One template already stands at the folder, so the new one takes place 1: 200 + 70 and 200 +
  // 82.
  EXPECT_EQ(QPoint(added->flowx, added->flowy), gui::templatePlacement(QPoint(200, 200), 1));
  EXPECT_TRUE(isInFlow(second, in_)) << "the folder joins the flow shown";
  // One save in all: neither the new action nor the refused template saved anything.
  EXPECT_EQ(backend_.saves, 1);
  EXPECT_EQ(told_, (QStringList{"store", "post refresh"})) << "the places are stored before the save";
}

TEST_F(FlowEditsTest, ADeletedActionLeavesTheModelAfterTheViewLetGo) {
  actions::ActionNode& first = newAction(template_, &out_);
  actions::ActionNode& second = newAction(template_, &out_);
  // A second FlowEdits over the same model, because this test needs a callback that looks at the
  // template at the moment it is called.
  FlowEdits deleting(backend_, reporting_,
                     {{},
                      [&] {
                        told_ << QStringLiteral("let go");
                        EXPECT_EQ(template_.actions().size(), 2u) << "told while the action still stands";
                      },
                      [&] { told_ << QStringLiteral("empty"); }, {}, {}});
  ASSERT_TRUE(deleting.deleteAction(first));
  // first is destroyed by now and must not be used again; second remains in its place.
  EXPECT_EQ(template_.actions(), std::vector<ActionNodeBase*>{&second});
  EXPECT_EQ(told_, (QStringList{"let go", "empty"}));
  auto orphan = actions::createAction(actionMoveCopyFolder);
  EXPECT_FALSE(deleting.deleteAction(*orphan)) << "an action of no template";
}

}  // namespace
