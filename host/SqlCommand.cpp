/*
 * Reads the statement and its parameters, opens the chosen database, and runs the statement
 * through a Query on a Database that borrows the connection. With --explain, run stops after the
 * translation and opens nothing. SELECT and WITH statements send their rows to stdout through
 * cellText, while others go to execSQL. Usage errors are answered inside run with 2; failures
 * travel as exceptions to runSqlCommand, which prints them and returns 1.
 */
#include "SqlCommand.h"
#include "CommandLine.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Field.h"
#include "db/Query.h"
#include "db/SqlScan.h"
#include "db/dialect/OracleDialect.h"
#include "hostdb/HostDb.h"

#include <velto_db_handle.h>

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <utility>
#include <vector>

// velto-host sql: runs one statement, written in Oracle SQL as the library writes its own,
// through the database layer (translation included) and prints the result as tab-separated
// text. Integrators use it to try a statement against a host database before they put it in
// a lookup.

namespace {

const char kDescription[] =
    "Runs STATEMENT (Oracle SQL; '-' reads it from standard input) on the host database and\n"
    "prints a heading line and one tab-separated line per row. Dates print as DD/MM/YYYY,\n"
    "date-times as DD/MM/YYYY HH:MM:SS, NULL as an empty field, numbers with '.' and up to 15\n"
    "significant digits, no grouping; tabs, line breaks and backslashes inside values print\n"
    "as \\t, \\n, \\r and \\\\.\n"
    "INSERT, UPDATE and DELETE print \"N row(s) affected\"; blocks print nothing. What the\n"
    "translation does not take (DDL, MERGE, a function it does not know, ...) is refused with a\n"
    "message naming it, and nothing runs.\n"
    "With --explain nothing runs: it prints the statement as the database layer will send it to\n"
    "the chosen backend (SQLite, or PostgreSQL with --pg), one statement per line ending in ';',\n"
    "each followed by the parameters its placeholders bind.";

void err(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

void out(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
}

QString escaped(QString text)
{
    // Backslashes go first: done last, the one put in for a tab would itself be doubled. In this
    // order a real tab and a typed backslash followed by t stay distinguishable in the output.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return text;
}

// Formats by the field's declared type, but only where the value fits it: a date that does not
// convert, or a Float that is not held as a double, leaves the switch and prints as escaped text.
QString cellText(velto::db::Field &f)
{
    using velto::db::FieldType;
    if (f.isNull())
        return {};
    const QVariant v = f.value();
    switch (f.dataType()) {
    case FieldType::Date:
        if (v.canConvert<QDate>() && v.toDate().isValid())
            return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        break;
    case FieldType::DateTime:
        if (v.toDateTime().isValid())
            return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        break;
    case FieldType::Float:
        // Fifteen digits hide binary rounding, so a sum of 0.1 and 0.2 prints as 0.3;
        // QString::number writes '.' whatever the locale.
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        break;
    case FieldType::Integer:
    case FieldType::LargeInt:
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return QString::number(v.toLongLong());
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        break;
    }
    return escaped(v.toString());
}

// The statements as Query sends them: translated, ":name" turned into the backend's own
// placeholders, counted from 1 in each statement.
int explain(const QString &statement, bool postgres)
{
    const velto::db::StatementInfo info =
        velto::db::translateOracle(statement, postgres ? velto::db::Dialect::PostgreSQL : velto::db::Dialect::SQLite);
    const QString placeholder = postgres ? QStringLiteral("$%1") : QStringLiteral("?%1");
    for (const QString &sql : info.statements) {
        QStringList names;
        // The names come back in placeholder order, so names[i] belongs to placeholder i + 1. On
        // PostgreSQL a statement with :a and then :b prints with $1 and $2, followed by "-- $1
        // binds :a" and "-- $2 binds :b".
        out(velto::db::replaceParamRefs(sql, [&placeholder](int n) { return placeholder.arg(n); }, &names)
            + QStringLiteral(";\n"));
        for (qsizetype i = 0; i < names.size(); ++i)
            out(QStringLiteral("-- %1 binds :%2\n").arg(placeholder.arg(i + 1), names[i]));
    }
    std::fflush(stdout);
    return 0;
}

// The first word of the statement, past blanks and comments.
QString firstWord(const QString &sql)
{
    // Opening parentheses are skipped too, so a parenthesised query is still recognised: a comment
    // line followed by "(select 1" gives SELECT. Text with nothing but blanks and comments gives
    // an empty word.
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        if (sql[i].isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            // The search starts past the opening mark so that its star cannot also close the
            // comment; an unclosed comment runs to the end of the text.
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (sql[i] == QLatin1Char('(')) {
            ++i;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && (sql[j].isLetter() || sql[j] == QLatin1Char('_')))
        ++j;
    return sql.mid(i, j - i).toUpper();
}

// Owns the backend connection and closes it on every way out of run, exceptions included. run sets
// at most one of the two pointers; handle.connection repeats it without owning it.
struct Connection {
    sqlite3 *sqlite = nullptr;
    PGconn *pg = nullptr;
    VeltoDbHandle handle{};
    ~Connection()
    {
        if (sqlite)
            sqlite3_close_v2(sqlite);
        if (pg)
            PQfinish(pg);
    }
};

int run(int argc, char **argv)
{
    velto::host::CommandLine cli(QStringLiteral("velto-host sql [--db PATH | --pg CONNINFO] [--param NAME=VALUE ...] [--explain] STATEMENT"),
                                 QString::fromLatin1(kDescription));
    cli.addDatabaseOptions();
    cli.parser().addOption(QCommandLineOption(
        QStringLiteral("param"), QStringLiteral("Binds :NAME, as a number when VALUE reads as one, else as text."),
        QStringLiteral("NAME=VALUE")));
    cli.parser().addOption(QCommandLineOption(
        QStringLiteral("explain"), QStringLiteral("Prints the statement as it will run on the backend instead of running it.")));
    cli.parser().addPositionalArgument(QStringLiteral("STATEMENT"),
                                       QStringLiteral("The statement, in Oracle SQL; '-' reads it from standard input."));
    std::vector<std::pair<QString, QString>> params;
    velto::host::DatabaseTarget target;
    QString statement;
    try {
        if (!cli.parse(argc, argv))
            return 0;
        target = cli.databaseTarget();
        for (const QString &p : cli.parser().values(QStringLiteral("param"))) {
            // Splitting at the first '=' lets a value hold more of them, and the name may come
            // with or without its colon: ":ID=a=b" binds ID to "a=b". The value keeps its blanks.
            const qsizetype eq = p.indexOf(QLatin1Char('='));
            if (eq < 0)
                throw velto::host::UsageError(QStringLiteral("--param needs NAME=VALUE"));
            QString name = p.left(eq).trimmed();
            if (name.startsWith(QLatin1Char(':')))
                name.remove(0, 1);
            params.emplace_back(name, p.mid(eq + 1));
        }
        // Joining lets an unquoted statement work: the arguments SELECT and 1 become "SELECT 1".
        statement = cli.parser().positionalArguments().join(QLatin1Char(' '));
        if (statement == QLatin1String("-")) {
            QTextStream in(stdin);
            statement = in.readAll();
        }
        if (statement.trimmed().isEmpty())
            throw velto::host::UsageError(QStringLiteral("no statement given"));
    } catch (const velto::host::UsageError &e) {
        err(QStringLiteral("velto-host sql: ") + QString::fromStdString(e.what()));
        std::fputs(cli.helpText().toLocal8Bit().constData(), stderr);
        return 2;
    }

    // Comes before any connection is opened, so explaining needs no database and creates no file.
    if (cli.parser().isSet(QStringLiteral("explain")))
        return explain(statement, target.postgres);

    Connection conn;
    conn.handle.magic = VELTO_DB_HANDLE_MAGIC;
    if (target.postgres) {
        // Unlike the SQLite branch, this only connects and creates no schema or seed data. The
        // pointer goes into conn at once, so a later exception still closes it.
        conn.pg = velto::hostdb::openPostgres(target.pgConninfo);
        conn.handle.backend = VELTO_DB_POSTGRES;
        conn.handle.connection = conn.pg;
    } else {
        // Creates and seeds a missing (or empty) file; refuses a database of another application.
        velto::hostdb::createSqlite(target.sqlitePath);
        conn.sqlite = velto::hostdb::openSqlite(target.sqlitePath);
        conn.handle.backend = VELTO_DB_SQLITE;
        conn.handle.connection = conn.sqlite;
    }

    // Exactly as the library runs it: a connection component under the alias "Data_Base"
    // on the host's handle, and a short-lived query on that alias.
    velto::db::Database database(QStringLiteral("Data_Base"));
    // The database works on conn's connection, so conn is declared before it and is destroyed
    // after it.
    database.adoptHandle(&conn.handle);
    {
        // The inner block ends the query before releaseHandle is called on the database it uses.
        velto::db::Query query(QStringLiteral("Data_Base"));
        query.setSqlText(statement);
        for (const auto &[name, text] : params) {
            velto::db::Param *p = query.findParam(name);
            if (!p) {
                err(QStringLiteral("velto-host sql: the statement has no parameter :%1").arg(name));
                return 2;
            }
            bool number = false;
            const double d = text.trimmed().toDouble(&number);
            if (number && !text.trimmed().isEmpty())
                p->setAsFloat(d);
            else
                p->setAsString(text);
        }

        const QString word = firstWord(statement);
        // The heading prints even when no row follows. Rows are written as they are read, so a
        // failure halfway leaves the earlier ones on stdout although the status is 1.
        if (word == QLatin1String("SELECT") || word == QLatin1String("WITH")) {
            query.open();
            QStringList heading;
            for (int c = 0; c < query.fieldCount(); ++c)
                heading << escaped(query.field(c).fieldName());
            out(heading.join(QLatin1Char('\t')) + QLatin1Char('\n'));
            for (query.first(); !query.eof(); query.next()) {
                QStringList cells;
                for (int c = 0; c < query.fieldCount(); ++c)
                    cells << cellText(query.field(c));
                out(cells.join(QLatin1Char('\t')) + QLatin1Char('\n'));
            }
            query.close();
        } else {
            const qint64 affected = query.execSQL();
            static const QStringList counted = {QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                                QStringLiteral("DELETE"), QStringLiteral("MERGE")};
            if (counted.contains(word))
                out(QStringLiteral("%1 row(s) affected\n").arg(affected));
        }
    }
    database.releaseHandle();
    std::fflush(stdout);
    return 0;
}

} // namespace

int runSqlCommand(int argc, char **argv)
{
    // The std::exception handler must stay last: hostdb::Error derives from it and would otherwise
    // be caught there.
    try {
        return run(argc, argv);
    } catch (const velto::db::DbError &e) {
        err(e.message());
    } catch (const velto::hostdb::Error &e) {
        err(QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        err(QString::fromUtf8(e.what()));
    }
    std::fflush(stdout);
    return 1;
}
