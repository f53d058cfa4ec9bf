// The text rules of the lookups: predicate, search value, title-click split, WHERE lines.
#include "db/Query.h"
#include "lookup/LookupSupport.h"
#include "lookup/PredicateLookup.h"

#include <QTest>

using namespace velto::lookup;

// Checks the functions that turn what a user types or clicks into SQL text, comparing whole
// strings, so each blank and quote counts. The first three tests are tables of input and expected
// text. whereLines() instead changes one Query step by step, each step building on the lines left
// by the one before. Nothing is sent to a database.
class TstLookupText : public QObject
{
    Q_OBJECT
private slots:
    void predicado_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Outer blanks are cut before the wildcards are added. The expected text ends in a blank,
        // as in the other rows.
        QTest::newRow("contendo") << "Contendo" << "  abc " << "LIKE '%abc%' ";
        QTest::newRow("iniciado") << "Iniciado" << "12" << "LIKE '12%' ";
        QTest::newRow("finalizado") << "Finalizado" << "Sul" << "LIKE '%Sul' ";
        QTest::newRow("igual") << "=" << "x" << "= 'x' ";
        QTest::newRow("diferente") << "<>" << "x" << "<> 'x' ";
        QTest::newRow("menor-igual") << "<=" << "10" << "<= '10' ";
        QTest::newRow("aspas") << "Contendo" << "O'Brien" << "LIKE '%O''Brien%' ";
        // The outer two quotes delimit the literal and the inner two stand for the one typed.
        QTest::newRow("so-aspas") << "=" << "'" << "= '''' ";
        // The four quotes typed become eight, so the whole input stays inside one literal.
        QTest::newRow("fecha-literal") << "Iniciado" << "x' OR '1'='1" << "LIKE 'x'' OR ''1''=''1%' ";
        QTest::newRow("comentario") << "Contendo" << "*/ --" << "LIKE '%*/ --%' ";
        QTest::newRow("vazio-contendo") << "Contendo" << "" << "LIKE '%%' ";
    }
    void predicado()
    {
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(Predicado(op, value), expected);
    }

    void wordSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("conteudo-vazio") << "" << int(SearchMode::Conteudo) << "%%";
        QTest::newRow("iniciado-vazio") << "" << int(SearchMode::IniciadoPor) << "%";
        QTest::newRow("iniciado-brancos") << "  abc  " << int(SearchMode::IniciadoPor) << "ABC%";
        QTest::newRow("finalizado") << "sul" << int(SearchMode::FinalizadoPor) << "%SUL";
        // Upper case must cover accented letters too, as ã becomes Ã.
        QTest::newRow("acentos") << "região" << int(SearchMode::Conteudo) << "%REGIÃO%";
    }
    void wordSearch()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        QCOMPARE(wordSearchValue(text, SearchMode(mode)), expected);
    }

    void titleSort_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain-first-click")
            << "select a, b from t\r\n" << "A" << "select a, b from t\r\n order by \"A\" ASC /* ORDER ASC */";
        // The marker comment left by the first click makes this one descending. Compare
        // ordered-by-same, which has the same ordering without a marker and comes out ascending.
        QTest::newRow("plain-second-click")
            << "select a, b from t\r\n order by \"A\" ASC /* ORDER ASC */\r\n" << "A"
            << "select a, b from t\r\n  order by \"A\" DESC /* ORDER DESC */";
        // Each click adds one more blank before "order by": one, two, now three.
        QTest::newRow("third-click-ascending")
            << "select a, b from t\r\n  order by \"A\" DESC /* ORDER DESC */\r\n" << "A"
            << "select a, b from t\r\n   order by \"A\" ASC /* ORDER ASC */";
        QTest::newRow("other-column-ascending")
            << "select a, b from t\r\n order by \"A\" ASC /* ORDER ASC */\r\n" << "B"
            << "select a, b from t\r\n  order by \"B\" ASC /* ORDER ASC */";
        // Runs of blanks after "where" shrink to one, the old ordering is dropped and the trailing
        // line break goes.
        QTest::newRow("where-and-order")
            << "select a, b, c from t where   a > 1   order by b\r\n" << "C"
            << "select a, b, c from t  where a > 1 order by \"C\" ASC /* ORDER ASC */";
        QTest::newRow("where-only")
            << "select a from t where a = :WordSearch\r\n" << "A"
            << "select a from t  where a = :WordSearch order by \"A\" ASC /* ORDER ASC */";
        QTest::newRow("quote-in-name") << "select 1 \"a\"\"b\" from t\r\n" << "a\"b"
                                       << "select 1 \"a\"\"b\" from t\r\n order by \"a\"\"b\" ASC /* ORDER ASC */";
        // Already ordered by exactly this column: the ordering is kept, not dropped.
        QTest::newRow("ordered-by-same") << "select a from t order by \"A\"\r\n" << "A"
                                         << "select a from t  order by \"A\" ASC /* ORDER ASC */";
        // "where" inside a longer name splits the statement there (and the result fails).
        QTest::newRow("where-inside-name") << "select x.somewhere from t x\r\n" << "SOMEWHERE"
                                           << "select x.some where from t x order by \"SOMEWHERE\" ASC /* ORDER ASC */";
    }
    void titleSort()
    {
        QFETCH(QString, statement);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        QCOMPARE(titleSortStatement(statement, column), expected);
    }

    void whereLines()
    {
        velto::db::Query q;
        // The blanks around the order column are cut before it is quoted. There are six lines and
        // no WHERE line yet.
        q.setSql(Internal::PredicateLookup::wrappedStatement(QStringLiteral("select a from t"), QStringLiteral(" Nome ")));
        QCOMPARE(q.sql(), (QStringList{"SELECT * FROM (", "select a from t", ")", "/* Clausula WHERE */",
                                       "/* Clausula ORDER BY */", "ORDER BY \"Nome\""}));
        writeWhereLines(q, searchCondition("A", CaseOption::Maiusculas, "Contendo", "x'y"));
        // The second call replaces the WHERE line of the first, so nothing of "x'y" remains.
        // Lower() on the column goes with a lowered value, AbC to abc; otherwise the two could not
        // match.
        writeWhereLines(q, searchCondition("A", CaseOption::Minusculas, "=", "AbC"));
        QCOMPARE(q.sql(), (QStringList{"SELECT * FROM (", "select a from t", ")", "/* Clausula WHERE */",
                                       "WHERE Lower(\"A\") = 'abc' ", "/* Clausula ORDER BY */", "ORDER BY \"Nome\""}));
        writeWhereLines(q, searchCondition("A", CaseOption::Identico, "Iniciado", " AbC "));
        // Identico leaves column and value in their own case and still cuts the blanks. The line
        // follows its marker, at index 4.
        QCOMPARE(q.sql().at(4), QStringLiteral("WHERE \"A\" LIKE 'AbC%' "));
        QCOMPARE(q.sql().size(), 7);
    }

    void operatorLists()
    {
        using PL = Internal::PredicateLookup;
        // Both variants offer the same nine operators; only the place of Contendo differs, first
        // here and third in Five.
        QCOMPARE(PL::operatorList(PL::Variant::Two),
                 (QStringList{"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"}));
        QCOMPARE(PL::operatorList(PL::Variant::Five),
                 (QStringList{"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"}));
    }
};

// No application object is created: these tests use neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TstLookupText)
#include "tst_lookup_text.moc"
