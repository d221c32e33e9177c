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

#include "haupt_controls.h"
#include "ui/haupt.h"
#include "ui/message_label.h"
#include "ui/up_down.h"

using trelo::ui::TF_haupt;

namespace {

// Creates one real main window, shows it, and lets the test slots measure the geometry and fonts
// of its controls without changing them. Qt Test runs initTestCase before the other slots and
// cleanupTestCase after them, so they share the window held in window_. Expected sizes come from
// designed 96 dpi lengths and the screen's resolution, so the same checks serve at any dpi.
double Dpi() { return QApplication::primaryScreen()->logicalDotsPerInchY(); }

// Within a tenth of a designed length at 96 dpi, scaled to the resolution.
bool NearScaled(int actual, int designed) {
    // At 144 dpi a designed 316 becomes 474, and whole widths from 431 to 521 pass. The margin is
    // needed because the layout scales by the ratio of text heights, which only roughly follows
    // that of the resolutions.
    const double expected = designed * Dpi() / 96.0;
    return actual >= expected / 1.1 && actual <= expected * 1.1;
}

}  // namespace

// moc needs QObject to be the first base class.
class LayoutTest : public QObject, protected HauptControls {
    Q_OBJECT

    std::unique_ptr<TF_haupt> window_;


    // A control added here is checked against every caption and every other input.
    QList<QWidget*> Inputs() const {
        return {e_2(), e_3(), e_hex(), Edit1(), UpDown1(), Button2(),
                Button3()};
    }
    // L_Meldung is not in this list, so only its left edge is tested.
    QList<QLabel*> Captions() const {
        return {Label1(), Label2(), Label3(), Label4(), Label5()};
    }

private slots:
    void initTestCase() {
        window_ = std::make_unique<TF_haupt>();
        // The accessors get their window here; ownership stays with window_.
        controlsWindow_ = window_.get();
        window_->show();
        // On failure QVERIFY returns from this slot, and Qt Test then skips the tests.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        qInfo("at %.0f dpi: client area %dx%d", Dpi(), window_->width(), window_->height());
    }

    void cleanupTestCase() { window_.reset(); }

    void sizeIsTheDesignedOneScaled() {
        QVERIFY2(NearScaled(window_->width(), 316), qPrintable(QString::number(window_->width())));
        QVERIFY2(NearScaled(window_->height(), 114), qPrintable(QString::number(window_->height())));
        // Equal only if the panel starts at the client area's origin and fills it.
        QCOMPARE(Panel2()->geometry(), window_->rect());
    }

    void fontsAreTheStandInScaledByTheResolution() {
        // QFontInfo tells which font is really used, where font() gives only the request, so a
        // substituted family fails here.
        QCOMPARE(QFontInfo(e_3()->font()).family(), QStringLiteral("Liberation Sans"));
        // At 144 dpi 16.5 is expected, and the rounded 17 lies within the tenth.
        QVERIFY(NearScaled(QFontInfo(Label1()->font()).pixelSize(), 11));
        const QFontInfo sign(Button2()->font());
        QCOMPARE(sign.family(), QStringLiteral("Liberation Sans"));
        QVERIFY(sign.bold());
        QVERIFY(NearScaled(sign.pixelSize(), 19));
        QCOMPARE(Button3()->font(), Button2()->font());
    }

    void captionsAreWholeAndClearOfTheInputs() {
        // The contents rectangle leaves out the panel's frame, so a control that touches the frame
        // fails.
        const QRect inside = Panel2()->contentsRect();
        for (QLabel* caption : Captions()) {
            const QByteArray name = caption->objectName().toUtf8();
            QVERIFY2(inside.contains(caption->geometry()), name.constData());
            QVERIFY2(caption->width() >= caption->fontMetrics().horizontalAdvance(caption->text()), name.constData());
            QVERIFY2(caption->height() >= caption->fontMetrics().height(), name.constData());
            for (QWidget* input : Inputs()) {
                QVERIFY2(!caption->geometry().intersects(input->geometry()),
                         qPrintable(caption->objectName() + " over " + input->objectName()));
            }
            for (QLabel* other : Captions()) {
                // A rectangle intersects itself, hence the exclusion; ones that merely adjoin do
                // not intersect.
                if (other != caption) QVERIFY2(!caption->geometry().intersects(other->geometry()), name.constData());
            }
        }
        // The message starts right of the heading.
        QVERIFY(L_Meldung()->x() > Label1()->geometry().right());
    }

    void inputsAreWholeAndApart() {
        const QRect inside = Panel2()->contentsRect();
        for (QWidget* input : Inputs()) {
            const QByteArray name = input->objectName().toUtf8();
            QVERIFY2(inside.contains(input->geometry()), name.constData());
            for (QWidget* other : Inputs()) {
                if (other != input) QVERIFY2(!input->geometry().intersects(other->geometry()), name.constData());
            }
        }
        for (QLineEdit* field : {e_2(), e_3(), e_hex(), Edit1()}) {
            // The minimum hint follows from the font and margins, so a lower field would cut its
            // text.
            QVERIFY2(field->height() >= field->minimumSizeHint().height(), qPrintable(field->objectName()));
        }
        for (QPushButton* button : {Button2(), Button3()}) {
            const QRect sign = button->fontMetrics().boundingRect(button->text());
            QVERIFY2(sign.width() < button->width() && sign.height() < button->height(),
                     qPrintable(button->objectName()));
        }
        // The spinner sits on the step width's right edge.
        QCOMPARE(UpDown1()->x(), Edit1()->geometry().right() + 1);
    }
};

// Creates the QApplication before the test object, as widgets and the screen query require.
QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
