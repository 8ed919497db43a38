/*
 * Passes a page's controls to the base and gives a page without a title the general one.
 */
#include "dialogs/presenters/CToolTipPage.h"

namespace dialogs {

CToolTipPage::CToolTipPage(int pageId, QString title, std::vector<ControlSpec> controls)
    : ControlFields(std::move(controls)), pageId_(pageId),
      title_(title.isEmpty() ? QString::fromLatin1(generalTitle) : std::move(title)) {}

}  // namespace dialogs
