/*
 * Turns the command table into menu data and answers questions about single commands. The popups
 * are built once from mainCommands(); the flows' items are made on each call, because flows come
 * and go, and share an id range of their own. mainMenuItemState works out how an item looks now,
 * by that range first and by the table's rules otherwise. The picture helpers deal only with names
 * and paths.
 */
#include "gui/presenters/MainMenu.h"

#include "gui/presenters/MainCommands.h"

#include <utility>

namespace gui {

// Built on the first call and kept, so the texts here are the table's fixed ones; a text that
// follows the state comes from mainMenuItemState. Rows with MainPopup::none match no entry of the
// popups list and so stay out of the menu.
const std::vector<MainMenuPopup>& mainMenu() {
  static const std::vector<MainMenuPopup> menu = [] {
    const std::pair<MainPopup, QString> popups[] = {
        {MainPopup::file, QStringLiteral("&File")},   {MainPopup::view, QStringLiteral("&View")},
        {MainPopup::monitor, QStringLiteral("&Monitor")}, {MainPopup::flow, QStringLiteral("F&low")},
        {MainPopup::tools, QStringLiteral("&Tools")}, {MainPopup::window, windowPopupTitle},
        {MainPopup::help, QStringLiteral("&Help")},
    };
    std::vector<MainMenuPopup> built;
    for (const auto& [popup, title] : popups) {
      MainMenuPopup shown{title, {}};
      for (const MainCommandRow& command : mainCommands()) {
        if (command.popup != popup) continue;
        // The line is an item of its own, so a popup can hold more items than it has commands.
        if (command.lineBefore) shown.items.push_back({menuSeparator, {}, {}});
        shown.items.push_back({command.id, command.text, command.tip, command.shortcut});
      }
      built.push_back(std::move(shown));
    }
    return built;
  }();
  return menu;
}

std::vector<MainMenuItem> windowMenuItems(const QStringList& flowNames) {
  std::vector<MainMenuItem> items;
  // Ids stop at mainLastFlow, so at most 75 flows (32700 to 32774) get an item; a higher id would
  // not be taken for a flow by mainMenuItemState.
  for (qsizetype i = 0; i < flowNames.size() && mainFirstFlow + i <= mainLastFlow; ++i) {
    items.push_back({mainFirstFlow + int(i), flowNames[i], {}});
  }
  return items;
}

MainMenuItemState mainMenuItemState(const MainMenuItem& item, const MainMenuState& state) {
  MainMenuItemState shown{true, false, item.text};
  if (item.id >= mainFirstFlow && item.id <= mainLastFlow) {
    // With no current flow the index is -1, which no id in the range yields, so nothing is
    // checked.
    shown.checked = item.id - mainFirstFlow == state.currentFlowIndex;
    return shown;
  }
  if (const MainCommandRow* command = mainCommand(item.id)) {
    if (command->enabledWhen) shown.enabled = command->enabledWhen(state);
    if (command->checkedWhen) shown.checked = command->checkedWhen(state);
    if (command->textWhen) shown.text = command->textWhen(state);
  }
  return shown;
}

// For example "In/Out: A" becomes "In_Out_ A.png".
QString flowPictureName(const QString& flowName) {
  QString name = flowName;
  for (const QChar bad : QStringLiteral("\\/:*?<>|\"")) name.replace(bad, QLatin1Char('_'));
  return name + QStringLiteral(".png");
}

// May change the caller's path: "plan.v2" becomes "plan.v2.png", while "plan.SVG" stays as it is
// and selects svg.
FlowPictureFormat flowPictureFormat(QString& path) {
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) return FlowPictureFormat::svg;
  if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
  return FlowPictureFormat::png;
}

bool mainCommandAllowed(int id, bool guiLocked) { return !guiLocked || id == mainLockGui; }

}  // namespace gui
