/*
 * Drives a numeric edit with key, mouse, focus and clipboard events and checks its text, caret,
 * value, drawn form and beeps. A fresh window holds the edit and a plain line edit below it;
 * moving the focus between them switches the first from its plain editing text to the grouped
 * number it draws. A hook counts the beeps, which tells a refused key from one that does nothing.
 * Separators follow the default QLocale, which is pt_BR at the start of each case and is switched
 * while the edit already exists. The key cases replay a small notation through sendKeys.
 */
#include "widgets/NumEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using velto::widgets::TNumEdit;

namespace {
// Any name but pt_BR gives US English, so a mistyped locale name in a row would quietly test
// en_US.
QLocale localeNamed(const QString &name)
{
    return name == QLatin1String("pt_BR") ? QLocale(QLocale::Portuguese, QLocale::Brazil)
                                          : QLocale(QLocale::English, QLocale::UnitedStates);
}

// A key press that types `text`, as an input method or a keyboard layout may send it.
void typeText(QWidget *w, const QString &text)
{
    // The key code says nothing here, so the filter has only the event's text to go by. sendEvent
    // delivers at once, and the result can be checked straight after.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// Keys written as text: plain characters are typed; {BS} Backspace, {HOME}, {END}, {LEFT},
// {SELALL} selects the whole text, {SHOME} Shift+Home, {PASTE} Ctrl+V, {CTRLZ} Ctrl+Z, {CTRLA} Ctrl+A, {ALTA} Alt+A,
// {ZWNJ} a zero-width non-joiner, {PAIR} one key typing "12".
void sendKeys(QWidget *w, const QString &keys)
{
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys.at(i) == u'{') {
            // For "{BS}" at 0 the closing brace is at 3 and the token is the two characters from
            // 1. Setting i to 3 lets the loop's increment step past the brace. Every opening brace
            // needs its closing one.
            const qsizetype end = keys.indexOf(u'}', i);
            const QString token = keys.mid(i + 1, end - i - 1);
            i = end;
            if (token == QLatin1String("BS"))
                QTest::keyClick(w, Qt::Key_Backspace);
            else if (token == QLatin1String("HOME"))
                QTest::keyClick(w, Qt::Key_Home);
            else if (token == QLatin1String("END"))
                QTest::keyClick(w, Qt::Key_End);
            else if (token == QLatin1String("LEFT"))
                QTest::keyClick(w, Qt::Key_Left);
            else if (token == QLatin1String("SELALL"))
                static_cast<QLineEdit *>(w)->selectAll();
            else if (token == QLatin1String("PASTE"))
                QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
            else if (token == QLatin1String("CTRLZ"))
                QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
            else if (token == QLatin1String("SHOME"))
                QTest::keyClick(w, Qt::Key_Home, Qt::ShiftModifier);
            else if (token == QLatin1String("CTRLA"))
                QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            else if (token == QLatin1String("ALTA"))
                QTest::keyClick(w, Qt::Key_A, Qt::AltModifier);
            else if (token == QLatin1String("ZWNJ") || token == QLatin1String("PAIR"))
                typeText(w, token == QLatin1String("ZWNJ") ? QString(QChar(0x200C)) : QStringLiteral("12"));
            else
                QFAIL(qPrintable(QStringLiteral("unknown key token ") + token));
        } else {
            // Only Latin-1 characters can be sent this way; others need a token that goes through
            // typeText.
            QTest::keyClick(w, keys.at(i).toLatin1());
        }
    }
}
} // namespace

class TestNumEdit : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keyFilter_data();
    void keyFilter();
    void valueReading_data();
    void valueReading();
    void pastedTextReadsItsDigits();
    void largeValueKeepsItsCents();
    void focusShowsPlainTextAndSelectsAll();
    void mouseClickSelectsAll();
    void setValueWhileFocusedSelectsAll();
    void decimalsRewritesText();
    void rangeCheck_data();
    void rangeCheck();
    void drawnTextPosition_data();
    void drawnTextPosition();

