#include "InDesignFixture.h"

#include "support/TestSupport.h"

namespace indesigntest {

QByteArray sampleDocument(const QString& linkPath, long long linkSize) {
  // A negative size leaves the attribute out altogether, while 0 is still written as a size.
  const QString size = linkSize >= 0 ? QStringLiteral(" size=\"%1\"").arg(linkSize) : QString();
  return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<indesign-document version="1">
  <layer name="Text" visible="1"/>
  <layer name="de" visible="0"/>
  <font postscript="DejaVuSans" name="DejaVu Sans" family="DejaVu Sans"/>
  <font postscript="VandrelMissing-Bold" name="Vandrel Missing Bold" family="Vandrel Missing"/>
  <link name="logo.tif" path="%1"%2/>
  <page id="1" name="1" section="A" bounds="0 0 841.89 595.28">
    <frame id="11" bounds="20 20 100 300" layer="Text" capacity="10" next="12">
      <range size="12">Hello </range>
      <range size="9" scale="90">world</range>
    </frame>
    <frame id="12" bounds="120 20 200 300" layer="Text" capacity="100">
      <range>Second</range>
    </frame>
    <frame id="13" bounds="220 20 400 300" layer="de" capacity="100">
      <table><cell><range>Preis</range></cell><cell><range special="8"/></cell></table>
    </frame>
  </page>
  <page id="2" name="2" section="A" bounds="0 0 841.89 595.28">
    <frame id="21" bounds="20 20 100 300" layer="Text" capacity="100"><range>Page two</range></frame>
  </page>
</indesign-document>
)")
      .arg(linkPath, size)
      .toUtf8();
}

// Frame 54 holds 10 characters with room for 5, so it overflows before any change. The tests also
// compare backups with this result byte for byte, so it must be the same on every call.
QByteArray changeRequestDocument() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<indesign-document version="1">
  <layer name="Text" visible="1"/>
  <layer name="en" visible="1"/>
  <layer name="de" visible="0"/>
  <page id="5" name="1" section="A" bounds="0 0 841.89 595.28">
    <frame id="51" bounds="20 20 100 300" layer="Text" capacity="40">
      <range>Headline</range><range>Body</range><range>Footer</range>
    </frame>
    <frame id="52" bounds="120 20 200 300" layer="Text" capacity="100">
      <table><cell><range>Preis</range></cell><cell><range>9,99</range></cell></table>
    </frame>
    <frame id="53" bounds="220 20 300 300" layer="Text" capacity="12">
      <range>Price</range><range>Tag</range>
    </frame>
    <frame id="54" bounds="320 20 400 300" layer="Text" capacity="5">
      <range>Hello</range><range>World</range>
    </frame>
  </page>
  <page id="6" name="2" section="A" bounds="0 0 841.89 595.28">
    <frame id="61" bounds="20 20 100 300" layer="Text" capacity="100"><range>Page two</range></frame>
  </page>
</indesign-document>
)";
}

indesign::InDesignLaunch testLaunch(const QString& folder, const QString& fontFolder) {
  indesign::InDesignLaunch launch;
  launch.program = testsupport::binaryDir() + QStringLiteral("/src/vandrel-indesign-standin");
  launch.socketParent = folder;
  // Without a font folder the list keeps its default, and system fonts are off in either case, so
  // results do not depend on the fonts installed on the machine.
  if (!fontFolder.isEmpty()) launch.fontFolders = {fontFolder};
  launch.systemFonts = false;
  launch.startTimeout = std::chrono::milliseconds(20'000);
  launch.callTimeout = std::chrono::milliseconds(20'000);
  return launch;
}

}  // namespace indesigntest
