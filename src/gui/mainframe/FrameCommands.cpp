/*
 * Checks at construction that each table row's handler is bound, so run can call through the row's
 * member pointer without testing it again.
 */
#include "gui/mainframe/FrameCommands.h"

#include "app/CWException.h"

namespace gui {

FrameCommands::FrameCommands(Handlers handlers) : handlers_(std::move(handlers)) {
  for (const MainCommandRow& command : mainCommands()) {
    if (!(handlers_.*command.handler)) {
      throw CWException(QStringLiteral("The command %1 (%2) has no handler").arg(command.id).arg(command.text));
    }
  }
  if (!handlers_.selectFlow) throw CWException(QStringLiteral("The Window menu has no handler"));
}

void FrameCommands::run(int id, FlowGroup* flow) {
  // Tested before the table because flow ids have no row there: mainFirstFlow + 2 hands selectFlow
  // index 2.
  if (id >= mainFirstFlow && id <= mainLastFlow) {
    handlers_.selectFlow({id - mainFirstFlow, flow});
    return;
  }
  const MainCommandRow* command = mainCommand(id);
  if (!command || (command->needsFlow && !flow)) return;
  (handlers_.*command->handler)({command->argument, flow});
}

}  // namespace gui
