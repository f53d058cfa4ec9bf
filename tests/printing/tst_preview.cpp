// The preview window: page field, keys, zoom list, pop-up menu shortcuts, first-entry run.
#include "frame/Application.h"
#include "frame/DeskWindows.h"
#include "printing/U_Preview.h"
#include "printing/report/Report.h"
#include "printing/report/Viewer.h"
#include "widgets/NumEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPrintDialog>
#include <QScrollBar>
#include <QStyleOption>
#include <QTest>
#include <QToolButton>

using namespace velto;
using printing::TF_Preview;
using Zoom = report::Viewer::ZoomSetting;

namespace {

// Five pages without data: one growing memo of numbered lines.
void buildReport(report::Report &r)
{
    // The amount of text fixes the page count: 250 short lines at 12 points run over five pages,
    // and the tests below compare against a literal 5. Changing the loop limit, the font size or
    // the memo's width can shift that count and break them.
    QString text;
    for (int i = 1; i <= 250; ++i)
        text += QStringLiteral("linha %1\n").arg(i);
    // The detail band and the memo start only 5 high, far less than the text needs. Letting the
    // band grow is what spreads the memo over several pages.
    r.detail.dynamicHeight = true;
    r.detail.height = 5;
    auto *memo = r.detail.add<report::Memo>({0, 0, 100, 5});
    memo->text = text;
    memo->font.pointSize = 12;
}

} // namespace

// Drives a real preview window with simulated keys and clicks. One report is built once and shared
// by the whole run, while each test makes its own window, mostly through open(). Layout runs and
// error messages are collected in members that init() clears, so a test sees only what it caused
// itself. The window has to be shown and active before keys are sent, because the first entry into
// the page field is what runs the report.
class TestPreview : public QObject
{
    Q_OBJECT
    report::Report report;
    // Declared after the report, so it is destroyed first: the viewer inside the window is bound
    // to that report by pointer. cleanup() normally empties it before then.
    std::unique_ptr<TF_Preview> form;
    // Number of laidOut signals since init(), which tells one run of the report from two.
    int layouts = 0;
    // Messages of the exceptions that reached the application's handler. An empty list means that
    // the action raised nothing the user would be told about.
    QStringList errors;

    // Shows the window as Execute would (without its modal loop) and waits for the page field
    // to get the focus, which lays the report out.
    void open()
    {
        form = std::make_unique<TF_Preview>();
        // Bound before the window is shown, because showing it brings the focus to the page field,
        // and that entry lays out whatever report the viewer has.
        form->ppViewer1->setReport(&report);
        // A fixed size keeps the scroll ranges predictable. keys() needs a page much taller than
        // the viewer, and arrowsScrollSideways() needs one wider than it at 150%.
        form->resize(979, 692);
        // A window of the library, as Execute's modal run makes it.
        frame::markDeskWindow(form.get());
        form->show();
        // Keyboard focus belongs to the active window, so the focus check below has no meaning
        // until activation has arrived.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_COMPARE(QApplication::focusWidget(), form->NumEdit1);
        QTRY_VERIFY(report.isLaidOut());
    }

private slots:
    // Runs once, before the first test. The connection and the exception handler made here stay in
    // place for all tests, which is why they write to members that init() empties instead of being
    // set up again each time.
    void initTestCase()
    {
        buildReport(report);
        // The counter hangs on the report and not on a window, so it keeps counting while windows
        // come and go.
        connect(&report, &report::Report::laidOut, this, [this] { ++layouts; });
        frame::Application::instance().setExceptionHandler(
            [this](QObject *, const std::exception &e) { errors << QString::fromUtf8(e.what()); });
    }
    // Qt Test calls this before each test function and again before each data row, so the rows of
    // one test do not add up their layouts or errors.
    void init()
    {
        layouts = 0;
        errors.clear();
    }
    // Also runs after a failed test. The window goes first; then the modal script is dropped,
    // because the scripts set in this class capture locals of a test that has already returned.
    void cleanup()
    {
        form.reset();
        frame::Application::instance().setModalScript({});
    }

