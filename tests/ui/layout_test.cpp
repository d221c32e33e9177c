// The main window's layout on Qt's offscreen platform at the resolution that
// QT_FONT_DPI sets: the designed size scaled, the stand-in font, and nothing
// clipped or overlapping. Run once at 96 and once at 144 dpi.
#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>

#include "ui/haupt.h"
#include "ui/message_label.h"
#include "ui/up_down.h"

using trelo::ui::TF_haupt;

namespace {

double Dpi() { return QApplication::primaryScreen()->logicalDotsPerInchY(); }

// Within a tenth of a designed length at 96 dpi, scaled to the resolution.
bool NearScaled(int actual, int designed) {
    const double expected = designed * Dpi() / 96.0;
    return actual >= expected / 1.1 && actual <= expected * 1.1;
}

}  // namespace

class LayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TF_haupt> window_;

    QList<QWidget*> Inputs() const {
        return {window_->e_2, window_->e_3, window_->e_hex, window_->Edit1, window_->UpDown1, window_->Button2,
                window_->Button3};
    }
    QList<QLabel*> Captions() const {
        return {window_->Label1, window_->Label2, window_->Label3, window_->Label4, window_->Label5};
    }

private slots:
    void initTestCase() {
        window_ = std::make_unique<TF_haupt>();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        qInfo("at %.0f dpi: client area %dx%d", Dpi(), window_->width(), window_->height());
    }

    void cleanupTestCase() { window_.reset(); }

    void sizeIsTheDesignedOneScaled() {
        QVERIFY2(NearScaled(window_->width(), 316), qPrintable(QString::number(window_->width())));
        QVERIFY2(NearScaled(window_->height(), 114), qPrintable(QString::number(window_->height())));
        QCOMPARE(window_->Panel2->geometry(), window_->rect());
    }

    void fontsAreTheStandInScaledByTheResolution() {
        QCOMPARE(QFontInfo(window_->e_3->font()).family(), QStringLiteral("Liberation Sans"));
        QVERIFY(NearScaled(QFontInfo(window_->Label1->font()).pixelSize(), 11));
        const QFontInfo sign(window_->Button2->font());
        QCOMPARE(sign.family(), QStringLiteral("Liberation Sans"));
        QVERIFY(sign.bold());
        QVERIFY(NearScaled(sign.pixelSize(), 19));
        QCOMPARE(window_->Button3->font(), window_->Button2->font());
    }

    void captionsAreWholeAndClearOfTheInputs() {
        const QRect inside = window_->Panel2->contentsRect();
        for (QLabel* caption : Captions()) {
            const char* name = qPrintable(caption->objectName());
            QVERIFY2(inside.contains(caption->geometry()), name);
            QVERIFY2(caption->width() >= caption->fontMetrics().horizontalAdvance(caption->text()), name);
            QVERIFY2(caption->height() >= caption->fontMetrics().height(), name);
            for (QWidget* input : Inputs()) {
                QVERIFY2(!caption->geometry().intersects(input->geometry()),
                         qPrintable(caption->objectName() + " over " + input->objectName()));
            }
            for (QLabel* other : Captions()) {
                if (other != caption) QVERIFY2(!caption->geometry().intersects(other->geometry()), name);
            }
        }
        // The message starts right of the heading.
        QVERIFY(window_->L_Meldung->x() > window_->Label1->geometry().right());
    }

    void inputsAreWholeAndApart() {
        const QRect inside = window_->Panel2->contentsRect();
        for (QWidget* input : Inputs()) {
            const char* name = qPrintable(input->objectName());
            QVERIFY2(inside.contains(input->geometry()), name);
            for (QWidget* other : Inputs()) {
                if (other != input) QVERIFY2(!input->geometry().intersects(other->geometry()), name);
            }
        }
        for (QLineEdit* field : {window_->e_2, window_->e_3, window_->e_hex, window_->Edit1}) {
            QVERIFY2(field->height() >= field->minimumSizeHint().height(), qPrintable(field->objectName()));
        }
        for (QPushButton* button : {window_->Button2, window_->Button3}) {
            const QRect sign = button->fontMetrics().boundingRect(button->text());
            QVERIFY2(sign.width() < button->width() && sign.height() < button->height(),
                     qPrintable(button->objectName()));
        }
        // The spinner sits on the step width's right edge.
        QCOMPARE(window_->UpDown1->x(), window_->Edit1->geometry().right() + 1);
    }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