private:
    // Parent of both fields, so deleting it deletes them too.
    QWidget *m_window = nullptr;
    TNumEdit *m_edit = nullptr;
    QLineEdit *m_next = nullptr;
    int m_beeps = 0;
};

void TestNumEdit::init()
{
    QLocale::setDefault(localeNamed(QStringLiteral("pt_BR")));
    m_beeps = 0;
    // The hook is global and captures this case's object, so cleanup() has to take it out again.
    velto::widgets::setBeepHook([this] { ++m_beeps; });
    m_window = new QWidget;
    auto *layout = new QVBoxLayout(m_window);
    // Created before m_next, so Tab leads from the number to the plain field.
    m_edit = new TNumEdit(m_window);
    // The value rows use this same name as text.
    m_edit->setObjectName(QStringLiteral("NumEdit1"));
    // The drawn number has to be clearly narrower than the field, or left, right and centred text
    // could not be told apart.
    m_edit->setMinimumWidth(300);
    m_next = new QLineEdit(m_window);
    layout->addWidget(m_edit);
    layout->addWidget(m_next);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void TestNumEdit::cleanup()
{
    delete m_window;
    m_window = nullptr;
    velto::widgets::setBeepHook({});
    // The default locale is shared by the process, and cases may have switched it to en_US.
    QLocale::setDefault(QLocale::c());
}

// Each row gives the text and caret before the keys, and the text, caret and number of beeps after
// them. A beep means the key was refused; zero beeps with unchanged text means it was ignored or
// only moved the caret.
void TestNumEdit::keyFilter_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCaret");
    QTest::addColumn<int>("beeps");

    QTest::newRow("no decimals: comma beeps") << "pt_BR" << 0 << "12" << 2 << "," << "12" << 2 << 1;
    QTest::newRow("no decimals: dot beeps") << "pt_BR" << 0 << "12" << 2 << "." << "12" << 2 << 1;
    // With both decimals present there is no room to insert, so the 9 overwrites the 4 after the
    // caret and the caret moves on to 5.
    QTest::newRow("full decimals: digit inside replaces the last") << "pt_BR" << 2 << "12,34" << 4 << "9" << "12,39" << 5 << 0;
    // At the end there is no digit left to overwrite, so the same key is refused.
    QTest::newRow("full decimals: digit at the end beeps") << "pt_BR" << 2 << "12,34" << 5 << "9" << "12,34" << 5 << 1;
    QTest::newRow("backspace at the end deletes") << "pt_BR" << 2 << "12,34" << 5 << "{BS}" << "12,3" << 4 << 0;
    // The comma goes in after the 1, giving 1,2345, and what exceeds two decimals is cut: 1,23
    // with the caret behind the comma.
    QTest::newRow("separator cuts to the decimals") << "pt_BR" << 2 << "12345" << 1 << "," << "1,23" << 2 << 0;
    QTest::newRow("dot is the pt_BR separator") << "pt_BR" << 2 << "12345" << 1 << "." << "1,23" << 2 << 0;
    // Shift+Home from 2 selects "-1". The comma replaces it and leaves ",5" without a sign.
    QTest::newRow("separator over a selection with the minus") << "pt_BR" << 1 << "-15" << 2 << "{SHOME}," << ",5" << 1 << 0;
    // A number holds one separator, so the key moves the caret from 1 to 3, just behind the
    // existing comma, and changes no text.
    QTest::newRow("separator jumps past the existing one") << "pt_BR" << 2 << "12,34" << 1 << "," << "12,34" << 3 << 0;
    // The minus toggles the sign wherever the caret stands, and the caret keeps its place among
    // the digits: 1 becomes 2 when the sign is added.
    QTest::newRow("minus on positive") << "pt_BR" << 2 << "15" << 1 << "-" << "-15" << 2 << 0;
    QTest::newRow("minus on negative") << "pt_BR" << 2 << "-15" << 2 << "-" << "15" << 1 << 0;
    // The caret is already at 0 and cannot move back when the sign goes.
    QTest::newRow("minus at the start of a negative") << "pt_BR" << 2 << "-15" << 0 << "-" << "15" << 0 << 0;
    QTest::newRow("minus on zero does nothing") << "pt_BR" << 2 << "0" << 1 << "-" << "0" << 1 << 0;
    // With everything selected the minus is typed as a new start; it does not toggle the sign of
    // 15.
    QTest::newRow("minus replaces the whole selection") << "pt_BR" << 2 << "15" << 0 << "{SELALL}-" << "-" << 1 << 0;
    // A digit here would give "3-15", so it is refused and the sign stays first.
    QTest::newRow("nothing in front of the minus") << "pt_BR" << 2 << "-15" << 0 << "3" << "-15" << 0 << 1;
    QTest::newRow("nothing in front of a lone minus") << "pt_BR" << 2 << "-" << 0 << "5" << "-" << 0 << 1;
    // Ignored without a beep, unlike the refused characters in the next rows.
    QTest::newRow("alt+letter types nothing") << "pt_BR" << 2 << "12" << 2 << "{ALTA}" << "12" << 2 << 0;
    QTest::newRow("zero-width non-joiner refused") << "pt_BR" << 2 << "12" << 2 << "{ZWNJ}" << "12" << 2 << 1;
    QTest::newRow("a key typing two characters refused") << "pt_BR" << 2 << "12" << 2 << "{PAIR}" << "12" << 2 << 1;
    // Two letters and a blank, each refused on its own: three beeps.
    QTest::newRow("letters and blanks refused") << "pt_BR" << 2 << "12" << 2 << "a b" << "12" << 2 << 3;
    // The keys up to the 6 fit; the 7 would be a third decimal and causes the single beep.
    QTest::newRow("typing a number stops at the decimals") << "pt_BR" << 2 << "" << 0 << "1234,567" << "1234,56" << 7 << 1;
    // The caret already stands behind the comma when the second one comes, so it stays there and
    // the 5 follows.
    QTest::newRow("second separator typed jumps") << "pt_BR" << 2 << "" << 0 << "1,,5" << "1,5" << 3 << 0;
    QTest::newRow("ctrl+a selects, the next digit replaces") << "pt_BR" << 0 << "" << 0 << "1{CTRLA}3" << "3" << 1 << 0;
    QTest::newRow("ctrl+a selects, backspace clears") << "pt_BR" << 2 << "12,5" << 2 << "{CTRLA}{BS}" << "" << 0 << 0;
    QTest::newRow("ctrl+z is refused") << "pt_BR" << 2 << "12" << 2 << "{CTRLZ}" << "12" << 2 << 1;
    QTest::newRow("en_US: comma becomes the dot") << "en_US" << 2 << "12345" << 1 << "," << "1.23" << 2 << 0;
    QTest::newRow("en_US: digit inside full decimals") << "en_US" << 2 << "12.34" << 4 << "9" << "12.39" << 5 << 0;
    QTest::newRow("en_US: no decimals beeps") << "en_US" << 0 << "7" << 1 << "." << "7" << 1 << 1;
    // The text goes from 1.5 to -1.5 and back, the caret from 3 to 4 and back to 3.
    QTest::newRow("en_US: minus toggles") << "en_US" << 2 << "1.5" << 3 << "--" << "1.5" << 3 << 0;
}