    void opensAtPageOneAndPageWidth()
    {
        open();
        QCOMPARE(form->windowTitle(), QStringLiteral("Visualização"));
        QCOMPARE(form->AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
        QCOMPARE(form->ppViewer1->zoomSetting(), Zoom::PageWidth);
        QCOMPARE(form->NumEdit1->text(), QStringLiteral("1"));
        QCOMPARE(report.pageCount(), 5);
        QCOMPARE(form->L_Status->text(), QStringLiteral("Página 1 de 5"));
        // Opening the window enters the page field once, and that must cost exactly one layout.
        QCOMPARE(layouts, 1);
        // The viewer never takes the focus: a click on the page leaves it in the field.
        QTest::mouseClick(form->ppViewer1->viewport(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form->NumEdit1);
        // Both widgets are checked because the click lands on the viewport, a child of the viewer
        // with a focus policy of its own.
        QCOMPARE(form->ppViewer1->focusPolicy(), Qt::NoFocus);
        QCOMPARE(form->ppViewer1->viewport()->focusPolicy(), Qt::NoFocus);
    }

    // The one test that goes through Execute() itself. It does not call open(), since binding the
    // report and showing the window are the very steps under test.
    void executeShowsMaximisedModal()
    {
        form = std::make_unique<TF_Preview>();
        bool maximised = false;
        report::Report *bound = nullptr;
        // The script takes the place of the modal loop: it receives the dialog, and its return
        // value serves as the dialog's result. State is read inside it because it describes the
        // window during the modal run, not after it.
        frame::Application::instance().setModalScript([&](QDialog *d) {
            maximised = d->windowState().testFlag(Qt::WindowMaximized);
            bound = form->ppViewer1->report();
            return int(QDialog::Accepted);
        });
        form->Execute(&report);
        QVERIFY(maximised);
        QCOMPARE(bound, &report);
    }

    // The layout belongs to a showing of the window, not to each focus entry. Going to the zoom
    // list and back keeps the count at 1; after hide and show, the next entry raises it to 2.
    // Without this, each trip to the list would run the report again.
    void firstEntryRunsTheReportOncePerShowing()
    {
        open();
        QCOMPARE(layouts, 1);
        QVERIFY(form->Executed);
        form->AdrockComboBox1->setFocus();
        form->NumEdit1->setFocus();
        QCOMPARE(layouts, 1);
        form->hide();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Passing through the zoom list first guarantees a fresh entry into the page field,
        // whichever control got the focus when the window came back.
        form->AdrockComboBox1->setFocus();
        form->NumEdit1->setFocus();
        QTRY_COMPARE(layouts, 2);
    }

    // Each row holds the list index, its text and the zoom the viewer must then report. The two
    // fitting settings also expect a percentage of 100, but the scale in pixels is checked only
    // for the Percentage rows.
    void zoomList_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Zoom>("setting");
        QTest::addColumn<int>("percent");
        QTest::newRow("whole page") << 1 << "Página Inteira" << Zoom::WholePage << 100;
        QTest::newRow("normal size") << 2 << "Tamanho Normal" << Zoom::Percentage << 100;
        QTest::newRow("10%") << 3 << "10%" << Zoom::Percentage << 10;
        QTest::newRow("25%") << 4 << "25%" << Zoom::Percentage << 25;
        QTest::newRow("50%") << 5 << "50%" << Zoom::Percentage << 50;
        QTest::newRow("75%") << 6 << "75%" << Zoom::Percentage << 75;
        QTest::newRow("100%") << 7 << "100%" << Zoom::Percentage << 100;
        QTest::newRow("150%") << 8 << "150%" << Zoom::Percentage << 150;
        // Index 0 is where the window opens, so this row can only show a change after the test has
        // moved the list elsewhere.
        QTest::newRow("back to page width") << 0 << "Largura da Página" << Zoom::PageWidth << 100;
    }
    void zoomList()
    {
        QFETCH(int, item);
        QFETCH(QString, text);
        QFETCH(Zoom, setting);
        QFETCH(int, percent);
        open();
        if (item == 0) {
            form->AdrockComboBox1->setCurrentIndex(1);   // away first, so that choosing item 0 changes it
            QCOMPARE(form->ppViewer1->zoomSetting(), Zoom::WholePage);
        }
        QCOMPARE(form->AdrockComboBox1->itemText(item), text);
        // Chosen by keyboard, as a user would: Ctrl+Z goes to the list, arrows pick the item.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), form->AdrockComboBox1);
        // The sign gives the direction. From index 0 to item 5 the result is 5, so Down is pressed
        // five times; in the row for item 0 the list stands at 1, the result is -1 and Up is
        // pressed once. The keys go to the list directly, so they reach it even when a choice
        // hands the focus back to the page field.
        const int steps = item - form->AdrockComboBox1->currentIndex();
        for (int i = 0; i < std::abs(steps); ++i)
            QTest::keyClick(form->AdrockComboBox1, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(form->AdrockComboBox1->currentIndex(), item);
        QCOMPARE(form->ppViewer1->zoomSetting(), setting);
        QCOMPARE(form->ppViewer1->zoomPercentage(), percent);
        // An inch is 25.4 mm, so 100% means logical dots per inch divided by 25.4. At 96 dpi and
        // 50% that is 96 / 25.4 * 0.5, about 1.89 pixels per mm.
        if (setting == Zoom::Percentage)
            QCOMPARE(form->ppViewer1->pixelsPerMm(), form->logicalDpiX() / 25.4 * percent / 100);
        // The focus is back in the page field: an arrow key scrolls the page at once.
        QCOMPARE(QApplication::focusWidget(), form->NumEdit1);
        QScrollBar *bar = form->ppViewer1->verticalScrollBar();
        // A page that fits the viewer has no scroll range, so there is nothing to check. If the
        // range is shorter than one step, the bar stops at its end: a step of 20 with a maximum of
        // 12 gives 12.
        if (bar->maximum() > 0) {
            QTest::keyClick(form->NumEdit1, Qt::Key_Down);
            QCOMPARE(bar->value(), std::min(bar->singleStep(), bar->maximum()));
        }
    }

    // The page is the one expected after Enter, and an empty error means that none is raised. The
    // test starts on page 2, so in the "2,5" row the 2 means that the viewer has not moved, not
    // that the number was cut to a whole one.
    void pageField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("error");
        QTest::newRow("page 3") << "3" << 3 << "";
        QTest::newRow("past the end: the viewer stops at the last") << "99" << 5 << "";
        QTest::newRow("zero: the first") << "0" << 1 << "";
        QTest::newRow("not whole") << "2,5" << 2 << "'2,5' is not a valid integer value";
    }
    void pageField()
    {
        QFETCH(QString, typed);
        QFETCH(int, page);
        QFETCH(QString, error);
        // Brazilian Portuguese writes decimals with a comma, which makes "2,5" a number that is
        // not whole. It is set before the window is created.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        open();
        form->ppViewer1->GotoPage(2);
        // Moving the viewer from code must update the field too, not only moves made with the keys
        // or the field.
        QCOMPARE(form->NumEdit1->text(), QStringLiteral("2"));
        form->NumEdit1->setText(typed);
        QTest::keyClick(form->NumEdit1, Qt::Key_Return);
        QCOMPARE(form->ppViewer1->AbsolutePageNo(), page);
        // The comparison covers the whole list, so a second message for the same mistake would
        // fail as well.
        QCOMPARE(errors, error.isEmpty() ? QStringList{} : QStringList{error});
        QCOMPARE(QApplication::focusWidget(), form->NumEdit1);
        // After an error the field's text is left unchecked; after a valid entry it must show the
        // page really reached, so "99" becomes "5" and "0" becomes "1".
        if (error.isEmpty())
            QCOMPARE(form->NumEdit1->text(), QString::number(page));
        QCOMPARE(form->L_Status->text(), QStringLiteral("Página %1 de 5").arg(page));
    }

    // A signed number in the last column counts single steps from the starting position. "+0"
    // therefore means that the scroll position is unchanged, even where the page changes.
    void keys_data()
    {
        QTest::addColumn<int>("startPage");
        QTest::addColumn<QString>("startAt");   // "top", "middle" or "bottom" of the page
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("at");        // "top", "bottom", or the steps from the start
        const auto none = Qt::KeyboardModifiers();
        const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
        const auto ctrlShift = Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("page down inside a page") << 2 << "top" << int(Qt::Key_PageDown) << none << 2 << "+10";
        QTest::newRow("page down at the bottom: next page, top")
            << 2 << "bottom" << int(Qt::Key_PageDown) << none << 3 << "top";
        QTest::newRow("page up inside a page") << 2 << "bottom" << int(Qt::Key_PageUp) << none << 2 << "-10";
        QTest::newRow("page up at the top: prior page, bottom")
            << 2 << "top" << int(Qt::Key_PageUp) << none << 1 << "bottom";
        // Ctrl+End changes the page but keeps the scroll position, unlike Page Down at the bottom,
        // which lands at the top of the next page.
        QTest::newRow("ctrl end: last page") << 2 << "top" << int(Qt::Key_End) << ctrl << 5 << "+0";
        QTest::newRow("end: bottom of the page") << 2 << "top" << int(Qt::Key_End) << none << 2 << "bottom";
        // Ctrl counts only when pressed alone: with Shift added, the key stays on page 2 and
        // scrolls to its bottom, as plain End does.
        QTest::newRow("ctrl shift end acts as end") << 2 << "top" << int(Qt::Key_End) << ctrlShift << 2 << "bottom";
        QTest::newRow("ctrl home: first page") << 3 << "middle" << int(Qt::Key_Home) << ctrl << 1 << "+0";
        QTest::newRow("home: top of the page") << 3 << "middle" << int(Qt::Key_Home) << none << 3 << "top";
        QTest::newRow("up: one step") << 3 << "middle" << int(Qt::Key_Up) << none << 3 << "-1";
        QTest::newRow("down: one step") << 3 << "middle" << int(Qt::Key_Down) << none << 3 << "+1";
        QTest::newRow("other key: nothing") << 3 << "middle" << int(Qt::Key_F5) << none << 3 << "+0";
    }
    void keys()
    {
        QFETCH(int, startPage);
        QFETCH(QString, startAt);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, mods);
        QFETCH(int, page);
        QFETCH(QString, at);
        open();
        QScrollBar *bar = form->ppViewer1->verticalScrollBar();
        // More than 20 steps of range leaves room for the ten steps of Page Down or Page Up from
        // either end. On a shorter page the bar would hit its limit, and "+10" could not be told
        // from "bottom".
        QVERIFY(bar->maximum() > 20 * bar->singleStep());
        form->ppViewer1->GotoPage(startPage);
        // The middle is a whole-number division, so a maximum of 901 starts at 450. The page is
        // chosen before the bar is set, so that the position is the last thing fixed before the
        // key.
        const int start = startAt == "top" ? 0 : startAt == "bottom" ? bar->maximum() : bar->maximum() / 2;
        bar->setValue(start);
        QTest::keyClick(form->NumEdit1, Qt::Key(key), mods);
        QCOMPARE(form->ppViewer1->AbsolutePageNo(), page);
        QCOMPARE(form->NumEdit1->Value(), page);
        // With a maximum of 900 and a step of 20, "-10" from the bottom gives 900 - 200 = 700, and
        // "+1" from the middle gives 450 + 20 = 470.
        const int expected = at == "top" ? 0 : at == "bottom" ? bar->maximum() : start + at.toInt() * bar->singleStep();
        QCOMPARE(bar->value(), expected);
        QCOMPARE(QApplication::focusWidget(), form->NumEdit1);
    }

