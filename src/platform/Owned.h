// An owning pointer of an object that a C library hands out, released with
// that library's own function when the pointer goes:
//   using XmlDocHandle = Owned<xmlDoc, xmlFreeDoc>;
#pragma once

#include <memory>

template <auto release>
struct ReleaseWith {
  template <class T>
  void operator()(T* object) const {
    release(object);
  }
};

template <class T, auto release>
using Owned = std::unique_ptr<T, ReleaseWith<release>>;
