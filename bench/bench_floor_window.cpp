// The floor of the start-up benchmark: a program that builds the same first screen as Quillmere
// and nothing else. A splash is painted first; then a main window with the same menus, frames,
// text boxes, buttons, combo and scroll bar, the book opened with SQLite and its first sections
// read, and six of them shown in the same fonts. It ends once the page box has painted.
// Written here from that description, with Qt and SQLite alone: none of the program's code.
#include "StartProbe.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <sqlite3.h>
#include <unistd.h>

namespace {

class PageBox : public QPlainTextEdit {
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPlainTextEdit::paintEvent(event);
        // An empty box may paint before the page text is set; only a paint with text counts as the
        // first page.
        if (!document()->isEmpty()) {
            // The zero timer fires once control is back in the event loop, after this paint is
            // done; _exit then ends the process without running destructors, so no teardown is
            // timed.
            QTimer::singleShot(0, [] {
                quill::bench::reportMoment("painted");
                _exit(0);
            });
        }
    }
};

// The group box is owned by its parent widget and placed at fixed coordinates, as are the buttons
// below; the returned pointers matter only where children are added.
QGroupBox *frame(QWidget *parent, const QString &caption, const QRect &place)
{
    auto *box = new QGroupBox(caption, parent);
    box->setGeometry(place);
    return box;
}

QPushButton *button(QWidget *parent, const QString &caption, const QRect &place)
{
    auto *made = new QPushButton(caption, parent);
    made->setGeometry(place);
    return made;
}

