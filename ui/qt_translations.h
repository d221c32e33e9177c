// Qt's own texts (an edit field's context menu, the buttons of a message box,
// the key names in shortcuts) in German, as the rest of the window is.
#pragma once

namespace trelo::ui {

// Installs Qt's German translations (qtbase_de.qm from Qt's translations
// folder) into the application, whatever the user's locale. Returns false
// when the file is missing or unreadable; Qt's texts then stay English.
bool InstallQtGermanTranslations();

}  // namespace trelo::ui
