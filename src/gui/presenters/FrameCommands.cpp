/*
 * Turns a command id into its table row and call arguments; id mainFirstFlow + 2 gives the
 * mainFirstFlow row with argument 2.
 */
#include "gui/presenters/FrameCommands.h"

namespace gui {

std::optional<MainCommandRoute> routeMainCommand(int id, FlowGroup* flow) {
  if (id >= mainFirstFlow && id <= mainLastFlow) return MainCommandRoute{mainCommand(mainFirstFlow), {id - mainFirstFlow, flow}};
  const MainCommandRow* command = mainCommand(id);
  if (!command || (command->needsFlow && !flow)) return std::nullopt;
  return MainCommandRoute{command, {command->argument, flow}};
}

}  // namespace gui
