// The configuration a flow is imported into: a flow "Mine" of its own whose
// one action keeps files in `outFolder` (where the imported flow's target
// folder lands, or not), the template "Images" under id 1, and what the test
// adds: `head` after the root element's opening line, `templates` after
// "Images". Folder paths start with "@", the test's folder.
#pragma once

#include <QByteArray>

namespace testsupport {

inline QByteArray importingSettings(const QByteArray& outFolder, const QByteArray& head = {},
                                    const QByteArray& templates = {}) {
  QByteArray text = R"(<?xml version="1.0" encoding="UTF-8"?>
<vandrel type="vandrel_setup" gridsize="32">
@HEAD<templatelist>
<template name="Images" id="1" extension="*.JPG" pnall="1" nopccheck="1"/>
@TEMPLATES</templatelist>
<folders>
<folder id="1" name="@/mine/in/" flowx="48" flowy="48"/>
<folder id="2" name="@OUT" flowx="176" flowy="48"/>
</folders>
<groups>
<group id="1" name="Mine"><folders>
<folder orgid="1"><templates>
<template orgid="1" expanded="1">
<actions>
<action type="MoveCopyFolder" displaynam="Keep" destinationfolderid="2"/>
</actions>
</template>
</templates>
</folder>
<folder orgid="2"><templates>
</templates>
</folder>
</folders></group>
</groups>
</vandrel>
)";
  text.replace("@HEAD", head);
  text.replace("@TEMPLATES", templates);
  text.replace("@OUT", outFolder);
  return text;
}

}  // namespace testsupport
