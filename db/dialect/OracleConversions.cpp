// The translation of Oracle's conversions with a format model: TO_CHAR of numbers and dates,
// and TO_DATE. A format must be a literal and one that both backends reproduce exactly.
#include "OracleTranslator.h"

#include "../DbError.h"

#include <QRegularExpression>

namespace velto::db::oracle {

struct Translator::ToChar {
    bool number = false;
    bool castValue = false;    // PostgreSQL: the value is cast to the type the format needs
    QString format;            // for the backend; null for Oracle's empty text (NULL)
    NumberFormat numberFormat;
};

// The format is checked and rewritten apart from the value's translation, which recurses:
// that keeps this frame small.
QString Translator::toChar(const Node &n)
{
    if (n.args.size() == 1)
        return toCharDefault(n);
    const ToChar plan = toCharPlan(n);
    if (plan.format.isNull())
        return QStringLiteral("NULL");
    return toCharText(plan, expr(*n.args[0]));
}

Q_NEVER_INLINE QString Translator::toCharDefault(const Node &n)
{
    return type(*n.args[0]) == Ty::Text ? u'(' + expr(*n.args[0]) + u')' : asText(*n.args[0]);
}


Q_NEVER_INLINE Translator::ToChar Translator::toCharPlan(const Node &n)
{
    const auto &a = n.args;
    // The format decides how the value is read: it must be known here, and valid.
    if (a[1]->kind != NodeKind::String)
        throw DbError(QStringLiteral("TO_CHAR needs a literal format"));
    const QString &mask = a[1]->text;
    ToChar plan;
    if (mask.isEmpty())   // Oracle's empty text is NULL
        return plan;
    const Ty t = type(*a[0]);
    if (parseNumberFormat(mask, &plan.numberFormat)) {
        if (isSureDate(t))
            throw DbError(QStringLiteral("TO_CHAR of a date with the number format \"%1\" cannot be translated").arg(mask));
        plan.number = true;
        plan.castValue = !sqlite();
        plan.format = (plan.numberFormat.fill ? QStringLiteral("FM") : QString()) + plan.numberFormat.digits;
        return plan;
    }
    std::vector<DateFormatElement> date;
    QString bad;
    if (!parseDateFormat(mask, &date, &bad))
        throw DbError(QStringLiteral("TO_CHAR format \"%1\" cannot be translated: \"%2\" is not supported").arg(mask, bad));
    if (t == Ty::Number || t == Ty::Count)
        throw DbError(QStringLiteral("TO_CHAR of a number with the date format \"%1\" cannot be translated").arg(mask));
    // Oracle reads a text given a format as a number; SQLite would pass it unchanged and
    // PostgreSQL read it as a date.
    if (t == Ty::Text)
        throw DbError(QStringLiteral("TO_CHAR of a text with the date format \"%1\" cannot be translated").arg(mask));
    plan.castValue = !sqlite() && !isSureDate(t);
    plan.format = sqlite() ? mask : pgDateFormat(date);
    return plan;
}

Q_NEVER_INLINE QString Translator::toCharText(const ToChar &plan, const QString &value)
{
    if (sqlite())
        return QStringLiteral("%1(%2, %3)")
            .arg(plan.number ? QStringLiteral("ORA_TO_CHAR_NUM") : QStringLiteral("ORA_TO_CHAR_DATE"), value,
                 quoteLiteral(plan.format));
    if (!plan.number)
        return QStringLiteral("to_char(%1, %2)")
            .arg(plan.castValue ? QStringLiteral("CAST(%1 AS timestamp)").arg(value) : value, quoteLiteral(plan.format));
    // PostgreSQL prints a value too wide for the format with fewer "#"s than Oracle does.
    const NumberFormat &f = plan.numberFormat;
    const QString v = QStringLiteral("CAST(%1 AS numeric)").arg(value);
    return QStringLiteral("CASE WHEN abs(round(%1, %2)) >= 1e%3 THEN %4 ELSE to_char(%1, %5) END")
        .arg(v, QString::number(f.fracDigits), QString::number(f.intDigits),
             quoteLiteral(QString(f.digits.size() + 1, u'#')), quoteLiteral(plan.format));
}

// Oracle's FM holds until the next FM, PostgreSQL's only for the element after it; names
// are written in the forms PostgreSQL knows.
QString Translator::pgDateFormat(const std::vector<DateFormatElement> &format)
{
    using Kind = DateFormatElement::Kind;
    using Case = DateFormatElement::Case;
    const auto cased = [](const char *upper, Case letters) {
        const QString u = QLatin1String(upper);
        return letters == Case::Lower ? u.toLower() : letters == Case::Capital ? u.left(1) + u.mid(1).toLower() : u;
    };
    QString out;
    for (const DateFormatElement &e : format) {
        if (e.kind == Kind::Text) {
            static const QRegularExpression punctuation(QStringLiteral("^[ \\-/,.;:]*$"));
            if (punctuation.match(e.text).hasMatch()) {
                out += e.text;
            } else {
                QString quoted = e.text;
                quoted.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
                out += u'"' + quoted + u'"';
            }
            continue;
        }
        if (e.fill)
            out += QLatin1String("FM");
        switch (e.kind) {
        case Kind::Year: out += QLatin1String("YYYY"); break;
        case Kind::Year2: out += QLatin1String("YY"); break;
        case Kind::Month: out += QLatin1String("MM"); break;
        case Kind::MonthName: out += cased("MONTH", e.letters); break;
        case Kind::MonthAbbr: out += cased("MON", e.letters); break;
        case Kind::Day: out += QLatin1String("DD"); break;
        case Kind::Hour24: out += QLatin1String("HH24"); break;
        case Kind::Hour12: out += QLatin1String("HH12"); break;
        case Kind::Minute: out += QLatin1String("MI"); break;
        case Kind::Second: out += QLatin1String("SS"); break;
        case Kind::Meridian: out += e.letters == Case::Lower ? QLatin1String("am") : QLatin1String("AM"); break;
        case Kind::Text: break;
        }
    }
    return out;
}

QString Translator::toDate(const Node &n)
{
    const auto &a = n.args;
    const QString format = a.size() == 2 ? a[1]->text : QStringLiteral("DD/MM/YYYY");
    if (a.size() == 2 && a[1]->kind != NodeKind::String)
        throw DbError(QStringLiteral("TO_DATE needs a literal format"));
    if (sqlite())
        return QStringLiteral("ORA_TO_DATE(%1, %2)").arg(expr(*a[0]), quoteLiteral(format));
    if (hasTimeFormat(format))
        return QStringLiteral("CAST(to_timestamp(%1, %2) AS timestamp(0))")
            .arg(expr(*a[0]), quoteLiteral(pgParseFormat(format)));
    return QStringLiteral("to_date(%1, %2)").arg(expr(*a[0]), quoteLiteral(pgParseFormat(format)));
}

// TO_DATE's format for PostgreSQL, which reads RR as YY.
QString Translator::pgParseFormat(const QString &format)
{
    QString f = format;
    f.replace(QLatin1String("RRRR"), QLatin1String("YYYY"), Qt::CaseInsensitive);
    f.replace(QLatin1String("RR"), QLatin1String("YY"), Qt::CaseInsensitive);
    return f;
}

} // namespace velto::db::oracle
