#pragma once

#include <QLineEdit>

#include <functional>

namespace velto::widgets {

// The standard beep. Tests count beeps through the hook (the platform's beep is silent
// offscreen); an empty hook restores the platform's beep.
void beep();
void setBeepHook(std::function<void()> hook);

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// A single-line edit for one number with a fixed count of decimal places. With the focus it
// shows the plain number and lets only a well-formed number be typed; without the focus it
// draws the number aligned and optionally grouped; on leaving it can hold the user to a range.
// Separators are the default QLocale's. The value is a long double (80-bit on x86), so a
// value of 10^15 keeps its cents.
class TNumEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(int Decimals READ Decimals WRITE setDecimals)
    Q_PROPERTY(double MaxValue READ maxValueDouble WRITE setMaxValueDouble)
    Q_PROPERTY(double MinValue READ minValueDouble WRITE setMinValueDouble)
    Q_PROPERTY(bool ShowSeparator READ ShowSeparator WRITE setShowSeparator)
    Q_PROPERTY(double Value READ valueDouble WRITE setValueDouble)

public:
    explicit TNumEdit(QWidget *parent = nullptr);
    ~TNumEdit() override;

    // Computed from the text on every read; writing puts the number into the text.
    long double Value() const;
    void setValue(long double value);

    int Decimals() const { return m_decimals; }
    void setDecimals(int decimals);   // clamped to 0..255

    long double MaxValue() const { return m_maxValue; }
    void setMaxValue(long double value) { m_maxValue = value; }
    long double MinValue() const { return m_minValue; }
    void setMinValue(long double value) { m_minValue = value; }

    bool ShowSeparator() const { return m_showSeparator; }
    void setShowSeparator(bool show);

    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment);

    // Called with the control when the range check fails on leaving; without it, a beep.
    std::function<void(TNumEdit *)> OnOutOfRange;
    // Sees each typed character before the filter; setting it to a null QChar drops it.
    std::function<void(TNumEdit *, QChar &key)> OnKeyPress;

    // The text drawn without the focus: grouped when ShowSeparator is set.
    QString drawnText() const;

    // Reading rule, exposed for tests and callers that hold a text: only digits and the
    // first decimal separator count; a leading "-" makes it negative.
    static long double parseValue(const QString &text, QChar decimalSeparator);
    static QString formatValue(long double value, int decimals, QChar decimalSeparator,
                               QChar groupSeparator = QChar());

    double valueDouble() const { return double(Value()); }
    void setValueDouble(double v) { setValue(v); }
    double maxValueDouble() const { return double(m_maxValue); }
    void setMaxValueDouble(double v) { m_maxValue = v; }
    double minValueDouble() const { return double(m_minValue); }
    void setMinValueDouble(double v) { m_minValue = v; }

signals:
    void entered();   // OnEnter
    void exited();    // OnExit: only when the range check passes

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QChar decimalSeparator() const;
    QChar filterKey(QChar key);
    void typeKey(QChar key, QKeyEvent *event);
    bool fitsWidth(const QString &text) const;
    void setTextKeepCaret(const QString &text, int caret);
    void rewriteFromValue();

    TAlignment m_alignment = TAlignment::taRightJustify;
    quint8 m_decimals = 2;
    long double m_maxValue = 0;
    long double m_minValue = 0;
    bool m_showSeparator = true;
    bool m_mouseFocus = false;
};

} // namespace velto::widgets