void TestNumEdit::keyFilter()
{
    QFETCH(QString, locale);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(int, expectedCaret);
    QFETCH(int, beeps);

    // The edit was built under pt_BR in init(), so the en_US rows also require it to look up the
    // separator anew.
    QLocale::setDefault(localeNamed(locale));
    // Set before the text, because changing the decimals rewrites the text.
    m_edit->setDecimals(decimals);
    // Focus comes first as well: gaining it reformats the text and selects everything, which would
    // undo the row's text and caret.
    m_edit->setFocus();
    QVERIFY(m_edit->hasFocus());
    m_edit->setText(text);
    m_edit->setCursorPosition(caret);
    sendKeys(m_edit, keys);
    QCOMPARE(m_edit->text(), expected);
    QCOMPARE(m_edit->cursorPosition(), expectedCaret);
    QCOMPARE(m_beeps, beeps);
}

void TestNumEdit::valueReading_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << "pt_BR" << "" << 0.0;
    QTest::newRow("only a separator") << "pt_BR" << "," << 0.0;
    QTest::newRow("only a minus") << "pt_BR" << "-" << 0.0;
    QTest::newRow("grouped") << "pt_BR" << "1.234.567,89" << 1234567.89;
    QTest::newRow("negative") << "pt_BR" << "-12,5" << -12.5;
    // Only a leading minus is a sign; elsewhere it is skipped and the digits join up to 125.
    QTest::newRow("minus not first is ignored") << "pt_BR" << "12-5" << 125.0;
    QTest::newRow("en_US grouped") << "en_US" << "1,234,567.89" << 1234567.89;
    // This text equals the edit's object name and must read as 0, although its last character is a
    // digit that would otherwise give 1.
    QTest::newRow("component name placeholder") << "pt_BR" << "NumEdit1" << 0.0;
    // The digit stands at the 4961st decimal place, so the value is 10^-4961. That is below the
    // smallest 80-bit long double, about 3.6 * 10^-4951, and must come out as a plain 0.
    QTest::newRow("fraction too small for a long double") << "pt_BR" << "0," + QString(4960, u'0') + "1" << 0.0;
}

