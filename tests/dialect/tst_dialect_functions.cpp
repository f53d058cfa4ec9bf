// Oracle's functions and clauses as integrators write them into lookups and try them with
// velto-host sql: each case runs on both backends and must give Oracle's documented result
// (NULLs, '' as NULL, negative positions, rounding, signs, date arithmetic); each statement of
// the second table must be refused by the translation itself, with the same message on both.
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Field.h"
#include "db/Query.h"
#include "db/dialect/OracleDialect.h"
#include "support/TestBackends.h"

#include <QTest>

#include <map>

using namespace velto::db;
using velto::test::HostConnection;

namespace {

// People with every kind of gap; dates are day numbers on SQLite (46371.4375 is 15/12/2026
// 10:30), native types on PostgreSQL.
void createTables(HostConnection &host)
{
    // Both dialects get the same table name, rows and gaps from this one script. What differs is
    // the types and the way dates are written, and each difference below hangs on this flag.
    const bool lite = host.dialect() == Dialect::SQLite;
    // Makes this PostgreSQL session read ambiguous dates day first and write them in ISO form. The
    // setting belongs to the session, so it reaches the test queries only because the Database
    // later takes over this same connection.
    if (!lite)
        host.exec("set datestyle = 'ISO, DMY'");
    // The cases write velto_ven.pessoa with its qualifier. PostgreSQL resolves the qualifier as a
    // schema, SQLite as the name of an attached database. The attached database lives in memory
    // and belongs to this connection alone: a second connection would not see the table.
    host.exec(lite ? QStringLiteral("attach database ':memory:' as velto_ven") : QStringLiteral("create schema velto_ven"));
    // Gives one moment in the form the backend stores: a bare number for SQLite, a quoted literal
    // for PostgreSQL, which converts it to the column's type. The two arguments must name the same
    // moment, or the backends would hold different data and a shared expected result could not fit
    // both. Days count from 30/12/1899: 32904 is 31/01/1990, and 46037.75 is 15/01/2026 at 18:00,
    // because 0.75 of a day is 18 hours.
    const auto d = [lite](const char *dayNumber, const char *iso) {
        return lite ? QString::fromLatin1(dayNumber) : QStringLiteral("'%1'").arg(QLatin1String(iso));
    };
    // SQLite has no decimal type, so valor is a binary real there and an exact numeric with two
    // places on PostgreSQL. The value 10.5 is therefore held as 10.50 on PostgreSQL, yet the cases
    // expect "10.5" from both, so the extra zero must not reach the text. With timestamp(0),
    // PostgreSQL keeps no fractions of a second.
    host.exec(QStringLiteral("create table velto_ven.pessoa(id integer, nome varchar(40), cpf varchar(14), grupo varchar(5),"
                             " valor %1, nascimento date, cadastro %2)")
                  .arg(lite ? QStringLiteral("real") : QStringLiteral("numeric(12,2)"),
                       lite ? QStringLiteral("timestamp") : QStringLiteral("timestamp(0)")));
    // The expected results lean on these exact rows, so a change here touches many cases. Rows 1
    // and 5 share valor 10.5, which gives RANK its tie (1, 2, 2, 4, 5) and LISTAGG its second sort
    // key. Row 4 has no nome, row 3 no valor, and row 2 neither cpf nor dates. Three dates are the
    // last day of their month, for the ADD_MONTHS rule. Row 5 reuses %1 and %6, so it has the
    // birth date of row 1 and the cadastro of row 4.
    host.exec(QString::fromUtf8("insert into velto_ven.pessoa values"
                                " (1, 'Ana', '123.456.789-00', 'A', 10.5, %1, %2),"
                                " (2, 'bruno', null, 'A', -2.5, null, null),"
                                " (3, 'Carla', '987.654.321-99', 'B', null, %3, %4),"
                                " (4, null, '111.222.333-44', 'B', 7, %5, %6),"
                                " (5, 'Élio', '555.666.777-88', 'A', 10.5, %1, %6)")
                  .arg(d("32904", "1990-01-31"), d("46371.4375", "2026-12-15 10:30:00"), d("45351", "2024-02-29"),
                       d("46081", "2026-02-28 00:00:00"), d("46142", "2026-04-30"), d("46037.75", "2026-01-15 18:00:00")));
}

// Every row as its cells joined by "|", NULL written as NULL.
QStringList rowsOf(Query &q)
{
    // The query must already be open. The rows are kept in the order they arrive, and a query
    // without rows gives an empty list, which is what the case "rownum <= 0" expects.
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int c = 0; c < q.fieldCount(); ++c)
            cells << (q.field(c).isNull() ? QStringLiteral("NULL") : q.field(c).asString());
        rows << cells.join(u'|');
    }
    return rows;
}

// One statement in Oracle's syntax with the rows it must give. The expected rows are shared by
// both backends, so there is no place for a result that differs by dialect.
struct Case {
    // Becomes part of the row's name in the test output, after the backend's name. It is a plain
    // pointer, so it has to point to text that outlives the table, such as a string literal.
    const char *name;
    // Still Oracle's text: the translation happens when the query is opened, or when
    // translateOracle is called on it.
    QString sql;
    // Written as rowsOf writes them: cells joined by "|", and NULL for a null. For example,
    // "4|NULL" is the row whose id is 4 and whose second column is null.
    QStringList rows;
};

// One expression from DUAL, one row of one column.
Case value(const char *name, const char *expression, const char *expected)
{
    // The expression is placed in the statement as it stands, so text in it needs its own SQL
    // quotes. Expected is the bare result without quotes, and "NULL" means a null, not a word:
    // substr('ABCDEF', 7) expects "NULL". Both go through fromUtf8 because some cases hold
    // accented letters, where SUBSTR, LENGTH and INITCAP must count or change characters, not
    // bytes.
    return {name, QStringLiteral("select %1 x from dual").arg(QString::fromUtf8(expression)), {QString::fromUtf8(expected)}};
}

// A date expression shown as Oracle's TO_CHAR shows it, time included.
Case date(const char *name, const char *expression, const char *expected)
{
    // The format always prints the time, so a lost or invented time of day shows up: 0.25 added to
    // 15/12/2026 must read 15/12/2026 06:00:00. Without TO_CHAR, a date at midnight is expected
    // without its time, as in the cases that read columns: "1|28/02/1990|15/11/2026 10:30:00".
    // Cases with a null date use value() instead.
    return {name, QStringLiteral("select to_char(%1, 'DD/MM/YYYY HH24:MI:SS') x from dual").arg(QString::fromUtf8(expression)),
            {QString::fromUtf8(expected)}};
}

