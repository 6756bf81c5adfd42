// The faces the reader sees. ctest runs this on the fonts that set-up installs, and again where
// fontconfig hands out a monospaced face for "sans-serif" (fixtures/monospaced-sans.conf.in).
#include "TestSupport.h"
#include "app/frmMain.h"
#include "feast/frmFeast.h"
#include "reader/frmHeaders.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace quill;

namespace {

// A note in polytonic Greek and one in Russian, as a reader may write them.
const QString GreekNote = QStringLiteral("ἐν ἀρχῇ ἦν ὁ λόγος");
const QString CyrillicNote = QStringLiteral("В начале было Слово");

// The characters of the text that no installed face can draw in the given font.
QString undrawable(const QString &text, const QFont &font)
{
    const QFontMetrics metrics(font);
    QString missing;
    for (const char32_t character : text.toUcs4()) {
        if (character != U' ' && !metrics.inFontUcs4(character))
            missing += QString::fromUcs4(&character, 1);
    }
    return missing;
}

} // namespace

class tst_fonts : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init() { running = std::make_unique<test::RunningProgram>(); }
    void cleanup() { running.reset(); }
    void controlsAreInAProportionalFace();
    void notesInGreekAndCyrillicAreDrawn();
    void pageKeepsTheChosenFace();
};

void tst_fonts::controlsAreInAProportionalFace()
{
    window()->mnuView[1]->trigger();
    const auto *headers = window()->findChild<frmHeaders *>();
    QVERIFY(headers);
    window()->mnuTools[6]->trigger();
    const auto *wizard = window()->findChild<frmFeast *>();
    QVERIFY(wizard);
    const QList<std::pair<const char *, QFont>> controls = {
        {"messages", QApplication::font()},
        {"the menu bar", window()->menuBar()->font()},
        {"the headers index", headers->lstAll->font()},
        {"the wizard's step", wizard->lblStepNumber->font()}};
    for (const auto &[where, font] : controls) {
        const QFontInfo shown(font);
        QVERIFY2(!shown.fixedPitch(), qPrintable(QStringLiteral("%1: %2 is monospaced").arg(where, shown.family())));
        QCOMPARE(shown.family(), QStringLiteral("DejaVu Sans"));
    }
}

void tst_fonts::notesInGreekAndCyrillicAreDrawn()
{
    for (const QString &note : {GreekNote, CyrillicNote}) {
        window()->txtNote->setFocus();
        window()->txtNote->selectAll();
        for (const QChar character : note)
            QTest::sendKeyEvent(QTest::Click, window()->txtNote, Qt::Key_unknown, QString(character), Qt::NoModifier);
        QCOMPARE(window()->txtNote->toPlainText(), note);
        QCOMPARE(undrawable(note, window()->txtNote->font()), QString());
        // The headers index and the note search list sections in the controls' face.
        QCOMPARE(undrawable(note, QApplication::font()), QString());
    }
}

void tst_fonts::pageKeepsTheChosenFace()
{
    // "Times New Roman", the face a first run chooses, is drawn with its metric twin.
    QCOMPARE(QFontInfo(window()->txtMain->font()).family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(QFontInfo(window()->txtNote->font()).family(), QStringLiteral("Liberation Serif"));
}

QUILL_TEST_MAIN(tst_fonts)

#include "tst_fonts.moc"
