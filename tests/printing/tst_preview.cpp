// The preview window: page field, keys, zoom list, pop-up menu shortcuts, first-entry run.
#include "frame/Application.h"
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
    QString text;
    for (int i = 1; i <= 250; ++i)
        text += QStringLiteral("linha %1\n").arg(i);
    r.detail.dynamicHeight = true;
    r.detail.height = 5;
    auto *memo = r.detail.add<report::Memo>({0, 0, 100, 5});
    memo->text = text;
    memo->font.pointSize = 12;
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT
    report::Report report;
    std::unique_ptr<TF_Preview> form;
    int layouts = 0;
    QStringList errors;

    // Shows the window as Execute would (without its modal loop) and waits for the page field
    // to get the focus, which lays the report out.
    void open()
    {
        form = std::make_unique<TF_Preview>();
        form->ppViewer1->setReport(&report);
        form->resize(979, 692);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_COMPARE(QApplication::focusWidget(), form->NumEdit1);
        QTRY_VERIFY(report.isLaidOut());
    }

private slots:
    void initTestCase()
    {
        buildReport(report);
        connect(&report, &report::Report::laidOut, this, [this] { ++layouts; });
        frame::Application::instance().setExceptionHandler(
            [this](QObject *, const std::exception &e) { errors << QString::fromUtf8(e.what()); });
    }
    void init()
    {
        layouts = 0;
        errors.clear();
    }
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
        QCOMPARE(layouts, 1);
        // The viewer never takes the focus: a click on the page leaves it in the field.
        QTest::mouseClick(form->ppViewer1->viewport(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form->NumEdit1);
        QCOMPARE(form->ppViewer1->focusPolicy(), Qt::NoFocus);
        QCOMPARE(form->ppViewer1->viewport()->focusPolicy(), Qt::NoFocus);
    }

    void executeShowsMaximisedModal()
    {
        form = std::make_unique<TF_Preview>();
        bool maximised = false;
        report::Report *bound = nullptr;
        frame::Application::instance().setModalScript([&](QDialog *d) {
            maximised = d->windowState().testFlag(Qt::WindowMaximized);
            bound = form->ppViewer1->report();
            return int(QDialog::Accepted);
        });
        form->Execute(&report);
        QVERIFY(maximised);
        QCOMPARE(bound, &report);
    }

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
        form->AdrockComboBox1->setFocus();
        form->NumEdit1->setFocus();
        QTRY_COMPARE(layouts, 2);
    }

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
        const int steps = item - form->AdrockComboBox1->currentIndex();
        for (int i = 0; i < std::abs(steps); ++i)
            QTest::keyClick(form->AdrockComboBox1, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(form->AdrockComboBox1->currentIndex(), item);
        QCOMPARE(form->ppViewer1->zoomSetting(), setting);
        QCOMPARE(form->ppViewer1->zoomPercentage(), percent);
        if (setting == Zoom::Percentage)
            QCOMPARE(form->ppViewer1->pixelsPerMm(), form->logicalDpiX() / 25.4 * percent / 100);
        // The focus is back in the page field: an arrow key scrolls the page at once.
        QCOMPARE(QApplication::focusWidget(), form->NumEdit1);
        QScrollBar *bar = form->ppViewer1->verticalScrollBar();
        if (bar->maximum() > 0) {
            QTest::keyClick(form->NumEdit1, Qt::Key_Down);
            QCOMPARE(bar->value(), std::min(bar->singleStep(), bar->maximum()));
        }
    }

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
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        open();
        form->ppViewer1->GotoPage(2);
        QCOMPARE(form->NumEdit1->text(), QStringLiteral("2"));
        form->NumEdit1->setText(typed);
        QTest::keyClick(form->NumEdit1, Qt::Key_Return);
        QCOMPARE(form->ppViewer1->AbsolutePageNo(), page);
        QCOMPARE(errors, error.isEmpty() ? QStringList{} : QStringList{error});
        QCOMPARE(QApplication::focusWidget(), form->NumEdit1);
        if (error.isEmpty())
            QCOMPARE(form->NumEdit1->text(), QString::number(page));
        QCOMPARE(form->L_Status->text(), QStringLiteral("Página %1 de 5").arg(page));
    }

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
        QTest::newRow("ctrl end: last page") << 2 << "top" << int(Qt::Key_End) << ctrl << 5 << "+0";
        QTest::newRow("end: bottom of the page") << 2 << "top" << int(Qt::Key_End) << none << 2 << "bottom";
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
        QVERIFY(bar->maximum() > 20 * bar->singleStep());
        form->ppViewer1->GotoPage(startPage);
        const int start = startAt == "top" ? 0 : startAt == "bottom" ? bar->maximum() : bar->maximum() / 2;
        bar->setValue(start);
        QTest::keyClick(form->NumEdit1, Qt::Key(key), mods);
        QCOMPARE(form->ppViewer1->AbsolutePageNo(), page);
        QCOMPARE(form->NumEdit1->Value(), page);
        const int expected = at == "top" ? 0 : at == "bottom" ? bar->maximum() : start + at.toInt() * bar->singleStep();
        QCOMPARE(bar->value(), expected);
        QCOMPARE(QApplication::focusWidget(), form->NumEdit1);
    }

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

    void buttonsMoveAndUpdateTheField()
    {
        open();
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

    // The focus that Ctrl+Z and Ctrl+G give shows its frame, as the page field's first one does.
    void shortcutFocusShows()
    {
        open();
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
        QVERIFY(form->AdrockComboBox1->grab().toImage() != shown);
        QTest::keyClick(form->AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), form->NumEdit1);
        QVERIFY(shows(form->NumEdit1));
    }

    void menuShortcuts()
    {
        open();
        QDialog *printDialog = nullptr;
        QString deviceDuringPrint;
        frame::Application::instance().setModalScript([&](QDialog *d) {
            printDialog = qobject_cast<QPrintDialog *>(d);
            deviceDuringPrint = report.DeviceType;
            return int(QDialog::Rejected);
        });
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

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