// For whole statements: several rows or columns, or a table in place of DUAL.
Case rows(const char *name, const char *sql, const QStringList &expected)
{
    // The lists are compared in order, so a query that reads several rows from a table needs an
    // ORDER BY, in itself or in the subquery it takes its first rows from. Otherwise a backend
    // could return the right rows in another order and fail.
    return {name, QString::fromUtf8(sql), expected};
}

// Many cases stand where a backend's function of the same name behaves differently from Oracle's.
// PostgreSQL's GREATEST skips nulls, while Oracle gives NULL for greatest(1, null, 3). SQLite
// sorts nulls as the smallest values, while Oracle puts them first in a descending order, so
// rank() over (order by valor desc) must give 1 to row 3, whose valor is null. A case that passes
// on one backend therefore says little about the other.
const QList<Case> &oracleCases()
{
    // Some numbers worked out. instr('CORPORATE FLOOR', 'OR', -3, 2) starts at the third character
    // from the end and goes left: the first match is at 5, the second at 2. round(1.005, 2) must
    // be 1.01, though the nearest binary number lies just below 1.005 and would round to 1.00;
    // mod(0.3, 0.1) must be 0 for the same reason. LISTAGG by nome expects "Ana, Carla, bruno,
    // Élio": capitals before small letters and accented ones last, not a dictionary order.
    static const QList<Case> cases = {
        // SUBSTR: positions count characters; 0 is 1; a negative one counts from the end.
        value("substr negative position", "substr('ABCDEF', -3, 2)", "DE"),
        value("substr negative position to the end", "substr('ABCDEF', -3)", "DEF"),
        value("substr position 0", "substr('ABCDEF', 0, 2)", "AB"),
        value("substr without length", "substr('ABCDEF', 3)", "CDEF"),
        value("substr past the end", "substr('ABCDEF', 7)", "NULL"),
        value("substr before the start", "substr('ABCDEF', -7, 2)", "NULL"),
        value("substr length 0", "substr('ABCDEF', 2, 0)", "NULL"),
        value("substr negative length", "substr('ABCDEF', 2, -1)", "NULL"),
        value("substr fractions cut", "substr('ABCDEF', 2.9, 2.9)", "BC"),
        value("substr of null", "substr(null, 1, 2)", "NULL"),
        value("substr null position", "substr('ABCDEF', null)", "NULL"),
        value("substr null length", "substr('ABCDEF', 1, null)", "NULL"),
        value("substr of a number", "substr(12345, 2, 3)", "234"),
        value("substr counts characters", "substr('ação', 2, 2)", "çã"),
        rows("substr of a column from its end", "select id, substr(nome, -2) from velto_ven.pessoa where id <= 4 order by id",
             {"1|na", "2|no", "3|la", "4|NULL"}),
        rows("substr at a column's position", "select substr(cpf, id * -1, 2) from velto_ven.pessoa where id in (1, 3) order by id",
             {"0", "-9"}),
        rows("substr of a subquery", "select substr((select max(nome) from velto_ven.pessoa where id < 5), -2, 1) from dual",
             {"n"}),
        rows("substr grouped by itself", "select substr(grupo || nome, -1), count(*) from velto_ven.pessoa"
             " group by substr(grupo || nome, -1) order by 1",
             {"B|1", "a|2", "o|2"}),
        rows("substr of an aggregate", "select grupo, substr(max(nome), -2) from velto_ven.pessoa group by grupo order by grupo",
             {"A|io", "B|la"}),
        rows("functions within functions",
             "select lpad(substr(replace(cpf, '.', ''), -4), 6, '*') from velto_ven.pessoa where id in (1, 2) order by id",
             {"**9-00", "NULL"}),
        // INSTR
        value("instr", "instr('CORPORATE FLOOR', 'OR')", "2"),
        value("instr start and occurrence", "instr('CORPORATE FLOOR', 'OR', 3, 2)", "14"),
        value("instr negative start searches backwards", "instr('CORPORATE FLOOR', 'OR', -3, 2)", "2"),
        value("instr from the last character", "instr('CORPORATE FLOOR', 'OR', -1)", "14"),
        value("instr not found", "instr('CORPORATE FLOOR', 'XY')", "0"),
        value("instr start 0", "instr('CORPORATE FLOOR', 'OR', 0)", "0"),
        value("instr start past the end", "instr('ABC', 'C', 5)", "0"),
        value("instr overlapping occurrences", "instr('AAAA', 'AA', 1, 2)", "2"),
        value("instr occurrence missing", "instr('ABCABC', 'B', 1, 3)", "0"),
        value("instr null search", "instr('ABC', null)", "NULL"),
        value("instr empty search is null", "instr('ABC', '', 1)", "NULL"),
        value("instr in null", "instr(null, 'A', 1, 1)", "NULL"),
        value("instr in a number", "instr(12345, 3)", "3"),
        rows("instr in a condition", "select id from velto_ven.pessoa where instr(nome, 'a', -1, 2) > 0 order by id", {"3"}),
        rows("instr in a subquery's text", "select instr((select listagg(nome, ',') within group (order by id) from"
             " velto_ven.pessoa), ',', -1, 2) from dual",
             {"10"}),
        // LENGTH, UPPER, LOWER, INITCAP
        value("length", "length('ação')", "4"),
        value("length of empty text is null", "length('')", "NULL"),
        value("length of a number as Oracle writes it", "length(0.5)", "2"),
        value("upper", "upper('ação')", "AÇÃO"),
        value("lower", "lower('ÇÃO')", "ção"),
        value("upper of null", "upper(null)", "NULL"),
        value("initcap", "initcap('joão da SILVA-souza 2a')", "João Da Silva-Souza 2a"),
        // TRIM, LTRIM, RTRIM
        value("trim", "'[' || trim('  ab  ') || ']'", "[ab]"),
        value("trim of blanks is null", "trim('   ')", "NULL"),
        value("trim leading character", "trim(leading '0' from '00120')", "120"),
        value("trim trailing character", "trim(trailing '0' from '00120')", "0012"),
        value("trim both character", "trim(both 'x' from 'xxaxx')", "a"),
        value("trim character", "trim('x' from 'xxaxx')", "a"),
        value("trim to nothing", "trim('x' from 'xxx')", "NULL"),
        value("trim null character", "trim(null from 'xax')", "NULL"),
        value("ltrim set", "ltrim('abcba', 'ab')", "cba"),
        value("rtrim set", "rtrim('xxabxx', 'x')", "xxab"),
        value("rtrim blanks", "'[' || rtrim('  ab  ') || ']'", "[  ab]"),
        value("ltrim to nothing", "ltrim('aaa', 'a')", "NULL"),
        value("ltrim null set", "ltrim('abc', null)", "NULL"),
        // LPAD, RPAD
        value("lpad", "lpad('7', 3, '0')", "007"),
        value("lpad of a number", "lpad(7, 3, '0')", "007"),
        value("lpad cut", "lpad('ABCDE', 3)", "ABC"),
        value("rpad cut", "rpad('ABCDE', 3)", "ABC"),
        value("lpad with blanks", "'[' || lpad('ab', 5) || ']'", "[   ab]"),
        value("rpad with a longer pad", "rpad('ab', 5, 'xy')", "abxyx"),
        value("lpad length 0", "lpad('ab', 0)", "NULL"),
        value("lpad negative length", "lpad('ab', -1, 'x')", "NULL"),
        value("lpad null pad", "lpad('ab', 4, null)", "NULL"),
        value("lpad of null", "lpad(null, 3, '0')", "NULL"),
        value("lpad fraction cut", "lpad('ab', 4.9, '*')", "**ab"),
        rows("lpad of a column", "select lpad(id, 4, '0') from velto_ven.pessoa where id < 3 order by id", {"0001", "0002"}),
        // REPLACE
        value("replace removes with an empty replacement", "replace('123.456.789-00', '.', '')", "123456789-00"),
        value("replace without replacement", "replace('123.456.789-00', '.')", "123456789-00"),
        value("replace null search", "replace('abc', null, 'x')", "abc"),
        value("replace null replacement", "replace('abc', 'b', null)", "ac"),
        value("replace to nothing", "replace('aaa', 'a', '')", "NULL"),
        value("replace in null", "replace(null, 'a', 'b')", "NULL"),
        value("replace longer", "replace('abab', 'ab', 'xyz')", "xyzxyz"),
        rows("replace a CPF's punctuation", "select replace(replace(cpf, '.', ''), '-', '') from velto_ven.pessoa order by id",
             {"12345678900", "NULL", "98765432199", "11122233344", "55566677788"}),
        rows("replace a column's text", "select replace('a-b', substr(cpf, 4, 1), grupo) from velto_ven.pessoa order by id",
             {"a-b", "a-b", "a-b", "a-b", "a-b"}),
        rows("replace searching a column", "select replace(nome, substr(nome, 2, 1)) from velto_ven.pessoa order by id",
             {"Aa", "buno", "Crl", "NULL", "Éio"}),
        // TRANSLATE, CONCAT, ASCII, CHR
        value("translate", "translate('abcabc', 'ab', 'x')", "xcxc"),
        value("translate to null", "translate('123.456', '.', '')", "NULL"),
        value("translate removing characters", "translate('a.b-c', 'x.-', 'x')", "abc"),
        value("translate of null", "translate(null, 'a', 'b')", "NULL"),
        value("concat", "concat('a', 'b')", "ab"),
        value("concat with null", "concat('a', null)", "a"),
        value("concat of nulls", "concat(null, '')", "NULL"),
        value("concat of numbers", "concat(1, 2)", "12"),
        value("ascii", "ascii('ABC')", "65"),
        value("ascii of null", "ascii(null)", "NULL"),
        value("ascii of a Latin-1 letter", "ascii('é')", "233"),
        value("chr", "chr(65)", "A"),
        value("chr fraction cut", "chr(65.7)", "A"),
        value("chr of a Latin-1 code", "chr(233)", "é"),
        value("chr of null", "chr(null)", "NULL"),
        // LISTAGG
        rows("listagg ordered", "select listagg(nome, ', ') within group (order by nome) from velto_ven.pessoa",
             {"Ana, Carla, bruno, Élio"}),
        rows("listagg descending by another column",
             "select listagg(nome, ';') within group (order by id desc) from velto_ven.pessoa", {"Élio;Carla;bruno;Ana"}),
        rows("listagg per group", "select grupo, listagg(id, '-') within group (order by valor desc, id) from velto_ven.pessoa"
             " group by grupo order by grupo",
             {"A|1-5-2", "B|3-4"}),
        rows("listagg nulls first when descending",
             "select listagg(id, ',') within group (order by valor desc) from velto_ven.pessoa where id in (2, 3, 4)",
             {"3,4,2"}),
        rows("listagg without delimiter", "select listagg(grupo) within group (order by id) from velto_ven.pessoa", {"AABBA"}),
        rows("listagg of nulls", "select listagg(nome, ',') within group (order by id) from velto_ven.pessoa where id = 4",
             {"NULL"}),
        // ROUND and TRUNC with places: halves away from zero, on decimals
        value("round half up", "round(2.5)", "3"),
        value("round half away from zero", "round(-2.5)", "-3"),
        value("round places", "round(2.345, 2)", "2.35"),
        value("round negative places", "round(-2.345, 2)", "-2.35"),
        value("round decimal not binary", "round(1.005, 2)", "1.01"),
        value("round tens", "round(1250, -2)", "1300"),
        value("round tens down", "round(1234.5678, -2)", "1200"),
        value("round places cut", "round(5.55, 1.9)", "5.6"),
        value("round null places", "round(2.5, null)", "NULL"),
        value("round of null", "round(null)", "NULL"),
        rows("round a column", "select round(valor) from velto_ven.pessoa where id < 4 order by id", {"11", "-3", "NULL"}),
        value("trunc", "trunc(2.99)", "2"),
        value("trunc negative", "trunc(-2.99)", "-2"),
        value("trunc places", "trunc(2.345, 2)", "2.34"),
        value("trunc places exact", "trunc(2.3, 1)", "2.3"),
        value("trunc tens", "trunc(1299, -2)", "1200"),
        // MOD: the sign of the dividend; MOD(m, 0) is m
        value("mod", "mod(7, 3)", "1"),
        value("mod negative dividend", "mod(-7, 3)", "-1"),
        value("mod negative divisor", "mod(7, -3)", "1"),
        value("mod by zero", "mod(7, 0)", "7"),
        value("mod of decimals", "mod(5.5, 2)", "1.5"),
        value("mod exact on decimals", "mod(0.3, 0.1)", "0"),
        value("mod of null", "mod(null, 2)", "NULL"),
        value("mod by null", "mod(7, null)", "NULL"),
        rows("mod by a column that is 0", "select mod(valor, id - 1) from velto_ven.pessoa where id in (1, 2) order by id",
             {"10.5", "-0.5"}),
        // CEIL, FLOOR, ABS, SIGN, POWER, TO_NUMBER
        value("ceil", "ceil(2.1)", "3"),
        value("ceil negative", "ceil(-2.1)", "-2"),
        value("floor", "floor(2.9)", "2"),
        value("floor negative", "floor(-2.1)", "-3"),
        value("ceil of null", "ceil(null)", "NULL"),
        value("abs", "abs(-5.5)", "5.5"),
        value("abs of null", "abs(null)", "NULL"),
        value("sign negative", "sign(-3)", "-1"),
        value("sign zero", "sign(0)", "0"),
        value("sign positive", "sign(2.5)", "1"),
        value("power", "power(2, 10)", "1024"),
        value("power negative exponent", "power(2, -1)", "0.5"),
        value("power root", "power(9, 0.5)", "3"),
        value("power of a negative number", "power(-2, 3)", "-8"),
        value("power of null", "power(null, 2)", "NULL"),
        value("to_number", "to_number('12.50')", "12.5"),
        value("to_number with blanks and sign", "to_number(' -3 ')", "-3"),
        value("to_number exponent", "to_number('1e3')", "1000"),
        value("to_number of null", "to_number(null)", "NULL"),
        // GREATEST and LEAST: NULL when any argument is
        value("greatest", "greatest(1, 3, 2)", "3"),
        value("greatest with null", "greatest(1, null, 3)", "NULL"),
        value("least of texts", "least('b', 'a', 'c')", "a"),
        value("least with null", "least(2, null)", "NULL"),
        value("greatest of one", "greatest(5)", "5"),
        date("greatest of dates", "greatest(to_date('01/01/2026', 'DD/MM/YYYY'), to_date('02/01/2026', 'DD/MM/YYYY'))",
             "02/01/2026 00:00:00"),
        value("greatest of a subquery", "greatest((select count(*) from velto_ven.pessoa), 3, null)", "NULL"),
        value("least of a subquery", "least((select count(*) from velto_ven.pessoa), 3)", "3"),
        rows("greatest of columns", "select greatest(valor, id) from velto_ven.pessoa where id <= 3 order by id",
             {"10.5", "2", "NULL"}),
        // Dates: ADD_MONTHS and its last-day rule
        date("add_months", "add_months(to_date('15/01/2026', 'DD/MM/YYYY'), 1)", "15/02/2026 00:00:00"),
        date("add_months to a shorter month", "add_months(to_date('31/01/2026', 'DD/MM/YYYY'), 1)", "28/02/2026 00:00:00"),
        date("add_months from a last day", "add_months(to_date('28/02/2026', 'DD/MM/YYYY'), 1)", "31/03/2026 00:00:00"),
        date("add_months from the last day of April", "add_months(to_date('30/04/2026', 'DD/MM/YYYY'), 1)", "31/05/2026 00:00:00"),
        date("add_months a year from 29 February", "add_months(to_date('29/02/2024', 'DD/MM/YYYY'), 12)", "28/02/2025 00:00:00"),
        date("add_months back to a leap year", "add_months(to_date('28/02/2025', 'DD/MM/YYYY'), -12)", "29/02/2024 00:00:00"),
        date("add_months keeps the time", "add_months(to_date('15/01/2026 10:30:00', 'DD/MM/YYYY HH24:MI:SS'), 1)",
             "15/02/2026 10:30:00"),
        date("add_months of a text, fraction cut", "add_months('15/01/2026', 1.9)", "15/02/2026 00:00:00"),
        value("add_months of null", "add_months(null, 1)", "NULL"),
        value("add_months by null", "add_months(sysdate, null)", "NULL"),
        rows("add_months of columns", "select id, add_months(nascimento, 1), add_months(cadastro, -1) from velto_ven.pessoa"
             " order by id",
             {"1|28/02/1990|15/11/2026 10:30:00", "2|NULL|NULL", "3|31/03/2024|31/01/2026", "4|31/05/2026|15/12/2025 18:00:00",
              "5|28/02/1990|15/12/2025 18:00:00"}),
        // LAST_DAY, MONTHS_BETWEEN, NEXT_DAY
        date("last_day", "last_day(to_date('10/02/2024', 'DD/MM/YYYY'))", "29/02/2024 00:00:00"),
        date("last_day keeps the time", "last_day(to_date('10/12/2026 08:15:00', 'DD/MM/YYYY HH24:MI:SS'))",
             "31/12/2026 08:15:00"),
        value("last_day of null", "last_day(null)", "NULL"),
        value("months_between whole", "months_between(to_date('15/03/2026', 'DD/MM/YYYY'), to_date('15/01/2026', 'DD/MM/YYYY'))",
              "2"),
        value("months_between negative", "months_between(to_date('15/01/2026', 'DD/MM/YYYY'), to_date('15/03/2026', 'DD/MM/YYYY'))",
              "-2"),
        value("months_between last days", "months_between(to_date('31/03/2026', 'DD/MM/YYYY'), to_date('28/02/2026', 'DD/MM/YYYY'))",
              "1"),
        value("months_between days over 31",
              "round(months_between(to_date('01/02/2026', 'DD/MM/YYYY'), to_date('15/01/2026', 'DD/MM/YYYY')), 6)", "0.548387"),
        value("months_between with time",
              "round(months_between(to_date('16/01/2026 12:00:00', 'DD/MM/YYYY HH24:MI:SS'), to_date('15/01/2026', 'DD/MM/YYYY')), 6)",
              "0.048387"),
        value("months_between of null", "months_between(null, sysdate)", "NULL"),
        date("next_day", "next_day(to_date('15/12/2026', 'DD/MM/YYYY'), 'MONDAY')", "21/12/2026 00:00:00"),
        date("next_day same weekday is a week later", "next_day(to_date('15/12/2026 09:00:00', 'DD/MM/YYYY HH24:MI:SS'), 'TUESDAY')",
             "22/12/2026 09:00:00"),
        date("next_day abbreviation", "next_day(to_date('15/12/2026', 'DD/MM/YYYY'), 'sun')", "20/12/2026 00:00:00"),
        value("next_day of null", "next_day(null, 'FRIDAY')", "NULL"),
        // TRUNC of dates, EXTRACT, date arithmetic
        date("trunc date", "trunc(to_date('15/12/2026 10:30:00', 'DD/MM/YYYY HH24:MI:SS'))", "15/12/2026 00:00:00"),
        date("trunc month", "trunc(to_date('15/12/2026 10:30:00', 'DD/MM/YYYY HH24:MI:SS'), 'MM')", "01/12/2026 00:00:00"),
        date("trunc year", "trunc(to_date('15/12/2026 10:30:00', 'DD/MM/YYYY HH24:MI:SS'), 'YYYY')", "01/01/2026 00:00:00"),
        date("trunc of a text", "trunc('15/12/2026')", "15/12/2026 00:00:00"),
        rows("trunc of a column", "select trunc(cadastro, 'MM') from velto_ven.pessoa where id in (1, 4) order by id",
             {"01/12/2026", "01/01/2026"}),
        value("extract year", "extract(year from to_date('15/12/2026', 'DD/MM/YYYY'))", "2026"),
        value("extract month", "extract(month from to_date('15/12/2026', 'DD/MM/YYYY'))", "12"),
        value("extract day", "extract(day from to_date('15/12/2026', 'DD/MM/YYYY'))", "15"),
        value("extract of null", "extract(year from null)", "NULL"),
        rows("extract of columns", "select extract(month from nascimento), extract(day from cadastro) from velto_ven.pessoa"
             " where id in (1, 2) order by id",
             {"1|15", "NULL|NULL"}),
        value("date minus date in days", "to_date('15/12/2026', 'DD/MM/YYYY') - to_date('10/12/2026', 'DD/MM/YYYY')", "5"),
        value("date minus date with the time as a fraction",
              "to_date('15/12/2026 12:00:00', 'DD/MM/YYYY HH24:MI:SS') - to_date('14/12/2026', 'DD/MM/YYYY')", "1.5"),
        value("sysdate minus its days", "trunc(sysdate) - trunc(sysdate - 3)", "3"),
        rows("columns minus a date", "select id, cadastro - to_date('15/12/2026', 'DD/MM/YYYY') from velto_ven.pessoa"
             " where id in (1, 2) order by id",
             {"1|0.4375", "2|NULL"}),
        date("date plus a quarter day", "to_date('15/12/2026', 'DD/MM/YYYY') + 0.25", "15/12/2026 06:00:00"),
        date("date plus a day and a half", "to_date('15/12/2026', 'DD/MM/YYYY') + 1.5", "16/12/2026 12:00:00"),
        date("date minus half a day", "to_date('15/12/2026', 'DD/MM/YYYY') - 0.5", "14/12/2026 12:00:00"),
        date("fraction plus a date", "0.5 + to_date('15/12/2026', 'DD/MM/YYYY')", "15/12/2026 12:00:00"),
        // NVL, NVL2, NULLIF, COALESCE, DECODE, CASE
        value("nvl", "nvl(null, 'x')", "x"),
        value("nvl of a value", "nvl('a', 'x')", "a"),
        value("nvl of empty text", "nvl('', 'x')", "x"),
        value("nvl2 of null", "nvl2(null, 'a', 'b')", "b"),
        value("nvl2 of empty text", "nvl2('', 'a', 'b')", "b"),
        value("nvl2 of a value", "nvl2('z', 'a', 'b')", "a"),
        value("nullif equal", "nullif('a', 'a')", "NULL"),
        value("nullif different", "nullif(1, 2)", "1"),
        value("coalesce", "coalesce(null, null, 3)", "3"),
        value("coalesce skips empty text", "coalesce('', 'x')", "x"),
        value("decode null matches null", "decode(null, null, 'nulo', 'outro')", "nulo"),
        value("decode", "decode(2, 1, 'um', 2, 'dois', 'outro')", "dois"),
        value("decode default", "decode(3, 1, 'um', 'outro')", "outro"),
        value("decode without default", "decode(3, 1, 'um')", "NULL"),
        rows("decode of columns, null matching null",
             "select decode(nome, substr(cpf, 20), 'sem nome', nome) from velto_ven.pessoa order by id",
             {"Ana", "bruno", "Carla", "sem nome", "Élio"}),
        value("case", "case when 1 = 1 then 'a' else 'b' end", "a"),
        value("simple case does not match null", "case null when null then 'x' else 'y' end", "y"),
        // MINUS, INTERSECT
        rows("minus", "select grupo from velto_ven.pessoa minus select grupo from velto_ven.pessoa where id = 3", {"A"}),
        rows("minus with nulls", "select nome from velto_ven.pessoa minus select nome from velto_ven.pessoa where id <> 4", {"NULL"}),
        rows("intersect", "select id from velto_ven.pessoa where id < 4 intersect select id from velto_ven.pessoa where id > 2"
             " order by 1",
             {"3"}),
        rows("minus of a parenthesised query", "select id from velto_ven.pessoa minus (select id from velto_ven.pessoa where id > 1)",
             {"1"}),
        // WHERE ROWNUM <= n over an ordered subquery
        rows("rownum over an ordered subquery",
             "select * from (select id, nome from velto_ven.pessoa order by nome desc) where rownum <= 2", {"4|NULL", "5|Élio"}),
        rows("rownum less than", "select id from (select id from velto_ven.pessoa order by id desc) where rownum < 3", {"5", "4"}),
        rows("rownum = 1", "select nome from (select nome from velto_ven.pessoa where nome is not null order by id desc)"
             " where rownum = 1",
             {"Élio"}),
        rows("rownum with another condition",
             "select id from (select id, valor from velto_ven.pessoa order by id) where valor > 0 and rownum <= 2", {"1", "4"}),
        rows("rownum written the other way", "select id from (select id from velto_ven.pessoa order by id) where 2 >= rownum",
             {"1", "2"}),
        rows("rownum <= 0", "select id from velto_ven.pessoa where rownum <= 0", {}),
        // Analytic functions
        rows("row_number", "select id, row_number() over (partition by grupo order by id desc) from velto_ven.pessoa order by id",
             {"1|3", "2|2", "3|2", "4|1", "5|1"}),
        rows("rank with ties", "select id, rank() over (order by valor desc) from velto_ven.pessoa order by id",
             {"1|2", "2|5", "3|1", "4|4", "5|2"}),
        rows("dense_rank", "select id, dense_rank() over (order by valor) from velto_ven.pessoa where valor is not null order by id",
             {"1|3", "2|1", "4|2", "5|3"}),
        rows("running sum per group", "select id, sum(valor) over (partition by grupo order by id) from velto_ven.pessoa order by id",
             {"1|10.5", "2|8", "3|NULL", "4|7", "5|18.5"}),
        rows("analytic function inside functions",
             "select id, substr(lpad(row_number() over (order by id desc), 3, '0'), -2) from velto_ven.pessoa order by id",
             {"1|05", "2|04", "3|03", "4|02", "5|01"}),
        rows("count over the whole", "select id, count(*) over () from velto_ven.pessoa where id < 3 order by id", {"1|2", "2|2"}),
        // CONNECT BY LEVEL <= n as a row generator
        rows("connect by level", "select level from dual connect by level <= 3", {"1", "2", "3"}),
        rows("connect by level below", "select level n from dual connect by level < 3", {"1", "2"}),
        rows("connect by level 0 still gives the first row", "select level from dual connect by level <= 0", {"1"}),
        rows("connect by level as days of a month",
             "select to_char(to_date('27/02/2026', 'DD/MM/YYYY') + level - 1, 'DD/MM') d from dual"
             " connect by level <= last_day(to_date('27/02/2026', 'DD/MM/YYYY')) - to_date('27/02/2026', 'DD/MM/YYYY') + 1",
             {"27/02", "28/02"}),
        rows("connect by level joined", "select p.id, g.n from velto_ven.pessoa p, (select level n from dual connect by level <= 2) g"
             " where p.id = 1 order by g.n desc",
             {"1|2", "1|1"}),
        rows("connect by level with a condition", "select level from dual where mod(level, 2) = 0 connect by level <= 5",
             {"2", "4"}),
    };
    // More worked numbers, for dates. MONTHS_BETWEEN counts odd days over 31: from 15/01/2026 to
    // 01/02/2026 it is 1 + (1 - 15) / 31 = 0.548387. Two last days of a month make whole months,
    // so 28/02 to 31/03 is 1. CONNECT BY tests its condition only when going on from a row, so
    // level <= 0 still gives the first one. In the days-of-a-month case the limit is 28 - 27 + 1 =
    // 2 rows. A new entry in this list is enough to test it on both backends.
    return cases;
}

