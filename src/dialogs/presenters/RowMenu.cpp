/*
 * Builds a fresh menu at each right click on a row, so the commands' enabled states are asked
 * anew, and keeps the items and callbacks inside the connection, which ends with the view.
 */
#include "dialogs/presenters/RowMenu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>

namespace dialogs {

void attachRowMenu(QAbstractItemView& view, RowMenuItems items, std::function<bool(int)> enabled,
                   std::function<void(int)> run) {
  view.setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(&view, &QWidget::customContextMenuRequested, &view,
                   [&view, items = std::move(items), enabled = std::move(enabled), run = std::move(run)](const QPoint& at) {
                     const QModelIndex row = view.indexAt(at);
                     if (!row.isValid()) return;
                     // Comes before the enabled calls below, which may depend on the current row.
                     view.setCurrentIndex(row);
                     auto* menu = new QMenu(&view);
                     // popup returns at once, so the menu must live on the heap and delete itself
                     // when it closes.
                     menu->setAttribute(Qt::WA_DeleteOnClose);
                     for (const auto& [command, text] : items) {
                       QAction* action = menu->addAction(text);
                       action->setData(command);
                       action->setEnabled(enabled(command));
                       QObject::connect(action, &QAction::triggered, &view, [run, command] { run(command); });
                     }
                     // Not exec(): the dialog's own events go on while the menu is open.
                     menu->popup(view.viewport()->mapToGlobal(at));
                   });
}

}  // namespace dialogs
