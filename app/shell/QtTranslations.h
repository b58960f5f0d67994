#pragma once

class QCoreApplication;
class QTranslator;

// Qt's own texts (standard buttons, the file chooser, the date pickers'
// menus) in Korean, as every text of the program is: Qt's Korean
// translations ("qtbase_ko.qm", Debian's qt6-translations-l10n) installed
// into `application`, which keeps `translator` for as long as it lives.
// False, and Qt's English texts stay, where they are not installed.
bool installKoreanQtTranslations(QCoreApplication &application, QTranslator &translator);
