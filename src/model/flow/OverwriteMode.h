// What a move or copy does with an existing file at its target: the action's
// `overwrite` setting (0-5 in the settings file).
#pragma once

enum class OverwriteMode : int {
  fail = 0,            // Error 20 with the fail-now flag
  overwrite = 1,       // the new file replaces it
  overwriteOlder = 2,  // as overwrite, unless it is newer (Error 22, fail-now flag)
  backUp = 3,          // it moves into ".VandrelBackup" first
  versionExisting = 4, // it is renamed to a versioned name first
  versionNew = 5,      // the new file takes a versioned name
};

// The stored value as a mode: anything outside 0-5 (a newer version's mode,
// a hand-edited file) overwrites, the default of the setting.
constexpr OverwriteMode overwriteModeFromSetting(int value) {
  return value >= 0 && value <= 5 ? static_cast<OverwriteMode>(value) : OverwriteMode::overwrite;
}

constexpr int overwriteSettingOf(OverwriteMode mode) { return static_cast<int>(mode); }
