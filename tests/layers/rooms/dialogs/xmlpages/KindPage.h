// A kind's page including the action sheet, a room after its own in the
// line of the dialogs' rooms, so the layering check must refuse it.
#pragma once

#include "dialogs/actionsheet/Sheet.h"