// A statement the translator must reject. There is no dialect here, because the refusal may not
// depend on the backend.
struct Refusal {
    // Used unchanged as the name of the data row, so it should be unique within the table.
    const char *name;
    // One entry is a PL/SQL block, not a query: procedure calls go through the same translation
    // and the same refusal.
    const char *sql;
    // The whole text of the error, compared exactly. Rewording a message in the translator means
    // changing it here too.
    const char *message;
};

// These entries mark the border of the translation: when a construct becomes supported, its entry
// has to move to oracleCases with Oracle's result. Functions that exist in one backend, such as
// pg_sleep and group_concat, are listed to show that an unknown name is not simply passed through,
// since the statement would then work on one backend and fail on the other.
const QList<Refusal> &refusals()
{
    // The ROWNUM refusals protect against wrong rows, not only against missing syntax. Oracle
    // numbers rows before it sorts or aggregates, while a row limit on the backends applies
    // afterwards. Over the five rows of the table, count(*) with rownum <= 2 is 2 in Oracle, but a
    // limit of 2 on the single aggregate row would still answer 5. With the sort in a subquery,
    // both ways give the same rows, and oracleCases tests that form.
    static const QList<Refusal> list = {
        {"unknown function", "select greatestx(1, 2) x from dual", "Oracle function GREATESTX is not translated"},
        {"a backend's own function", "select pg_sleep(1) x from dual", "Oracle function PG_SLEEP is not translated"},
        {"SQLite's own function", "select group_concat(nome) x from velto_ven.pessoa",
         "Oracle function GROUP_CONCAT is not translated"},
        {"an Oracle function left out", "select lag(id) over (order by id) x from velto_ven.pessoa",
         "Oracle function LAG is not translated"},
        {"cast", "select cast(id as varchar2(10)) x from velto_ven.pessoa", "Oracle function CAST is not translated"},
        {"pseudo-column function", "select user x from dual", "Oracle function USER is not translated"},
        {"current_date", "select current_date x from dual", "Oracle function CURRENT_DATE is not translated"},
        {"rowid", "select rowid x from velto_ven.pessoa", "ROWID is not translated"},
        {"procedure without its owner", "BEGIN pg_sleep(1); END;", "Routine name cannot be translated: pg_sleep"},
        {"wrong number of arguments", "select lpad('a') x from dual", "Wrong number of arguments to LPAD"},
        {"instr with five arguments", "select instr('a', 'a', 1, 1, 1) x from dual", "Wrong number of arguments to INSTR"},
        {"hierarchical query", "select id from velto_ven.pessoa connect by prior id = id - 1", "CONNECT BY is not translated"},
        {"start with", "select level from dual start with 1 = 1 connect by level <= 3", "CONNECT BY is not translated"},
        {"connect by over a table", "select level from velto_ven.pessoa connect by level <= 3", "CONNECT BY is not translated"},
        {"connect by another condition", "select level from dual connect by level <= 3 and 1 = 1", "CONNECT BY is not translated"},
        {"level outside connect by", "select level from dual", "LEVEL is not translated outside CONNECT BY LEVEL <= n"},
        {"rownum in the select list", "select rownum, nome from velto_ven.pessoa",
         "ROWNUM is not translated except in WHERE ROWNUM <= n"},
        {"rownum greater than", "select nome from velto_ven.pessoa where rownum > 1",
         "ROWNUM is not translated except in WHERE ROWNUM <= n"},
        {"rownum compared with a parameter", "select nome from velto_ven.pessoa where rownum <= :n",
         "ROWNUM is not translated except in WHERE ROWNUM <= n"},
        {"rownum in an OR", "select nome from velto_ven.pessoa where rownum <= 2 or id = 1",
         "ROWNUM is not translated except in WHERE ROWNUM <= n"},
        {"rownum with order by in the same query", "select nome from velto_ven.pessoa where rownum <= 2 order by nome",
         "WHERE ROWNUM <= n is not translated in a query that also sorts, groups, aggregates or combines rows: "
         "sort in a subquery and take its first rows"},
        {"rownum with an aggregate", "select count(*) from velto_ven.pessoa where rownum <= 2",
         "WHERE ROWNUM <= n is not translated in a query that also sorts, groups, aggregates or combines rows: "
         "sort in a subquery and take its first rows"},
        {"rownum in a union", "select id from velto_ven.pessoa where rownum <= 2 union select 1 from dual",
         "WHERE ROWNUM <= n is not translated in a query that also sorts, groups, aggregates or combines rows: "
         "sort in a subquery and take its first rows"},
        {"with", "with x as (select 1 a from dual) select a from x", "WITH is not translated"},
        {"for update", "select nome from velto_ven.pessoa for update", "FOR UPDATE is not translated"},
        {"fetch first", "select nome from velto_ven.pessoa order by nome fetch first 2 rows only", "OFFSET and FETCH is not translated"},
        {"merge", "merge into velto_ven.pessoa p using dual on (1 = 1) when matched then update set nome = 'x'",
         "MERGE is not translated"},
        {"create", "create table velto_ven.outra (a number)", "CREATE is not translated"},
        {"natural join", "select * from velto_ven.pessoa natural join velto_ven.pessoa", "NATURAL JOIN is not translated"},
        {"join using", "select * from velto_ven.pessoa a join velto_ven.pessoa b using (id)", "JOIN ... USING is not translated"},
        {"any", "select nome from velto_ven.pessoa where id = any (1, 2)", "A comparison with ANY, SOME or ALL is not translated"},
        {"next_day in Portuguese", "select next_day(sysdate, 'SEGUNDA-FEIRA') x from dual",
         "NEXT_DAY is not translated for the day name \"SEGUNDA-FEIRA\": the session's date language is English "
         "(SUNDAY to SATURDAY, or SUN to SAT)"},
        {"next_day of a column", "select next_day(sysdate, nome) x from velto_ven.pessoa",
         "NEXT_DAY with a day name that is not a literal is not translated"},
        {"extract hour", "select extract(hour from sysdate) x from dual", "EXTRACT(HOUR FROM ...) is not translated"},
        {"round of a date", "select round(sysdate) x from dual", "ROUND of a date is not translated"},
        {"trunc of a date by quarter", "select trunc(sysdate, 'Q') x from dual", "TRUNC with the format Q cannot be translated"},
        {"trim of two characters", "select trim('ab' from 'abc') x from dual", "ORA-30001: trim set should have only one character"},
        {"trim of a column's character", "select trim(grupo from nome) x from velto_ven.pessoa",
         "TRIM with a character that is not a literal is not translated"},
        {"listagg over", "select listagg(nome, ',') within group (order by nome) over (partition by grupo) x from velto_ven.pessoa",
         "LISTAGG ... OVER is not translated"},
        {"listagg distinct", "select listagg(distinct nome, ',') within group (order by nome) x from velto_ven.pessoa",
         "LISTAGG(DISTINCT ...) is not translated"},
        {"listagg delimiter of a column", "select listagg(nome, grupo) within group (order by nome) x from velto_ven.pessoa",
         "LISTAGG with a delimiter that is not a literal is not translated"},
        {"within group of another function", "select max(nome) within group (order by id) x from velto_ven.pessoa",
         "MAX ... WITHIN GROUP is not translated"},
        {"keep", "select max(nome) keep (dense_rank first order by id) x from velto_ven.pessoa",
         "KEEP (DENSE_RANK ...) is not translated"},
        {"window frame", "select sum(id) over (order by id rows between 1 preceding and current row) x from velto_ven.pessoa",
         "A window of ROWS or RANGE is not translated"},
        {"over of a plain function", "select upper(nome) over (order by id) x from velto_ven.pessoa", "UPPER ... OVER is not translated"},
        {"row_number without over", "select row_number() x from velto_ven.pessoa",
         "Statement cannot be translated: ROW_NUMBER needs OVER (...)"},
        {"analytic function deep in functions",
         "select substr(substr(substr(substr(substr(row_number() over (order by id), 1), 1), 1), 1), 1) x from velto_ven.pessoa",
         "Statement cannot be translated: an analytic function inside more than 4 other functions"},
        {"distinct in an analytic function", "select count(distinct nome) over () x from velto_ven.pessoa",
         "COUNT(DISTINCT ...) OVER is not translated"},
        {"syntax error", "select nome, from velto_ven.pessoa", "Statement cannot be translated: unexpected \"from\""},
    };
    // The list is static, so the reference and the pointers in it stay valid after the call.
    return list;
}

} // namespace