void fillMenus(QMainWindow &window)
{
    // Builds one menu from captions, an empty caption making a separator, and returns it so that
    // submenus or hidden slots can be added.
    const auto entries = [&window](const QString &menu, const QStringList &captions) {
        QMenu *made = window.menuBar()->addMenu(menu);
        for (const QString &caption : captions)
            caption.isEmpty() ? made->addSeparator() : made->addAction(caption);
        return made;
    };
    entries(QStringLiteral("&File"), {QStringLiteral("&Print"), QString(), QStringLiteral("&Export to Text File"),
                                      QString(), QStringLiteral("E&xit")});
    entries(QStringLiteral("&Edit"), {QStringLiteral("&Copy")});
    QMenu *view = entries(QStringLiteral("&View"), {QStringLiteral("&This text in new window..."),
                                                    QStringLiteral("&Headers Index..."), QStringLiteral("&Note Window")});
    QMenu *sections = view->addMenu(QStringLiteral("&Sections per page"));
    for (int count = 1; count <= 10; ++count)
        sections->addAction(QString::number(count))->setCheckable(true);
    QMenu *fontSize = view->addMenu(QStringLiteral("&Font Size"));
    for (const char *size : {"&Small", "&Medium", "&Large", "&Extra Large", "&Really too large"})
        fontSize->addAction(QString::fromLatin1(size))->setCheckable(true);
    entries(QStringLiteral("&Tools"), {QStringLiteral("&Options..."), QString(), QStringLiteral("&Find Your Note..."),
                                       QStringLiteral("&Goto Page..."), QString(),
                                       QStringLiteral("&Feast Preparation Wizard...")});
    QMenu *bookmarks = entries(QStringLiteral("&BookMark"),
                               {QStringLiteral("&Add Bookmark"), QStringLiteral("&Edit/Remove BookMarks"), QString()});
    // Nine hidden actions with no caption fill the bookmark menu's slots.
    for (int slot = 1; slot <= 9; ++slot)
        bookmarks->addAction(QString())->setVisible(false);
    entries(QStringLiteral("&Help"), {QStringLiteral("&About...")});
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // The book's path must be the only argument: exit code 2 for a wrong call, 1 when the book
    // will not open.
    if (argc != 2)
        return 2;

    // The splash, painted before anything else is made.
    QWidget splash(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    splash.setFixedSize(309, 121);
    auto *title = new QLabel(QStringLiteral("Quillmere"), &splash);
    title->setGeometry(14, 42, 281, 64);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(QFont(QStringLiteral("MS Sans Serif"), 18));
    splash.show();
    // Lets the splash's pending events, its first paint among them, run before the book is read,
    // since the event loop does not start until exec.
    application.processEvents();

    // The book's first sections and its division titles.
    sqlite3 *db = nullptr;
    // Read-write without the create flag, so a missing file fails to open instead of being made.
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 1;
    QString page;
    QStringList titles;
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID, page, roman, body, note FROM tblMain ORDER BY ID LIMIT 64", -1, &statement,
                       nullptr);
    // Every row up to 64 is stepped through, but only the bodies (column 3) of the first six join
    // the page, each followed by a blank line.
    for (int row = 0; sqlite3_step(statement) == SQLITE_ROW; ++row) {
        if (row < 6)
            page += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 3))) + QStringLiteral("\n\n");
    }
    sqlite3_finalize(statement);
    // Division titles, in their stored order, fill the Go to combo box below.
    sqlite3_prepare_v2(db, "SELECT title FROM tblSectionTitles ORDER BY position", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        titles << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);

    // As large as the program's window: nearly the whole screen.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // On a 1920 by 1080 screen this gives 1881 by 1026, the int casts dropping the fraction.
    const QSize size(int(screen.width() * 0.98), int(screen.height() * 0.95));
    QMainWindow window;
    fillMenus(window);
    auto *client = new QWidget(&window);
    window.setCentralWidget(client);
    // With a height of 1026, bottom is 896: the reading frame is 888 tall, the page box 796, the
    // note strip starts at 802 and the note box covers 812 to 882.
    const int bottom = size.height() - 130; // the frames below the reading frame
    QGroupBox *reading = frame(client, QString(), QRect(4, 4, size.width() - 8, bottom - 8));
    auto *pageBox = new PageBox;
    pageBox->setParent(reading);
    pageBox->setGeometry(4, 4, size.width() - 16, bottom - 100);
    pageBox->setReadOnly(true);
    pageBox->setFont(QFont(QStringLiteral("Times New Roman"), 12));
    button(reading, QStringLiteral("Enter note here"), QRect(4, bottom - 94, size.width() - 16, 8));
    auto *note = new QPlainTextEdit(reading);
    note->setGeometry(4, bottom - 84, size.width() - 16, 70);
    note->setFont(QFont(QStringLiteral("Times New Roman"), 12));

    // The lower frames sit side by side at y bottom, each starting 4 pixels after the last ends: 4
    // to 304, 308 to 508, 512 to 582, 586 to 746, then LOCATE at 750.
    QGroupBox *find = frame(client, QStringLiteral("Text to look for"), QRect(4, bottom, 300, 80));
    (new QLineEdit(find))->setGeometry(8, 18, 140, 22);
    (new QRadioButton(QStringLiteral("Part of a word"), find))->setGeometry(152, 18, 140, 20);
    (new QRadioButton(QStringLiteral("Whole word"), find))->setGeometry(152, 40, 140, 20);
    const char *findCaptions[] = {"&First", "&Next", "&Previous"};
    // Three buttons 46 wide, at x 8, 56 and 104.
    for (int i = 0; i < 3; ++i)
        button(find, QString::fromLatin1(findCaptions[i]), QRect(8 + 48 * i, 44, 46, 25));
    QGroupBox *move = frame(client, QStringLiteral("Move"), QRect(308, bottom, 200, 80));
    auto *scroll = new QScrollBar(Qt::Horizontal, move);
    scroll->setGeometry(8, 49, 186, 17);
    scroll->setRange(1, 65);
    QGroupBox *query = frame(client, QStringLiteral("Query"), QRect(512, bottom, 70, 80));
    button(query, QStringLiteral("&Query"), QRect(8, 17, 57, 22));
    button(query, QStringLiteral("&UnQuery"), QRect(8, 44, 57, 22));
    QGroupBox *goTo = frame(client, QStringLiteral("Go to"), QRect(586, bottom, 160, 80));
    auto *divisions = new QComboBox(goTo);
    divisions->setGeometry(7, 17, 146, 21);
    divisions->addItems(titles);
    button(goTo, QStringLiteral("&Headers"), QRect(6, 43, 65, 22));
    button(client, QStringLiteral("LOCATE"), QRect(750, bottom, 46, 80));

    window.resize(size);
    window.setWindowTitle(QStringLiteral("Quillmere"));
    window.show();
    // Set after show and before exec, so the first paint with text happens in the event loop and
    // triggers PageBox's report.
    pageBox->setPlainText(page);
    // Closed only now, so the splash stays up while the whole main window is built.
    splash.close();
    // Returns only if the page box never paints text; otherwise the process ends inside PageBox.
    return application.exec();
}
