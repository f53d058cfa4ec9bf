// The numeric edit: its key filter driven by typed keys, caret moves, selections, clipboard
// keys and focus changes, and its reading of whatever text it holds.
// Input: a byte for the decimal places, a byte for the locale and options, the starting text
// (also put on the clipboard), a NUL byte, then one key per byte (see key()).

#include "FuzzInput.h"

#include "frame/Application.h"
#include "widgets/NumEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>

#include <cmath>

using namespace velto;
using widgets::TNumEdit;

namespace {

const char *const kLocales[] = {"pt_BR", "en_US", "C", "de_CH", "fr_FR", "ar_EG", "hi_IN", "fa_IR"};

QApplication &application()
{
    static int argc = 1;
    static char name[] = "fuzz_numedit";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = [] {
        auto *a = new QApplication(argc, argv);
        widgets::setBeepHook([] {});
        frame::Application::instance().setExceptionHandler([](QObject *, const std::exception &e) {
            fuzz::fail("an exception reached the edit's event handler", QString::fromUtf8(e.what()));
        });
        frame::Application::instance().setMessageScript([](const frame::MessageRequest &) { return QMessageBox::Ok; });
        return a;
    }();
    return *app;
}

void send(TNumEdit &edit, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(&edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(&edit, &release);
}

void focus(TNumEdit &edit, QEvent::Type type)
{
    QFocusEvent event(type, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &event);
}

// One key per byte: printable ASCII is typed as it is, bytes from 0x80 type characters of the
// Arabic block (digits and separators that are not ASCII), the rest are editing keys.
// Returns whether the key may put text that was not typed (paste, a value set from code).
bool key(TNumEdit &edit, uint8_t b)
{
    if (b >= 0x20 && b < 0x7f) {
        const QChar c(b);
        const int code = c.isLetter() ? c.toUpper().unicode() : b;
        send(edit, code, Qt::NoModifier, QString(c));
        return false;
    }
    if (b >= 0x80) {
        send(edit, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x0600 + b)));
        return false;
    }
    switch (b) {
    case 0x01: send(edit, Qt::Key_Backspace); break;
    case 0x02: send(edit, Qt::Key_Delete); break;
    case 0x03: send(edit, Qt::Key_Left); break;
    case 0x04: send(edit, Qt::Key_Right); break;
    case 0x05: send(edit, Qt::Key_Home); break;
    case 0x06: send(edit, Qt::Key_End); break;
    case 0x07: send(edit, Qt::Key_Left, Qt::ShiftModifier); break;
    case 0x08: send(edit, Qt::Key_Right, Qt::ShiftModifier); break;
    case 0x09: edit.selectAll(); break;
    case 0x0a: send(edit, Qt::Key_C, Qt::ControlModifier); break;
    case 0x0b: send(edit, Qt::Key_X, Qt::ControlModifier); break;
    case 0x0c: send(edit, Qt::Key_V, Qt::ControlModifier); return true;
    case 0x0d: send(edit, Qt::Key_Z, Qt::ControlModifier); break;
    case 0x0e: send(edit, Qt::Key_Backspace, Qt::ControlModifier); break;
    case 0x0f: send(edit, Qt::Key_Return); break;
    case 0x10: {
        const QString sep = QLocale().decimalPoint();
        send(edit, Qt::Key_unknown, Qt::NoModifier, sep);
        break;
    }
    case 0x11: focus(edit, QEvent::FocusIn); return true;   // rewrites the text from the value
    case 0x12: focus(edit, QEvent::FocusOut); break;
    case 0x13: edit.setValue(edit.Value()); return true;
    case 0x14: send(edit, Qt::Key_Home, Qt::ShiftModifier); break;
    case 0x15: send(edit, Qt::Key_End, Qt::ShiftModifier); break;
    default: send(edit, Qt::Key_Space, Qt::AltModifier, QStringLiteral(" ")); break;
    }
    return false;
}

// The reading rule: a finite number, at most one (a fraction may round up to it) when no digit
// but zeros comes before the decimal separator.
void checkReading(const QString &text, QChar sep)
{
    const long double value = TNumEdit::parseValue(text, sep);
    fuzz::check(std::isfinite(value), "the value read is not finite", text.left(200));
    const qsizetype point = text.indexOf(sep);
    const QString whole = point < 0 ? text : text.left(point);
    const bool wholeIsZero = std::none_of(whole.cbegin(), whole.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    fuzz::check(!wholeIsZero || std::fabs(value) <= 1, "a fraction reads as a large number", text.left(200));
    TNumEdit::formatValue(value, 255, sep, QChar(u'.'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    application();
    if (size < 2)
        return 0;
    const int decimals = data[0] >= 250 ? data[0] : data[0] % 6;
    const uint8_t options = data[1];
    QLocale::setDefault(QLocale(QString::fromLatin1(kLocales[options % std::size(kLocales)])));
    const QByteArray rest = fuzz::bytes(data + 2, size - 2);
    const qsizetype nul = rest.indexOf('\0');
    const QString start = QString::fromUtf8(nul < 0 ? rest : rest.left(nul));
    const QByteArray keys = nul < 0 ? QByteArray() : rest.mid(nul + 1);
    const QChar sep = QLocale().decimalPoint().isEmpty() ? QChar(u'.') : QLocale().decimalPoint().at(0);

    checkReading(start, sep);
    QApplication::clipboard()->setText(start);

    TNumEdit edit;
    edit.resize(120 + (options & 0x30) * 4, 22);
    edit.setShowSeparator(options & 0x40);
    edit.setDecimals(decimals);
    if (options & 0x80) {
        edit.setMinValue(-1000);
        edit.setMaxValue(1000);
    }
    edit.setText(start);
    edit.setCursorPosition(int(start.size()));

    // What the filter lets be typed: an optional minus, digits, and at most `decimals` of them
    // after one separator.
    const QRegularExpression wellFormed(QRegularExpression::anchoredPattern(
        QStringLiteral("-?[0-9]*(%1[0-9]{0,%2})?").arg(QRegularExpression::escape(QString(sep))).arg(decimals)));
    bool typedOnly = wellFormed.match(start).hasMatch();
    for (const char b : keys) {
        const QString before = edit.text();
        if (key(edit, uint8_t(b)))
            typedOnly = wellFormed.match(edit.text()).hasMatch();
        else if (typedOnly)
            fuzz::check(wellFormed.match(edit.text()).hasMatch(), "the keys made a number that is not well formed",
                        before + QLatin1String(" -> ") + edit.text());
        checkReading(edit.text(), sep);
    }
    edit.drawnText();
    edit.grab();
    return 0;
}
