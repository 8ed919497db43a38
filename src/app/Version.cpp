/*
 * Pins the build string to this file's own compile time.
 */
#include "app/Version.h"

const char* programBuildString() { return vandrelBuildString; }
