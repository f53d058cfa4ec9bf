// Every statement the library sends, with its own parameter values, runs unchanged through
// the database layer on the seeded SQLite and PostgreSQL host databases and returns the same
// typed rows on both.

#include "KitFixture.h"
#include "LibraryStatements.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Field.h"
#include "db/Query.h"

#include <QTest>

using velto::db::Dialect;
using velto::db::FieldType;
using velto::test::Kit;

namespace {

struct Param {
    QString name;
    QVariant value;   // double: bound as float; QString: as text
};

struct Statement {
    QString name;
    QString sql;
    QList<Param> params;
    bool exec = false;   // no result set: execSQL
};

QString typeClass(FieldType t)
{
    switch (t) {
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float: return QStringLiteral("number");
    // A date and a date-time at midnight show alike; the values below tell them apart.
    case FieldType::Date:
    case FieldType::DateTime: return QStringLiteral("date");
    default: return QStringLiteral("text");
    }
}

QString cell(velto::db::Field &f)
{
    if (f.isNull())
        return QStringLiteral("<null>");
    switch (f.dataType()) {
    case FieldType::Date: return f.value().toDate().toString(QStringLiteral("dd/MM/yyyy"));
    // As the library shows it: midnight shows as a date only (the heading keeps the type).
    case FieldType::DateTime: return velto::db::formatDateTime(f.value().toDateTime());
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float: return QString::number(f.asFloat(), 'f', 6);   // sums may differ in the last bits
    default: return f.asString();
    }
}

// Runs the statements in order on one backend's seeded database; one block of lines per
// statement: the heading with type classes, then the rows.
QList<QStringList> runAll(Dialect dialect, const QList<Statement> &list)
{
    auto kit = Kit::create(dialect);
    kit->exec(QStringLiteral("insert into velto.velto_session (name, c_value, n_value) values ('*BDE*SERVER NAME', 'X', 2)"));
    kit->exec(QStringLiteral("insert into velto.velto_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '3', 1)"));
    kit->exec(QStringLiteral("insert into velto.velto_session (name, c_value, n_value) values ('X*BDE*', 'fica', 3)"));

    velto::db::Database database(QStringLiteral("Data_Base"));
    database.adoptHandle(kit->handle());
    QList<QStringList> out;
    for (const Statement &s : list) {
        velto::db::Query q(QStringLiteral("data_base"));
        q.setSqlText(s.sql);
        for (const Param &p : s.params) {
            if (p.value.typeId() == QMetaType::Double)
                q.paramByName(p.name).setAsFloat(p.value.toDouble());
            else
                q.paramByName(p.name).setAsString(p.value.toString());
        }
        try {
            if (s.exec) {
                // SQLite reports no count for a routine call: only plain DML counts.
                const qint64 affected = q.execSQL();
                out << QStringList{s.name, s.sql.startsWith(QLatin1String("BEGIN")) ? QStringLiteral("done")
                                                                                    : QStringLiteral("affected %1").arg(affected)};
                continue;
            }
            q.open();
        } catch (const velto::db::DbError &e) {
            out << QStringList{s.name, QStringLiteral("ERROR ") + e.message()};
            continue;
        }
        // Without a row SQLite has no value to type an expression column by, so an empty
        // result compares by names only.
        QStringList heading{s.name};
        for (int c = 0; c < q.fieldCount(); ++c)
            heading << q.field(c).fieldName() + (q.isEmpty() ? QString() : QLatin1Char(':') + typeClass(q.field(c).dataType()));
        out << heading;
        for (q.first(); !q.eof(); q.next()) {
            QStringList row{s.name};
            for (int c = 0; c < q.fieldCount(); ++c)
                row << cell(q.field(c));
            out << row;
        }
        out << QStringList{s.name, QStringLiteral("rows %1").arg(q.recordCount())};
    }
    database.releaseHandle();
    return out;
}

QString lines(std::initializer_list<const char *> parts)
{
    QStringList l;
    for (const char *p : parts)
        l << QString::fromUtf8(p);
    return l.join(QLatin1Char('\n'));
}

QList<Statement> libraryStatements()
{
    const QString lookup = QStringLiteral(
        "select /*PRG# 351*/ r.sequencial_romaneio \"Romaneio\", TRUNC(r.data) \"Data\", re.nome \"Região de Venda\" "
        "from velto_ven.romaneio r, velto_fin.regiao_venda re where r.sequencial_regiao_venda = re.sequencial_regiao_venda   "
        "and r.data_saida = '15/12/2026'  and r.codigo_empresa = 1");
    const QString r206 = velto::test::statements::relatorioEmbarque();
    auto report = [&r206](const char *name, double empresa, double romaneio) {
        return Statement{QString::fromLatin1(name), r206,
                         {{QStringLiteral("CODIGO_EMPRESA"), empresa}, {QStringLiteral("SEQUENCIAL_ROMANEIO"), romaneio}}};
    };
    return {
        {QStringLiteral("session rows"), QStringLiteral("select * from velto.velto_session where name like '*BDE*%' order by n_value"), {}},
        {QStringLiteral("session delete"), QStringLiteral("delete velto.velto_session where name like '*BDE*%'"), {}, true},
        {QStringLiteral("session left"), QStringLiteral("select name from velto.velto_session"), {}},
        {QStringLiteral("company name"), QStringLiteral("select RAZAO_SOCIAL NOME from VELTO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"),
         {{QStringLiteral("empresa"), 2.0}}},
        {QStringLiteral("company name missing"), QStringLiteral("select RAZAO_SOCIAL NOME from VELTO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"),
         {{QStringLiteral("empresa"), 99.0}}},
        {QStringLiteral("sales region"),
         QStringLiteral("SELECT rv.nome FROM velto_ven.romaneio ro, velto_fin.regiao_venda rv WHERE ro.sequencial_romaneio = :1\n"
                        "AND (rv.sequencial_regiao_venda = ro.sequencial_regiao_venda)"),
         {{QStringLiteral("1"), QStringLiteral("1003")}}},
        {QStringLiteral("sales region missing"),
         QStringLiteral("SELECT rv.nome FROM velto_ven.romaneio ro, velto_fin.regiao_venda rv WHERE ro.sequencial_romaneio = :1\n"
                        "AND (rv.sequencial_regiao_venda = ro.sequencial_regiao_venda)"),
         {{QStringLiteral("1"), QStringLiteral("424242")}}},
        {QStringLiteral("current company"), QStringLiteral("select VELTO.PKG_VELTO.Get_Empresa EMPRESA from dual"), {}},
        {QStringLiteral("nls"), QStringLiteral("BEGIN VELTO.SET_NLS_PARAMETERS; END;"), {}, true},
        {QStringLiteral("set company"), QStringLiteral("BEGIN VELTO.PKG_VELTO.SET_EMPRESA(:empresa); END;"), {{QStringLiteral("empresa"), 2.0}}, true},
        {QStringLiteral("current company after set"), QStringLiteral("select VELTO.PKG_VELTO.Get_Empresa EMPRESA from dual"), {}},
        {QStringLiteral("company list"),
         lines({"select /*PRG# 351*/ codigo_empresa,", "       '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social",
                "from velto_fis.empresa", "where VELTO.PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA)=1", "order by empresa.razao_social"}),
         {}},
        {QStringLiteral("load-list lookup"), lookup, {}},
        {QStringLiteral("load-list lookup wrapped"),
         QStringList{QStringLiteral("SELECT * FROM ("), lookup, QStringLiteral(")"), QStringLiteral("/* Clausula WHERE */"),
                     QStringLiteral("/* Clausula ORDER BY */")}.join(QLatin1Char('\n')),
         {}},
        {QStringLiteral("load-list lookup sorted"),
         QStringList{QStringLiteral("SELECT * FROM ("), lookup, QStringLiteral(")"), QStringLiteral("/* Clausula WHERE */"),
                     QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY \"Região de Venda\"")}.join(QLatin1Char('\n')),
         {}},
        report("R206 demo", 1, 1001),
        report("R206 no loading number", 1, 1002),
        report("R206 big", 1, 1003),
        report("R206 company 2", 2, 1004),
        report("R206 other company's list", 1, 1004),
        report("R206 empty list", 1, 1007),
        {QStringLiteral("message"), QStringLiteral("select velto.pkg_erro.mensagem_erro(:1) mensagem from dual"),
         {{QStringLiteral("1"), QStringLiteral("ORA-01403: no data found")}}},
        {QStringLiteral("message unchanged"), QStringLiteral("select velto.pkg_erro.mensagem_erro(:1) mensagem from dual"),
         {{QStringLiteral("1"), QStringLiteral("Erro CTB_ONLINE na contabilização")}}},
        {QStringLiteral("accounting fill"), QStringLiteral("BEGIN  VELTO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"), {}, true},
        {QStringLiteral("accounting list"),
         lines({"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao", "  from velto_fis.inconsistencia_contabilizacao i",
                "order by i.data,", "         i.especie", " "}),
         {}},
        {QStringLiteral("accounting clear"),
         QStringLiteral("BEGIN  VELTO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE VELTO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"),
         {}, true},
        {QStringLiteral("accounting after clear"), QStringLiteral("select count(1) n from velto_fis.inconsistencia_contabilizacao"), {}},
    };
}

