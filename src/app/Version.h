#pragma once

// The build string of the start line, splash picture and crash version files.
inline constexpr const char* vandrelBuildString = "0,1,0,1 " __DATE__ " " __TIME__;

// The build string as one translation unit made it: the string above differs
// between files compiled at different times.
const char* programBuildString();
