// The diagram's editing rules without a diagram: the link rules, what may
// follow a template's actions, placement, texts.
#include "gui/flowview/FlowDiagramRules.h"
#include "platform/FolderNames.h"

#include "actions/ActionFactory.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gui;

namespace {

// Folders a (one template, its action moves to b), b (one template), c (a
// template of a's kind with a move action to a), d (nothing).
class LinkRules : public testing::Test {
 protected:
  // The order matters: definitions and folders come before the templates that point at them, and
  // templates before their actions. flow_ is set first because folder() hangs each new folder
  // under *flow_.
  LinkRules() {
    flow_ = static_cast<FlowGroup*>(&addFlowNode(model_.root(), std::make_unique<FlowGroup>()));
    model_.currentFlow = flow_;
    pdf_ = &definition(QStringLiteral("*.PDF"));
    xml_ = &definition(QStringLiteral("*.XML"));
    a_ = &folder(QStringLiteral("/a/"));
    b_ = &folder(QStringLiteral("/b/"));
    c_ = &folder(QStringLiteral("/c/"));
    d_ = &folder(QStringLiteral("/d/"));
    ta_ = &templ(*a_, *pdf_);
    tb_ = &templ(*b_, *xml_);
    tc_ = &templ(*c_, *pdf_);
    action_ = &move(*ta_, *b_);
    // The result is not kept. This action is here only to make tc_ a template that already moves
    // its files, which the refusals for a moving template rest on.
    move(*tc_, *a_);
    // quorvane_ joins neither the model nor the flow; it only serves as a drop target whose type
    // the rules read.
    quorvane_.type = nodeTypeQuorvaneBox;
  }

  filenameTemplateType& definition(const QString& extension) {
    auto d = std::make_unique<filenameTemplateType>();
    d->settings.extension = extension;
    d->settings.nopccheck = false;
    return model_.appendFilenameTemplate(std::move(d));
  }
  // The model creates the folder and addFlowNode gets a reference, whereas templates and actions
  // are handed over as unique_ptr. The returned reference points at the model's own folder.
  FolderNode& folder(const QString& path) {
    FolderNode& f = model_.newFolder(path);
    addFlowNode(*flow_, f);
    return f;
  }
  // Templates share their definition by pointer. ta_ and tc_ both point at pdf_, and that makes c_
  // a folder that already has a template of ta_'s kind.
  templateType& templ(FolderNode& f, filenameTemplateType& d) {
    auto t = std::make_unique<templateType>();
    t->filenameTemplate = &d;
    return static_cast<templateType&>(addFlowNode(f, std::move(t)));
  }
  // The action type is the same for moving and copying, so isCopy must be cleared here for the
  // rules to see a move.
  actions::ActionNode& move(templateType& t, FolderNode& to) {
    std::unique_ptr<actions::ActionNode> action = actions::createAction(actionMoveCopyFolder);
    action->isCopy = false;
    action->destinationFolder = &to;
    return static_cast<actions::ActionNode&>(addFlowNode(t, std::move(action)));
  }

