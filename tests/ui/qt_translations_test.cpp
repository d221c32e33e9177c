// Qt's own texts are German once the program has installed its translations:
// the words of an edit field's context menu and the key names beside them.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <memory>

#include "ui/qt_translations.h"

namespace {

// An action's text as the menu shows it: access-key markers gone ("&&" is a
// drawn "&"), the shortcut after the tab kept apart.
struct ShownText {
    QString words;
    QString shortcut;
};

ShownText Shown(const QString& text) {
    const qsizetype tab = text.indexOf(u'\t');
    QString words = tab < 0 ? text : text.left(tab);
    QString plain;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i] == u'&' && i + 1 < words.size()) ++i;
        plain += words[i];
    }
    return {plain, tab < 0 ? QString() : text.mid(tab + 1)};
}

}  // namespace

class QtTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void fieldContextMenuIsGerman() {
        QVERIFY(trelo::ui::InstallQtGermanTranslations());
        QLineEdit field;
        field.setText(QStringLiteral("1/2/3"));
        field.selectAll();
        const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QMap<QString, QString> shortcutOf;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            const ShownText shown = Shown(action->text());
            shortcutOf.insert(shown.words, shown.shortcut);
        }
        const QStringList words = shortcutOf.keys();
        const std::pair<const char*, const char*> expected[] = {
            {"Rückgängig", "Strg+Z"}, {"Ausschneiden", "Strg+X"}, {"Kopieren", "Strg+C"}, {"Einfügen", "Strg+V"}};
        for (const auto& [word, shortcut] : expected) {
            const QString german = QString::fromUtf8(word);
            QVERIFY2(shortcutOf.contains(german), qPrintable(german + " not in: " + words.join(", ")));
            QCOMPARE(shortcutOf.value(german), QString::fromUtf8(shortcut));
        }
    }
};

QTEST_MAIN(QtTranslationsTest)
#include "qt_translations_test.moc"
