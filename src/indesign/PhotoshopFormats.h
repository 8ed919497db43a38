// The save formats of the Photoshop action, in the order the settings page
// lists them: display name, the format's four-character class code and the
// extension of the saved file. Two classes may share an extension; the class
// code decides what the application writes.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

struct PhotoshopSaveFormat {
  const char* name;
  const char* classCode;  // four characters, trailing blanks included
  const char* extension;
};

extern const std::array<PhotoshopSaveFormat, 22> photoshopSaveFormats;

// The class code as stored in `pssaveformat` (first character in the high byte).
std::uint32_t photoshopFormatCode(const PhotoshopSaveFormat& format);
// The index of a stored class code in photoshopSaveFormats; -1 when none has it.
int photoshopFormatIndex(std::uint32_t classCode);