  FlowModel model_;
  FlowGroup* flow_ = nullptr;
  filenameTemplateType *pdf_ = nullptr, *xml_ = nullptr;
  FolderNode *a_ = nullptr, *b_ = nullptr, *c_ = nullptr, *d_ = nullptr;
  templateType *ta_ = nullptr, *tb_ = nullptr, *tc_ = nullptr;
  actions::ActionNode* action_ = nullptr;
  FolderNode quorvane_;
};

TEST_F(LinkRules, TheTableOfLinkRulesHolds) {
  struct Case {
    const char* what;
    // The fields are tag, origin, destination, target and handle. Handle 0 drags the origin end, 3
    // the destination end and 1 a point in between. A null tag stands for an arrow without an
    // action, either a new one or the one between a folder and its template.
    LinkDrag drag;
    bool allow;
    const char* message;
  };
  // The allowed new arrow runs from d_ to b_, which holds tb_, so a template at the destination is
  // no obstacle; a_ is refused as an origin because it holds ta_. With nothing under the pointer
  // the end is refused but an inner point may still be dropped.
  const Case cases[] = {
      {"action origin onto a folder", {action_, ta_, b_, d_, 0}, false,
       "A folder should be connected to a template icon and vice versa"},
      {"new arrow from a source folder", {nullptr, a_, nullptr, d_, 3}, false,
       "Virtual action source folder cannot also be a Vandrel source folder"},
      {"new arrow between folders without templates", {nullptr, d_, nullptr, b_, 3}, true, ""},
      {"folder arrow onto a folder with that kind", {nullptr, a_, ta_, c_, 0}, false,
       "A template of this kind i allready associated with folder"},
      {"folder arrow onto another folder", {nullptr, a_, ta_, d_, 0}, true, ""},
      {"action origin onto a Quorvane box", {action_, ta_, b_, &quorvane_, 0}, false,
       "Action must originate from filename template"},
      {"action origin onto its destination's template", {action_, ta_, b_, tb_, 0}, false,
       "Action can't have the same destination and source folder"},
      {"action origin onto a moving template", {action_, ta_, b_, tc_, 0}, false,
       "Action is incompatible with existing actions filename template"},
      {"action destination onto its own folder", {action_, ta_, b_, a_, 3}, false,
       "Action can't have the same destination and source folder"},
      {"action destination onto another folder", {action_, ta_, b_, d_, 3}, true, ""},
      {"action destination kept", {action_, ta_, b_, b_, 3}, true, ""},
      {"inner point of an action", {action_, ta_, b_, nullptr, 1}, true, ""},
      {"nothing under the pointer", {action_, ta_, b_, nullptr, 3}, false, ""},
  };
  for (const Case& c : cases) {
    const LinkVerdict verdict = validateLink(c.drag);
    EXPECT_EQ(verdict.allow, c.allow) << c.what;
    // The message is checked apart from the verdict because a refusal can be silent: the drop on
    // nothing expects allow false and an empty text.
    EXPECT_EQ(verdict.message, QString::fromUtf8(c.message)) << c.what;
  }
}

TEST_F(LinkRules, AnActionLinksOnlyWhereItMayFollow) {
  // tc_ already has its move to a_, so action_, also a move, may not join it, while the copy below
  // may.
  EXPECT_FALSE(canLinkAction(*tc_, *action_)) << "a second move after a move";
  std::unique_ptr<actions::ActionNode> copy = actions::createAction(actionMoveCopyFolder);
  copy->isCopy = true;
  EXPECT_TRUE(canLinkAction(*tc_, *copy));
  // The command comes from the flag as well as the type: actionMoveCopyFolder with isCopy set
  // gives cmdCopyFolder.
  EXPECT_EQ(actionCommandId(*copy), cmdCopyFolder);
}

TEST(NextActions, WhatMayFollowDependsOnTheTemplate) {
  // The second value tells a copy from a move. The third is all that separates moves from
  // movesAfterStatus, and it lifts the wait level from 0 to 1 without changing what is disallowed.
  const ActionFacts moves{actionMoveCopyFolder, false, false};
  const ActionFacts movesAfterStatus{actionMoveCopyFolder, false, true};
  const ActionFacts upload{actionUploadQuorvane, true, false};
  const ActionFacts creo{actionCreo, true, false};
  const ActionFacts addProject{actionAddProject, true, false};
  struct Case {
    const char* what;
    TemplateFacts facts;
    int waitLevel;
    std::vector<int> disallowed;
  };
  // The lists are compared with their order and repeats. Creo, add project, creo gives cmdCreo
  // twice and then cmdAddProject, so the result neither follows the order of the actions nor drops
  // duplicates.
  const Case cases[] = {
      {"pdf", {false, "*.PDF", {}}, 2, {cmdXmlQuorvane}},
      {"xml in any case", {false, "*.xml", {}}, 2, {}},
      {"no project code", {true, "*.XML", {}}, 0, {cmdAddProject, cmdCopyQuorvane, cmdMoveQuorvane}},
      {"a move", {false, "*.PDF", {moves}}, 0, {cmdXmlQuorvane, cmdMoveQuorvane, cmdMoveFolder}},
      {"a move after a status", {false, "*.PDF", {movesAfterStatus}}, 1, {cmdXmlQuorvane, cmdMoveQuorvane, cmdMoveFolder}},
      {"an upload", {false, "*.PDF", {upload}}, 2, {cmdXmlQuorvane, cmdSplitPdf, cmdCopyQuorvane, cmdMoveQuorvane}},
      {"two creo, one project", {false, "*.XML", {creo, addProject, creo}}, 2, {cmdCreo, cmdCreo, cmdAddProject}},
  };
  for (const Case& c : cases) {
    const NextActions next = allowedNextActions(c.facts);
    EXPECT_EQ(next.waitLevel, c.waitLevel) << c.what;
    EXPECT_EQ(next.disallowed, c.disallowed) << c.what;
  }
  const TemplateFacts afterStatus{false, "*.PDF", {movesAfterStatus}};
  // At wait level 1 a second move stays barred even as a waiting command, while a waiting copy is
  // accepted.
  EXPECT_FALSE(canLinkAction(afterStatus, cmdWaitMoveFolder, true, true));
  EXPECT_TRUE(canLinkAction(afterStatus, cmdWaitCopyFolder, false, true));
}

TEST(DiagramPlacementRules, SnapTemplatesAndPaths) {
  // Grid points lie at 16, 48, 80 and so on, and a value falls back to the one below it: 47 gives
  // 16 and 64 gives 48. Anything under 16, negatives included, ends at 16.
  const std::pair<int, int> snaps[] = {{48, 48}, {47, 16}, {64, 48}, {10, 16}, {0, 16}, {-5, 16}};
  for (const auto& [in, out] : snaps) EXPECT_EQ(snapPointToGrid({in, in}), QPoint(out, out)) << in;
  // The second argument picks the place around the folder: 0 is 100 to the right and 12 down, 1 is
  // 70 right and 82 down, 2 is 70 right and 58 up.
  EXPECT_EQ(templatePlacement({400, 300}, 0), QPoint(500, 312));
  EXPECT_EQ(templatePlacement({400, 300}, 1), QPoint(470, 382));
  EXPECT_EQ(templatePlacement({400, 300}, 2), QPoint(470, 242));
  // The template comes first, then its folder. A template 100 to the right is drawn in to 94 and
  // set on the row 12 below the folder's y, while one only 10 away on both axes stays put.
  EXPECT_EQ(keepTemplateBesideFolder({500, 310}, {400, 300}), QPoint(494, 312));
  EXPECT_EQ(keepTemplateBesideFolder({300, 400}, {400, 300}), QPoint(370, 378));
  EXPECT_EQ(keepTemplateBesideFolder({410, 310}, {400, 300}), QPoint(410, 310));
  const std::pair<const char*, const char*> boxTexts[] = {{"/srv/customers/Acme Print/In/", "In"},
                                                          {"/srv/customers/Acme Print", "Acme Print"},
                                                          {"ftp://host/out/", "out"},
                                                          {"/", "/"}};
  for (const auto& [path, text] : boxTexts) EXPECT_EQ(folderBoxText(QLatin1String(path)), QLatin1String(text)) << path;
  // Names that repeat show their parent.
  const QStringList customers{"/srv/Mueller Druck/In/", "/srv/Acme Print/in", "/srv/Acme Print/Out/"};
  // In and in count as the same name, so both get their parent in front, each in its own spelling.
  // Out occurs once and stays short.
  EXPECT_EQ(platform::distinctFolderName(customers[0], customers), QStringLiteral("Mueller Druck/In"));
  EXPECT_EQ(platform::distinctFolderName(customers[1], customers), QStringLiteral("Acme Print/in"));
  EXPECT_EQ(platform::distinctFolderName(customers[2], customers), QStringLiteral("Out"));
  EXPECT_EQ(platform::distinctFolderName(QStringLiteral("/srv/Acme Print/Out"), customers), QStringLiteral("Out"))
      << "the same folder without its slash";
  EXPECT_EQ(fileTypeImageIndex(QStringLiteral("a.TIFF")), 38);
  EXPECT_EQ(fileTypeImageIndex(QStringLiteral("a.tif")), 38);
  EXPECT_EQ(fileTypeImageIndex(QStringLiteral("name.")), 49);
  EXPECT_EQ(fileTypeImageIndex(QStringLiteral("noextension")), 49);
  EXPECT_EQ(fileTypeImageIndex(QStringLiteral("job.PDF")), 27);
  EXPECT_EQ(fileTypeImageIndex(QStringLiteral("list.csv")), 48);
  // Only the last suffix counts, so this is a gz file and gets 49, the same index as a name
  // without an extension, not the 27 of a PDF.
  EXPECT_EQ(fileTypeImageIndex(QStringLiteral("a.pdf.gz")), 49);
  EXPECT_EQ(fileTypeImageIndex(QStringLiteral("page.Jpeg")), 35);
}

TEST(DiagramPlacementRules, UnplacedBoxesFillLinesAndBlocks) {
  DiagramPlacement placement(80);
  EXPECT_EQ(placement.place({}, true, false), QPoint(80, 80));
  // The box goes one step of 80 to the right of the line's start and 12 lower; the next line then
  // starts at x 80 again, one step down.
  EXPECT_EQ(placement.place({}, false, true), QPoint(160, 92));
  EXPECT_EQ(placement.place({}, true, false), QPoint(80, 160));
  // Two lines are already started, so these nine calls bring the count to eleven and the next call
  // is the twelfth.
  for (int line = 3; line < 12; ++line) placement.place({}, true, false);
  EXPECT_EQ(placement.place({}, true, false), QPoint(380, 0)) << "the twelfth line starts a block";
  // The line start above took slot 1 and the loop takes slots 2 to 10. The next box is the
  // eleventh and lands one step right and one step below that start: 380 + 80 and 0 + 80.
  for (int slot = 2; slot <= 10; ++slot) placement.place({}, false, false);
  EXPECT_EQ(placement.place({}, false, false), QPoint(460, 80)) << "the eleventh element wraps at slot 2";
  // Once a stored place was met, the next box goes one step to its right.
  EXPECT_EQ(placement.place({640, 320}, true, false), QPoint(640, 320));
  EXPECT_EQ(placement.place({}, false, true), QPoint(720, 320));
}

}  // namespace
