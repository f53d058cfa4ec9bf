/*
 * Reads session, company, key-lookup and clock values from the database, each through a query
 * object that lives for one call. The lookups take only the first row, while the session reader
 * walks every row and then deletes what it handed over, so its result must be kept by the caller.
 * Two pure text helpers support them: one upper-cases the company name, the other turns a lookup
 * key into the text that is bound.
 */
#include "DatabaseRoutines.h"
#include "LibraryStatements.h"

#include "db/Field.h"
#include "db/Query.h"

#include <QStringList>

#include <cmath>

namespace velto::frame {

QString GetParametrosSessao()
{
    db::Query query(QStringLiteral("data_base"));
    query.setSql({QString::fromLatin1(statements::kSessionRows)});
    query.open();
    QStringList lines;
    for (query.first(); !query.eof(); query.next()) {
        QString name = query.fieldByName(QStringLiteral("name")).asString();
        name.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
        lines << name + u'=' + query.fieldByName(QStringLiteral("c_value")).asString();
    }
    QString text;
    for (const QString &line : std::as_const(lines))
        text += line + QLatin1String("\r\n");
    // All rows are already copied into text, so the query can be reused for the delete. A failure
    // while reading leaves by exception before this point, and the rows stay.
    query.close();
    // No commit here: the deletion follows the host connection's own commit mode.
    query.setSql({QString::fromLatin1(statements::kSessionRowsDelete)});
    query.execSQL();
    return text;
}

QString asciiUpperCase(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // Only a to z shift by 32, so "São" becomes "SãO".
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return out;
}

QString GetNomeEmpresa(double codigo)
{
    if (codigo <= 0)
        return QStringLiteral("<Todas>");
    db::Query query(QStringLiteral("Data_Base"));
    query.setSql({QString::fromLatin1(statements::kCompanyName)});
    query.paramByName(QStringLiteral("empresa")).setAsFloat(codigo);
    query.open();
    const QString name = query.eof() ? QString() : query.fieldByName(QStringLiteral("NOME")).asString();
    return asciiUpperCase(name);
}

QString keyText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Below 9e15 a double holds whole numbers exactly and fits qint64. 1234567890123456.0 thus
        // keeps its 16 digits, where the 15-digit form below would round it and add an exponent.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    default:
        return value.toString();
    }
}

QVariant GetValorCampo(const QString &table, const QString &column, const QString &keyColumn,
                       const QString &extra, const QVariant &keyValue)
{
    db::Query query(QStringLiteral("data_base"));
    QStringList sql{QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ")
                    + keyColumn + QStringLiteral(" = :1")};
    // The parentheses keep an OR inside extra from bypassing the key condition.
    if (!extra.isEmpty())
        sql << QStringLiteral("AND (") + extra + u')';
    query.setSql(sql);
    query.paramByName(QStringLiteral("1")).setAsString(keyText(keyValue));
    query.open();
    if (query.eof())
        return QVariant();
    return query.field(0).value();
}

int GetEmpresaAtual()
{
    db::Query query(QStringLiteral("Data_Base"));
    query.setSql({QString::fromLatin1(statements::kCurrentCompany)});
    query.open();
    // No row counts like a null: both give 0.
    if (query.eof())
        return 0;
    db::Field &field = query.fieldByName(QStringLiteral("EMPRESA"));
    return field.isNull() ? 0 : field.asInteger();
}

QDateTime GetDataServidor()
{
    db::Query query(QStringLiteral("Data_Base"));
    query.setSql({QString::fromLatin1(statements::kServerDate)});
    query.open();
    return query.fieldByName(QStringLiteral("Data")).asDateTime();
}

} // namespace velto::frame
