// The View popup's switches (the diagram's settings, simple and advanced
// mode, the GUI lock) and the Flow popup's link, background picture and
// picture of the flow, without widgets: what they refuse, ask and change in
// the settings and the flow, and what the diagram draws again after them.
// The window runs their dialogs and draws. GUI thread only.
#pragma once

#include "gui/presenters/MainMenu.h"

#include <QString>

#include <functional>
#include <mutex>
#include <optional>

class FlowGroup;
struct RootSettings;

namespace dialogs {
class Prompts;
}

namespace gui {

class FrameBackend;

// The window's title: the product and the maker's address, then the mode.
QString frameTitle(bool simpleMode);

class ViewCommands {
 public:
  enum class Redraw {
    boxes,  // the boxes as the settings now show them
    flow,   // the whole flow, its background with it
  };
  struct Background {
    QString picture;
    bool stretch = false;
  };
  struct View {
    std::function<void(Redraw)> redraw;
    // The title names the mode.
    std::function<void(bool simpleMode)> showMode;
    // The lock dialog, which stores the lock in the settings on OK.
    std::function<void(RootSettings&)> runLockDialog;
    // "Set link for flow" with the flow's link; none: cancelled.
    std::function<std::optional<QString>(const QString& link)> askLink;
    // The background picture dialog for the flow; none: cancelled.
    std::function<std::optional<Background>(const FlowGroup& flow)> chooseBackground;
    // The diagram drawn now and written to `path` in `format` on the
    // picture worker; `written` hears on this thread when the worker reports.
    std::function<void(const QString& path, FlowPictureFormat format, std::function<void(bool written)> written)>
        writePicture;
    // A message box with what went wrong after the command had returned.
    std::function<void(const QString& text)> failed;
    // A change the operator completed is saved (on the window's saver).
    std::function<void()> save;
  };

  ViewCommands(FrameBackend& backend, dialogs::Prompts& prompts, View view);

  // mainShowActionNames, mainUseAnimation, mainShowTemplatesWhenStarted or
  // mainShowItemDescriptions.
  void toggleSetting(int id);
  void setSimpleMode(bool on);
  // Throws CWException when no lock password is set.
  void lockGui();
  void setLink(FlowGroup& flow);
  // Throws CWException for a link that is no web address.
  void gotoLink(const FlowGroup& flow);
  void insertBackground(FlowGroup& flow);
  // Returns once the picture is handed to its worker; a write that fails
  // says "Could not write picture <path>" when the worker reports.
  void saveFlowPicture(const FlowGroup& flow);

 private:
  std::unique_lock<std::mutex> settingsLock();
  FrameBackend& backend_;
  dialogs::Prompts& prompts_;
  View view_;
};

}  // namespace gui