    // Left and Right in the page field scroll the page instead of moving the text cursor. Going
    // one step right and one back must end at 0 again.
    void arrowsScrollSideways()
    {
        open();
        form->AdrockComboBox1->setCurrentIndex(8);   // 150%: wider than the box
        QScrollBar *bar = form->ppViewer1->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QTest::keyClick(form->NumEdit1, Qt::Key_Right);
        QCOMPARE(bar->value(), bar->singleStep());
        QTest::keyClick(form->NumEdit1, Qt::Key_Left);
        QCOMPARE(bar->value(), 0);
    }

    // The clicks walk through pages 1, 2, 1, 5, then 4, 1 and 2. Each button is clicked from a
    // page where it can move, and the field must follow without losing the focus.
    void buttonsMoveAndUpdateTheField()
    {
        open();
        QTest::mouseClick(form->SpeedButton5, Qt::LeftButton);
        QTest::mouseClick(form->SpeedButton3, Qt::LeftButton);
        QTest::mouseClick(form->SpeedButton6, Qt::LeftButton);
        QCOMPARE(form->NumEdit1->text(), QStringLiteral("5"));
        QTest::mouseClick(form->SpeedButton4, Qt::LeftButton);
        QCOMPARE(form->NumEdit1->text(), QStringLiteral("4"));
        QTest::mouseClick(form->SpeedButton3, Qt::LeftButton);
        QCOMPARE(form->NumEdit1->text(), QStringLiteral("1"));
        QTest::mouseClick(form->SpeedButton5, Qt::LeftButton);
        QCOMPARE(form->NumEdit1->text(), QStringLiteral("2"));
        QCOMPARE(QApplication::focusWidget(), form->NumEdit1);
    }