// QtTest runs initTestCase first, then each test slot once for every row its _data function adds,
// and cleanupTestCase last. All slots share the connections and the tables made at the start, and
// the statements tested leave the data as it is, so rows can run alone or in any order. A test
// that changes pessoa would break that.
class TstDialectFunctions : public QObject
{
    Q_OBJECT

    struct Backend {
        // Opens the connection and creates the tables on it. It is declared before database, so
        // that default destruction, which runs in reverse order, also takes down the database
        // first.
        std::unique_ptr<HostConnection> host;
        // Works on the handle of host, so it may not outlive it.
        std::unique_ptr<Database> database;
    };
    // Holds only the backends opened by initTestCase. Without a PostgreSQL server there is just
    // the SQLite entry, and a loop over this map then covers SQLite alone.
    std::map<Dialect, Backend> m_backends;

    // The link between a Query and its Database: the Database is created under this name and each
    // Query is given the same one. Building it in one place keeps both sides equal, and the
    // backend's name in it keeps the two databases apart.
    static QString alias(Dialect d) { return QStringLiteral("dialect_%1").arg(QLatin1String(velto::test::backendName(d))); }

private slots:
    // The order inside matters: the connection comes first, then the tables on it, then the
    // Database that shares it.
    void initTestCase()
    {
        for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            // A machine without a PostgreSQL server still runs the SQLite half instead of failing
            // here.
            if (d == Dialect::PostgreSQL && !velto::test::postgresAvailable())
                continue;
            // Creates the map entry. References to the elements of a std::map stay valid when
            // others are added.
            Backend &b = m_backends[d];
            b.host = HostConnection::open(d);
            createTables(*b.host);
            b.database = std::make_unique<Database>(alias(d));
            // The Database has to use this very connection and not open its own: SQLite's
            // in-memory tables and PostgreSQL's datestyle exist only in the session that created
            // them.
            b.database->adoptHandle(b.host->handle());
        }
    }

    // Runs after the last test, also when some have failed.
    void cleanupTestCase()
    {
        // Bound by reference, so the pointers in the map itself are cleared.
        for (auto &[dialect, b] : m_backends) {
            // The database goes before the host, because it uses the handle the host has opened.
            b.database.reset();
            b.host.reset();
        }
    }

    // Every function and clause of the translation's table, with Oracle's result.
    void oracleResult_data()
    {
        // The values streamed into each row below must follow the order and types of these
        // columns: Dialect, QString, QStringList.
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("rows");
        // Rows are made for both backends, whether or not PostgreSQL was opened. The backend's
        // name at the front keeps the names distinct and lets one case be run alone on one
        // backend.
        for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL})
            for (const Case &c : oracleCases())
                QTest::addRow("%s: %s", velto::test::backendName(d), c.name) << d << c.sql << c.rows;
    }
    // Goes the way an integrator's query goes: Oracle text is set on a Query, open() translates
    // and runs it, and the rows are read back through the fields. A wrong translation and a wrong
    // conversion of the result both show up as a difference in the rows.
    void oracleResult()
    {
        // Provides the local variable dialect from the row's column of that name; the lines below
        // use it to choose the database and the translation.
        VELTO_FETCH_DIALECT(dialect);
        QFETCH(QString, sql);
        // Inside this function the name hides the helper rows() that builds cases.
        QFETCH(QStringList, rows);
        Query q(alias(dialect));
        q.setSqlText(sql);
        try {
            // Opened inside a try so that a statement which should work but raises a DbError fails
            // this row with a message of its own.
            q.open();
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message() + QStringLiteral("\n") + translateOracle(sql, dialect).statements.join(u'\n')));
        }
        // Fetched before the comparison, so that the same list serves the check and the failure
        // message.
        const QStringList got = rowsOf(q);
        // The failure shows the translated SQL beside both results, which tells a wrong
        // translation from wrong data. One arg() call with three values fills the placeholders in
        // a single pass, so a percent sign inside a value is not taken for another placeholder.
        QVERIFY2(got == rows, qPrintable(QStringLiteral("got %1, expected %2\n%3")
                                             .arg(got.join(QLatin1String(" / ")), rows.join(QLatin1String(" / ")),
                                                  translateOracle(sql, dialect).statements.join(u'\n'))));
    }

    // What the translation refuses: the same message on both backends, and nothing sent.
    void refused_data()
    {
        // There is no dialect column: each row tries both dialects itself, because the message has
        // to be the same.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        // newRow takes the name as plain text, not as a format.
        for (const Refusal &r : refusals())
            QTest::newRow(r.name) << QString::fromUtf8(r.sql) << QString::fromUtf8(r.message);
    }
    // Checks the refusal twice: first from the translator alone, then through a Query on each open
    // backend.
    void refused()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        // translateOracle needs only the text and the dialect, not a connection, so the PostgreSQL
        // translation is checked here even when no server is available.
        for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            try {
                const StatementInfo info = translateOracle(sql, d);
                // Reached only if nothing was thrown. It prints what the translator produced, to
                // show which construct slipped through.
                QFAIL(qPrintable(QStringLiteral("%1 translated it: %2").arg(QLatin1String(velto::test::backendName(d)),
                                                                            info.statements.join(u'\n'))));
            } catch (const DbError &e) {
                // An exact comparison for each dialect, which also proves that the two messages
                // are equal. Only DbError is caught: an exception of another type is not accepted
                // as a refusal.
                QCOMPARE(e.message(), message);
            }
        }
        // Through a query, the refusal is the query's error, before any statement runs.
        for (auto &[dialect, b] : m_backends) {
            // A new Query for each backend, so nothing is carried over from the one before.
            Query q(alias(dialect));
            q.setSqlText(sql);
            // Only the type of the error is checked here; its text was compared above.
            QVERIFY_THROWS_EXCEPTION(DbError, q.open());
            // A refused open must not leave the query looking open, or a caller could go on to
            // read rows from it.
            QVERIFY(!q.active());
        }
    }

    // Errors Oracle raises while it runs: an error on both backends, never a result.
    void failsWhileRunning_data()
    {
        // The values are bad here, not the syntax: the translator accepts these statements and the
        // error comes from the data when they run.
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<QString>("sql");
        // to_number(nome) reads a column, so its fault cannot be seen in the statement's text;
        // names such as Ana are not numbers. The others use literals: an occurrence of 0 for
        // INSTR, and power(-8, 0.5), which has no real result. A backend that answered NULL or 0
        // instead would hide the mistake from the integrator.
        const char *const statements[] = {
            "select to_number('12a') x from dual",
            "select instr('abc', 'b', 1, 0) x from dual",
            "select power(-8, 0.5) x from dual",
            "select chr(0) x from dual",
            "select to_number(nome) x from velto_ven.pessoa",
        };
        // The statement itself serves as the row's name. It is passed as an argument to %s and not
        // as the format, so a percent sign in it would do no harm.
        for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL})
            for (const char *s : statements)
                QTest::addRow("%s: %s", velto::test::backendName(d), s) << d << QString::fromUtf8(s);
    }
    // Passes only when a DbError is raised; a result of any kind, even an empty one, is a failure.
    void failsWhileRunning()
    {
        VELTO_FETCH_DIALECT(dialect);
        QFETCH(QString, sql);
        Query q(alias(dialect));
        q.setSqlText(sql);
        try {
            q.open();
            // rowsOf runs before the failure is recorded, and inside the try. If a backend opens
            // the query and meets the bad value only while fetching, the error thrown there still
            // lands in the catch below and counts as the expected one.
            QFAIL(qPrintable(QStringLiteral("no error: ") + rowsOf(q).join(QLatin1String(" / "))));
        } catch (const DbError &e) {
            // Only the presence of a text is checked, so the two backends may word the error
            // differently.
            QVERIFY(!e.message().isEmpty());
        }
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TstDialectFunctions)
#include "tst_dialect_functions.moc"