void TestNumEdit::valueReading()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(double, value);
    QLocale::setDefault(localeNamed(locale));
    m_edit->setText(text);
    QCOMPARE(m_edit->valueDouble(), value);
}

void TestNumEdit::pastedTextReadsItsDigits()
{
    // Paste is one of the keys the filter lets through; the text then holds whatever was
    // pasted and the value reads only its digits and first decimal separator.
    for (const QString &locale : {QStringLiteral("pt_BR"), QStringLiteral("en_US")}) {
        QLocale::setDefault(localeNamed(locale));
        // Clears what the previous locale's pass left in the edit.
        m_edit->setValue(0);
        m_edit->setFocus();
        m_edit->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("a1.2b,3,4"));
        QTest::keyClick(m_edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_edit->text(), QStringLiteral("a1.2b,3,4"));
        QCOMPARE(m_beeps, 0);
        // In pt_BR the dot is grouping and the first comma the decimal mark, so the digits read
        // 12,34. In en_US the point is the decimal mark and both commas drop out, which gives
        // 1.234.
        QCOMPARE(m_edit->valueDouble(), locale == QLatin1String("pt_BR") ? 12.34 : 1.234);
        // Leaving and coming back shows the clean number.
        m_next->setFocus();
        m_edit->setFocus();
        // Coming back writes the value with two decimals, so the en_US value 1.234 shows as 1.23.
        QCOMPARE(m_edit->text(), locale == QLatin1String("pt_BR") ? QStringLiteral("12,34") : QStringLiteral("1.23"));
    }
}

void TestNumEdit::largeValueKeepsItsCents()
{
    // The L suffix makes this a long double, the precision the edit needs to hold cents at this
    // size.
    m_edit->setValue(1e15L);
    QCOMPARE(m_edit->text(), QStringLiteral("1000000000000000,00"));
    QCOMPARE(m_edit->drawnText(), QStringLiteral("1.000.000.000.000.000,00"));
    m_edit->setText(QStringLiteral("1000000000000000,01"));
    // A double would lose the cent (its step near 10^15 is 0,125).
    QCOMPARE(TNumEdit::formatValue(m_edit->Value(), 2, u','), QStringLiteral("1000000000000000,01"));
    // Gaining the focus rewrites the text from the value, so the cent must survive the way from
    // text to number and back.
    m_edit->setFocus();
    QCOMPARE(m_edit->text(), QStringLiteral("1000000000000000,01"));
    m_next->setFocus();
    QCOMPARE(m_edit->drawnText(), QStringLiteral("1.000.000.000.000.000,01"));
}