    // The buttons that cannot move are disabled: back on the first page, forward on the last.
    void pageButtonsFollowThePage_data()
    {
        QTest::addColumn<QString>("keys");   // typed into the page field, then Enter
        QTest::addColumn<int>("page");
        QTest::newRow("first") << "1" << 1;
        QTest::newRow("middle") << "3" << 3;
        QTest::newRow("last") << "5" << 5;
        // The buttons must follow the page reached, not the number typed: 9 stops at page 5, so
        // both forward buttons are disabled.
        QTest::newRow("past the last") << "9" << 5;
    }
    void pageButtonsFollowThePage()
    {
        QFETCH(QString, keys);
        QFETCH(int, page);
        open();
        QCOMPARE(report.pageCount(), 5);
        // Selecting the old number first makes the typed digits replace it. Otherwise "3" would
        // join the 1 already there and name a page past the end.
        QTest::keyClick(form->NumEdit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form->NumEdit1, keys);
        QTest::keyClick(form->NumEdit1, Qt::Key_Return);
        QCOMPARE(form->ppViewer1->AbsolutePageNo(), page);
        QCOMPARE(form->SpeedButton3->isEnabled(), page > 1);
        QCOMPARE(form->SpeedButton4->isEnabled(), page > 1);
        QCOMPARE(form->SpeedButton5->isEnabled(), page < report.pageCount());
        QCOMPARE(form->SpeedButton6->isEnabled(), page < report.pageCount());
        // Ctrl+End and Ctrl+Home reach the ends whatever the buttons show.
        QTest::keyClick(form->NumEdit1, Qt::Key_End, Qt::ControlModifier);
        // Checks one button of each direction at each end. After Ctrl+End there is no way forward
        // but there is a way back; after Ctrl+Home it is the reverse.
        QVERIFY(!form->SpeedButton6->isEnabled() && form->SpeedButton3->isEnabled());
        QTest::keyClick(form->NumEdit1, Qt::Key_Home, Qt::ControlModifier);
        QVERIFY(form->SpeedButton6->isEnabled() && !form->SpeedButton3->isEnabled());
    }