QList<QStringList> block(const QList<QStringList> &all, const QString &name)
{
    QList<QStringList> out;
    for (const QStringList &l : all) {
        if (l.first() == name)
            out << l.mid(1);
    }
    return out;
}

} // namespace

class OracleStatementsTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows the report and the lookups rely on, checked on SQLite (and on PostgreSQL
    // through the comparison below).
    void sqliteRowsMakeSense()
    {
        const auto all = runAll(Dialect::SQLite, libraryStatements());
        for (const QStringList &l : all)
            QVERIFY2(!l.value(1).startsWith(QLatin1String("ERROR ")), qPrintable(l.join(QLatin1String(" | "))));
        QCOMPARE(block(all, QStringLiteral("session rows")).value(1).mid(0, 2), (QStringList{"*BDE*LANGUAGE", "3"}));
        QCOMPARE(block(all, QStringLiteral("session left")), (QList<QStringList>{{"NAME:text"}, {"X*BDE*"}, {"rows 1"}}));
        QCOMPARE(block(all, QStringLiteral("company name")).value(1), QStringList{"Frigorífico Santa Cruz Alimentos S.A."});
        QCOMPARE(block(all, QStringLiteral("sales region")).value(1), QStringList{"Centro-Oeste - Cuiabá e Várzea Grande"});
        QCOMPARE(block(all, QStringLiteral("current company")).value(1), QStringList{"1.000000"});
        QCOMPARE(block(all, QStringLiteral("current company after set")).value(1), QStringList{"2.000000"});
        QCOMPARE(block(all, QStringLiteral("company list")).mid(1, 3),
                 (QList<QStringList>{{"4.000000", "( 04) Frigorífico Boi Forte Ltda"},
                                     {"2.000000", "( 02) Frigorífico Santa Cruz Alimentos S.A."},
                                     {"1.000000", "( 01) Frigorífico Vale do Sepotuba Ltda"}}));
        const auto look = block(all, QStringLiteral("load-list lookup"));
        QCOMPARE(look.first(), (QStringList{"Romaneio:number", "Data:date", "Região de Venda:text"}));
        QVERIFY(look.size() >= 4);
        QCOMPARE(look.value(1).value(1), QStringLiteral("14/12/2026"));

        const auto demo = block(all, QStringLiteral("R206 demo"));
        QCOMPARE(demo.first().size(), 24);
        QVERIFY(demo.size() >= 10);
        const auto big = block(all, QStringLiteral("R206 big"));
        QCOMPARE(big.last(), QStringList{"rows 150"});
        QCOMPARE(block(all, QStringLiteral("R206 other company's list")).last(), QStringList{"rows 0"});
        QCOMPARE(block(all, QStringLiteral("R206 empty list")).last(), QStringList{"rows 0"});
        QCOMPARE(block(all, QStringLiteral("message")).value(1), QStringList{"Nenhum registro encontrado."});
        QCOMPARE(block(all, QStringLiteral("accounting list")).last(), QStringList{"rows 4"});
        QCOMPARE(block(all, QStringLiteral("accounting after clear")).value(1), QStringList{"0.000000"});
    }

    void sameRowsOnBothBackends()
    {
        if (!velto::test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        const QList<Statement> list = libraryStatements();
        const auto lite = runAll(Dialect::SQLite, list);
        const auto pg = runAll(Dialect::PostgreSQL, list);
        QStringList differences;
        for (const Statement &s : list) {
            const auto a = block(lite, s.name);
            const auto b = block(pg, s.name);
            for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
                const QStringList x = a.value(i), y = b.value(i);
                if (x == y)
                    continue;
                if (x.size() != y.size()) {
                    differences << QStringLiteral("%1, line %2:\n  sqlite:   %3\n  postgres: %4")
                                       .arg(s.name).arg(i).arg(x.join(QLatin1String(" | ")), y.join(QLatin1String(" | ")));
                    continue;
                }
                for (qsizetype c = 0; c < x.size(); ++c) {
                    if (x[c] != y[c])
                        differences << QStringLiteral("%1, line %2, column %3: sqlite %4, postgres %5")
                                           .arg(s.name).arg(i).arg(c + 1).arg(x[c], y[c]);
                }
            }
        }
        QVERIFY2(differences.isEmpty(), qPrintable(differences.mid(0, 30).join(QLatin1Char('\n'))));
    }

    void serverDate_data() { velto::test::addBackendRows(); }
    void serverDate()
    {
        VELTO_FETCH_DIALECT(dialect);
        auto kit = Kit::create(dialect);
        velto::db::Database database(QStringLiteral("Data_Base"));
        database.adoptHandle(kit->handle());
        velto::db::Query q;
        q.setSqlText(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
        q.open();
        QCOMPARE(q.field(0).fieldName(), QStringLiteral("Data"));
        QCOMPARE(q.field(0).dataType(), FieldType::DateTime);
        const QDateTime server = q.field(0).asDateTime();
        QVERIFY2(qAbs(server.secsTo(QDateTime::currentDateTime())) < 120, qPrintable(server.toString(Qt::ISODate)));
        q.close();
        database.releaseHandle();
    }
};

QTEST_GUILESS_MAIN(OracleStatementsTest)
#include "tst_oraclestatements.moc"
