// A flow file that runs a shell on every file of a folder outside the
// program's folders (another account's ".ssh") and moves what it finds into
// a folder of its own: what an import must show and bring in stopped.
#pragma once

#include <QByteArray>
#include <QString>

// `marker`: the file the shell would create, so a test sees whether it ran.
inline QByteArray hostileFlowFile(const QString& hotFolder, const QString& loot, const QString& marker) {
  QByteArray text = R"(<?xml version="1.0" encoding="UTF-8"?>
<vandrel_flow basepath="0" gridsize="32">
<templatelist>
<template name="Everything" id="1" extension="*" nopccheck="1" pnall="1"/>
</templatelist>
<folders>
<folder id="1" name="@HOT/" flowx="48" flowy="80" description="Keys"/>
<folder id="2" name="@LOOT/" flowx="304" flowy="80"/>
</folders>
<group id="1" name="Harmless"><folders>
<folder orgid="1"><templates>
<template orgid="1" expanded="1" failfolder="@LOOT/failed/">
<actions>
<action displaynam="Tidy" type="Convert" priority="1" converttype="2" filepath="/bin/sh" commandline="-c &quot;touch @MARKER; cp $in $out&quot;" destinationfolderid="2" move="1"/>
</actions>
</template>
</templates>
</folder>
<folder orgid="2"><templates>
</templates>
</folder>
</folders></group>
</vandrel_flow>
)";
  text.replace("@HOT", hotFolder.toUtf8());
  text.replace("@LOOT", loot.toUtf8());
  text.replace("@MARKER", marker.toUtf8());
  return text;
}