void TestNumEdit::focusShowsPlainTextAndSelectsAll()
{
    m_edit->setValue(1234567.891);
    // drawnText gives the grouped, rounded form whether or not the edit has the focus; text()
    // stays ungrouped.
    QCOMPARE(m_edit->drawnText(), QStringLiteral("1.234.567,89"));
    m_edit->setShowSeparator(false);
    QCOMPARE(m_edit->drawnText(), QStringLiteral("1234567,89"));
    m_edit->setShowSeparator(true);
    m_next->setFocus();
    // Set without the focus, so the grouping dots remain in the text until the edit gains it.
    m_edit->setText(QStringLiteral("1.234.567,8"));
    m_edit->setFocus();
    QCOMPARE(m_edit->text(), QStringLiteral("1234567,80"));
    QCOMPARE(m_edit->selectedText(), m_edit->text());
    QLocale::setDefault(localeNamed(QStringLiteral("en_US")));
    // The same text read with the en_US point: the comma is grouping, so every digit counts.
    QCOMPARE(m_edit->drawnText(), QStringLiteral("123,456,780.00"));
}

void TestNumEdit::mouseClickSelectsAll()
{
    m_edit->setValue(42.5);
    // Takes the focus away first, so that the click below is what brings it in.
    m_next->setFocus();
    // A press near the left edge would normally put the caret there; the selection has to outlast
    // both press and release.
    QTest::mouseClick(m_edit, Qt::LeftButton, {}, QPoint(5, m_edit->height() / 2));
    QVERIFY(m_edit->hasFocus());
    QCOMPARE(m_edit->selectedText(), QStringLiteral("42,50"));
    // A click while focused places the caret as usual.
    QTest::mouseClick(m_edit, Qt::LeftButton, {}, QPoint(m_edit->width() - 3, m_edit->height() / 2));
    QVERIFY(m_edit->selectedText().isEmpty());
}

void TestNumEdit::setValueWhileFocusedSelectsAll()
{
    m_edit->setFocus();
    // Drops the selection that gaining the focus made, so the one checked below can only come from
    // setValue.
    m_edit->setCursorPosition(0);
    m_edit->setValue(-3.25);
    QCOMPARE(m_edit->text(), QStringLiteral("-3,25"));
    QCOMPARE(m_edit->selectedText(), QStringLiteral("-3,25"));
}

void TestNumEdit::decimalsRewritesText()
{
    m_edit->setText(QStringLiteral("12,5"));
    m_edit->setDecimals(3);
    QCOMPARE(m_edit->text(), QStringLiteral("12,500"));
    m_edit->setDecimals(0);
    QCOMPARE(m_edit->text(), QStringLiteral("12"));
    // Values above 255 are brought down to 255.
    m_edit->setDecimals(1000);
    QCOMPARE(m_edit->Decimals(), 255);
}

void TestNumEdit::rangeCheck_data()
{
    QTest::addColumn<double>("minValue");
    QTest::addColumn<double>("maxValue");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withHandler");
    QTest::addColumn<bool>("leaves");
    // Both limits at 0 mean that there is no range, so -99 may leave.
    QTest::newRow("no range") << 0.0 << 0.0 << "-99" << false << true;
    QTest::newRow("inside") << 1.0 << 10.0 << "10" << false << true;
    QTest::newRow("above, beep") << 1.0 << 10.0 << "10,01" << false << false;
    QTest::newRow("below, handler") << 1.0 << 10.0 << "0,5" << true << false;
    // With a minimum of 1 the maximum of 0 counts as well: 0 is too small and 1 too large, so
    // neither may leave.
    QTest::newRow("min 1 max 0 refuses 0") << 1.0 << 0.0 << "0" << true << false;
    QTest::newRow("min 1 max 0 refuses 1") << 1.0 << 0.0 << "1" << false << false;
}

