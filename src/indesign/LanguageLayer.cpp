/*
 * Compares layer names with the wanted language, ignoring case, and sets the visibility of
 * language layers one by one. Each step is noted in the document's lastDispatch, which is cleared
 * after the loop, so an exception leaves the step it happened in. The three name lists serve the
 * closing log line.
 */
#include "indesign/LanguageLayer.h"

#include "app/Logs.h"
#include "indesign/CInDesign.h"
#include "indesign/CInDesignDoc.h"

namespace indesign {

void setLanguageLayer(CInDesignDoc& document, const QString& language) {
  QString shown;
  QString hidden;
  QString unchanged;
  const IdCollection<IdLayer> layers = document.document().layers();
  // InDesign collections count from 1, so an empty one skips the loop.
  for (int i = layers.count(); i >= 1; --i) {
    document.lastDispatch = platform::formatText("CInDesignDoc::setLanguageLayer layers %i ", i);
    const IdLayer layer = layers.item(i);
    const QString name = layer.name();
    if (!document.owner.isLanguageId(name)) {
      unchanged += QLatin1Char(',') + name;
      continue;
    }
    document.lastDispatch = platform::formatText("CInDesignDoc::setLanguageLayer visibility changed %i ", i);
    const bool visible = name.compare(language, Qt::CaseInsensitive) == 0;
    layer.setVisible(visible);
    (visible ? shown : hidden) += QLatin1Char(',') + name;
  }
  document.lastDispatch.clear();
  debugLog("CInDesignDoc::setLanguageLayer %s %s %s   layers : shown (%s) hidden (%s) unchanged(%s) ", document.path,
           document.fileName, language, shown, hidden, unchanged);
}

}  // namespace indesign
