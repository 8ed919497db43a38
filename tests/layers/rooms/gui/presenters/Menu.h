// A presenter of the window that includes a widget above it: the layering
// check must refuse it.
#pragma once

#include "gui/mainframe/Window.h"