void TestNumEdit::rangeCheck()
{
    QFETCH(double, minValue);
    QFETCH(double, maxValue);
    QFETCH(QString, text);
    QFETCH(bool, withHandler);
    QFETCH(bool, leaves);

    int outOfRange = 0;
    // A handler takes the place of the beep, so a refusal gives one or the other, not both.
    if (withHandler)
        m_edit->OnOutOfRange = [&](TNumEdit *sender) {
            QCOMPARE(sender, m_edit);
            ++outOfRange;
        };
    m_edit->setMinValue(minValue);
    m_edit->setMaxValue(maxValue);
    QSignalSpy exits(m_edit, &TNumEdit::exited);
    m_edit->setFocus();
    // Set after the focus has come, so the text is still exactly as given when Tab asks to leave.
    m_edit->setText(text);
    QTest::keyClick(m_edit, Qt::Key_Tab);
    if (leaves) {
        QCOMPARE(QApplication::focusWidget(), m_next);
        QCOMPARE(exits.count(), 1);
        QCOMPARE(m_beeps + outOfRange, 0);
    } else {
        // Checked with no wait after Tab, so the refusal must be complete once the key has been
        // handled.
        QCOMPARE(QApplication::focusWidget(), m_edit);
        QCOMPARE(exits.count(), 0);
        QCOMPARE(outOfRange, withHandler ? 1 : 0);
        QCOMPARE(m_beeps, withHandler ? 0 : 1);
        // The refused number is left fully selected, ready to be typed over.
        QCOMPARE(m_edit->selectedText(), m_edit->text());
    }
}

void TestNumEdit::drawnTextPosition_data()
{
    QTest::addColumn<int>("alignment");
    // Passed as int, since the enum would need a metatype declaration to serve as a column.
    QTest::newRow("left") << int(velto::widgets::TAlignment::taLeftJustify);
    QTest::newRow("right") << int(velto::widgets::TAlignment::taRightJustify);
    QTest::newRow("centre") << int(velto::widgets::TAlignment::taCenter);
}

void TestNumEdit::drawnTextPosition()
{
    // Without the focus the number is drawn by the control: find its ink in a grab.
    QFETCH(int, alignment);
    m_edit->setAlignment(velto::widgets::TAlignment(alignment));
    m_edit->setValue(1234567);
    m_next->setFocus();
    const QImage image = m_edit->grab().toImage();
    const QColor base = m_edit->palette().color(QPalette::Base);
    // Start values that any ink pixel replaces; last stays at -1 when nothing was drawn.
    int first = image.width(), last = -1;
    // Leaves out three pixels on each side, so that the frame is not taken for text.
    for (int x = 3; x < image.width() - 3; ++x)
        for (int y = 3; y < image.height() - 3; ++y) {
            const QColor c = image.pixelColor(x, y);
            // Ink is a pixel more than 80 grey levels darker than the background. Faint smoothing
            // at the edges of the glyphs does not count, and the text has to be dark on a light
            // base.
            if (qGray(c.rgb()) < qGray(base.rgb()) - 80) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    QVERIFY2(last >= 0, "no text drawn");
    // Both end columns count, hence the 1: ink from 10 to 12 is three pixels wide.
    const int ink = last - first + 1;
    const int expected = m_edit->fontMetrics().horizontalAdvance(m_edit->drawnText());
    QVERIFY(qAbs(ink - expected) <= 3);   // grouped text "1.234.567,00" and nothing else
    const int mid = image.width() / 2;
    switch (velto::widgets::TAlignment(alignment)) {
    case velto::widgets::TAlignment::taLeftJustify:
        QVERIFY(first < 10);
        break;
    case velto::widgets::TAlignment::taRightJustify:
        QVERIFY(last > image.width() - 10);
        break;
    case velto::widgets::TAlignment::taCenter:
        // The middle of the ink must lie within three pixels of the middle of the field, which
        // allows for rounding and the side bearings of the glyphs.
        QVERIFY(qAbs((first + last) / 2 - mid) <= 3);
        break;
    }
}

// Creates the QApplication that the widgets need and runs the private slots. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestNumEdit)
#include "tst_numedit.moc"