    // Ctrl+A selects the page number, so that the next digit replaces it.
    void ctrlASelectsThePage()
    {
        open();
        QTest::keyClick(form->NumEdit1, Qt::Key_End);
        QTest::keyClicks(form->NumEdit1, QStringLiteral("1"));
        // Two digits are needed here: with only one, selecting the whole text would look the same
        // as selecting a single character.
        QCOMPARE(form->NumEdit1->text(), QStringLiteral("11"));
        QTest::keyClick(form->NumEdit1, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(form->NumEdit1->selectedText(), QStringLiteral("11"));
        QTest::keyClicks(form->NumEdit1, QStringLiteral("3"));
        QTest::keyClick(form->NumEdit1, Qt::Key_Return);
        QCOMPARE(form->NumEdit1->text(), QStringLiteral("3"));
        QCOMPARE(form->ppViewer1->AbsolutePageNo(), 3);
    }

    // Alt with a letter that is no mnemonic types nothing into the page field, in the zoom
    // list or anywhere else; the window's mnemonics (Alt+S on "&Sair") still work.
    void altLetterTypesNothing()
    {
        open();
        QTest::keyClick(form->NumEdit1, Qt::Key_End);
        QTest::keyClick(form->NumEdit1, Qt::Key_E, Qt::AltModifier);
        // A digit is the harder case, since the page field accepts digits: if Alt were ignored,
        // the text would hold a 4 beside the 1.
        QTest::keyClick(form->NumEdit1, Qt::Key_4, Qt::AltModifier);
        QCOMPARE(form->NumEdit1->text(), QStringLiteral("1"));
        QTest::keyClick(form->NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(form->AdrockComboBox1, Qt::Key_P, Qt::AltModifier);   // no item jump to "Página Inteira"
        QCOMPARE(form->AdrockComboBox1->currentIndex(), 0);
        // Sent while the zoom list has the focus, to show that holding back Alt and a letter there
        // does not swallow the window's own mnemonics.
        QTest::keyClick(form->AdrockComboBox1, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(!form->isVisible());   // a mnemonic clicks its button with a short animation
    }

    // The print button shows a printer: its icon is neither empty nor the blank page it was.
    void printButtonShowsAPrinter()
    {
        open();
        const QIcon icon = form->B_Imprime->icon();
        QVERIFY(!icon.isNull());
        const QImage shown = icon.pixmap(32, 32).toImage();
        // The standard file icon drawn at the same size stands for the blank page, so the two
        // images can be compared pixel by pixel.
        const QImage blankPage = form->style()->standardIcon(QStyle::SP_FileIcon).pixmap(32, 32).toImage();
        QVERIFY(shown != blankPage);
        // Something is drawn, in more than one colour.
        QSet<QRgb> colours;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (qAlpha(shown.pixel(x, y)) > 0)
                    colours.insert(shown.pixel(x, y));
        // A picture in a single flat colour would give a count of 1. Fully transparent pixels are
        // not counted, and the real count is printed on failure.
        QVERIFY2(colours.size() > 3, qPrintable(QString::number(colours.size())));
    }

    // The focus that Ctrl+Z and Ctrl+G give shows its frame, as the page field's first one does.
    void shortcutFocusShows()
    {
        open();
        // initFrom() copies the widget's focus and its window's keyboard-focus attribute into the
        // option. Styles use both flags to decide on a focus frame, so having the focus alone is
        // not enough.
        const auto shows = [](QWidget *control) {
            QStyleOption option;
            option.initFrom(control);
            return option.state.testFlag(QStyle::State_HasFocus) && option.state.testFlag(QStyle::State_KeyboardFocusChange);
        };
        QVERIFY(shows(form->NumEdit1));
        // A click elsewhere (the mouse) hides focus frames; the keys bring them back.
        form->setAttribute(Qt::WA_KeyboardFocusChange, false);
        QTest::keyClick(form->NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), form->AdrockComboBox1);
        QVERIFY(shows(form->AdrockComboBox1));
        const QImage shown = form->AdrockComboBox1->grab().toImage();
        form->setAttribute(Qt::WA_KeyboardFocusChange, false);
        // The list, its item and its focus are the same in both pictures and only the attribute
        // differs. A difference proves that the frame is really painted, not just flagged. The
        // attribute stays off afterwards, so Ctrl+G has to turn it on again by itself.
        QVERIFY(form->AdrockComboBox1->grab().toImage() != shown);
        QTest::keyClick(form->AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), form->NumEdit1);
        QVERIFY(shows(form->NumEdit1));
    }

    // Esc on the open zoom list closes the list and nothing else; the next Esc closes the window.
    void escapeOnTheOpenListClosesOnlyTheList_data()
    {
        QTest::addColumn<int>("openKey");
        QTest::addColumn<int>("openModifiers");
        QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
    }
    void escapeOnTheOpenListClosesOnlyTheList()
    {
        QFETCH(int, openKey);
        QFETCH(int, openModifiers);
        open();
        QTest::keyClick(form->NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), form->AdrockComboBox1);
        QTest::keyClick(form->AdrockComboBox1, Qt::Key(openKey), Qt::KeyboardModifiers(openModifiers));
        QTRY_VERIFY(QApplication::activePopupWidget());
        // While the popup is open the focus is inside it. Esc goes to that widget, as a real key
        // press would, and the next check makes sure that it does belong to the popup.
        QWidget *list = QApplication::focusWidget();
        QVERIFY(list && list->window() == QApplication::activePopupWidget());
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY(form->isVisible());
        // Closing the list with Esc must not choose an item, and the focus returns to the combo
        // box, so that the second Esc starts from there.
        QCOMPARE(form->AdrockComboBox1->currentIndex(), 0);
        QCOMPARE(QApplication::focusWidget(), form->AdrockComboBox1);
        QTest::keyClick(form->AdrockComboBox1, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
    }

    // Covers Ctrl+P, Ctrl+Z, Ctrl+G and Esc in one window. Esc comes last because it closes the
    // window.
    void menuShortcuts()
    {
        open();
        QDialog *printDialog = nullptr;
        QString deviceDuringPrint;
        // Rejects the print dialog, so nothing is printed. The cast leaves the pointer null if
        // some other dialog appears, and the device is read here because it is switched only while
        // printing.
        frame::Application::instance().setModalScript([&](QDialog *d) {
            printDialog = qobject_cast<QPrintDialog *>(d);
            deviceDuringPrint = report.DeviceType;
            return int(QDialog::Rejected);
        });
        // Starting from a device other than the printer makes both the switch and its undoing
        // visible. The old value must return even though the user cancelled.
        report.DeviceType = QStringLiteral("Screen");
        QTest::keyClick(form->NumEdit1, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(printDialog);
        QCOMPARE(deviceDuringPrint, QStringLiteral("Printer"));
        QCOMPARE(report.DeviceType, QStringLiteral("Screen"));
        QCOMPARE(errors, QStringList{});   // the cancelled print dialog is a silent abort

        QTest::keyClick(form->NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), form->AdrockComboBox1);
        QTest::keyClick(form->AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), form->NumEdit1);
        QTest::keyClick(form->NumEdit1, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
