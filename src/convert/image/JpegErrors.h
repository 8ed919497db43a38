// libjpeg's error handling for our decoder and encoder: an error jumps back
// to the caller's setjmp with the library's message kept. Every object with
// a destructor must exist before the caller's setjmp.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace image {

struct JpegErrorManager {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  bool cutShort = false;  // the decoder's: the data ended early
};

[[noreturn]] inline void jumpOnJpegError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Installs the manager on `info` (a compress or decompress struct).
template <class Info>
void useJpegErrors(Info& info, JpegErrorManager& errors) {
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jumpOnJpegError;
}

}  // namespace image
