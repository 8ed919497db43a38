/*
 * Returns a fixed document of two pages, each with one text frame on the same layer, and places
 * the caller's font elements unchanged between the layer and the first page.
 */
#include "support/InDesignDocument.h"

namespace testsupport {

QByteArray twoPageInDesignDocument(const QByteArray& fonts) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<indesign-document version="1">
  <layer name="Text" visible="1"/>
  )" + fonts + R"(
  <page id="1" name="1" section="A" bounds="0 0 841.89 595.28">
    <frame id="11" bounds="20 20 100 300" layer="Text" capacity="100"><range>Page one</range></frame>
  </page>
  <page id="2" name="2" section="A" bounds="0 0 841.89 595.28">
    <frame id="21" bounds="20 20 100 300" layer="Text" capacity="100"><range>Page two</range></frame>
  </page>
</indesign-document>
)";
}

}  // namespace testsupport
