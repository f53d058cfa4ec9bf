// The session hand-over: the rows a host writes into velto.velto_session, read back into
// the parameter text and deleted (on an SQLite connection handed over as a host does), that
// text as the database's parameter list, and the values DBSync and the data module read.
// Input: one row per line, "NAME<TAB>VALUE" (no tab: a NULL value); the name gets the
// "*BDE*" prefix unless the line starts with '!'.

#include "FuzzInput.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "frame/DatabaseRoutines.h"

#include <velto_db_handle.h>

#include <sqlite3.h>

using namespace velto;

namespace {

struct Host {
    sqlite3 *db = nullptr;
    VeltoDbHandle handle{};
    db::Database database{QStringLiteral("Data_Base")};

    Host()
    {
        if (sqlite3_open(":memory:", &db) != SQLITE_OK
            || sqlite3_exec(db,
                            "ATTACH ':memory:' AS velto;"
                            "CREATE TABLE velto.velto_session(name TEXT, c_value TEXT, n_value INTEGER)",
                            nullptr, nullptr, nullptr)
                != SQLITE_OK)
            fuzz::fail("no session table");
        handle = {VELTO_DB_HANDLE_MAGIC, VELTO_DB_SQLITE, db};
        database.adoptHandle(&handle);
    }

    int count(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
        sqlite3_finalize(s);
        return n;
    }

    void insert(const QByteArray &line, int n)
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO velto.velto_session(name, c_value, n_value) VALUES (?1, ?2, ?3)", -1, &s,
                           nullptr);
        const qsizetype tab = line.indexOf('\t');
        QByteArray name = tab < 0 ? line : line.left(tab);
        if (name.startsWith('!'))
            name.remove(0, 1);
        else
            name.prepend("*BDE*");
        sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (tab >= 0)
            sqlite3_bind_text(s, 2, line.constData() + tab + 1, int(line.size() - tab - 1), SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 3, n);
        sqlite3_step(s);
        sqlite3_finalize(s);
    }
};

// The parameter list that a text gives; the same list written out again gives it back.
void parameterText(const QString &text)
{
    db::Database database(QStringLiteral("fuzz_params"));
    database.setParamsText(text);
    const QStringList params = database.params();
    database.setParamsText(params.join(QLatin1String("\r\n")) + QLatin1String("\r\n"));
    fuzz::check(database.params() == params, "the parameter list does not survive its own text",
                text.left(500));
    // Each name finds the first line that has it.
    QStringList seen;
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(u'=');
        const QString name = eq < 0 ? line : line.left(eq);
        if (std::any_of(seen.cbegin(), seen.cend(),
                        [&](const QString &s) { return s.compare(name, Qt::CaseInsensitive) == 0; }))
            continue;
        seen << name;
        fuzz::check(database.paramValue(name, QStringLiteral("<none>")) == (eq < 0 ? QString() : line.mid(eq + 1)),
                    "a name does not find its value", line.left(500));
    }
    // What the hand-over and the data module read.
    bool ok = false;
    database.paramValue(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    database.paramValue(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Host host;
    const QByteArray in = fuzz::bytes(data, size);
    if (sqlite3_exec(host.db, "DELETE FROM velto.velto_session", nullptr, nullptr, nullptr) != SQLITE_OK)
        fuzz::fail("the session table cannot be emptied");
    int n = 0;
    for (const QByteArray &line : in.split('\n'))
        host.insert(line, n++);
    const int all = host.count("select count(*) from velto.velto_session");
    // Oracle's LIKE, which the statement is written in, tells case apart: GLOB does so on SQLite.
    const int handedOver = host.count("select count(*) from velto.velto_session where name glob '[*]BDE[*]*'");

    QString text;
    try {
        text = frame::GetParametrosSessao();
    } catch (const db::DbError &e) {
        fuzz::fail("the hand-over rows cannot be read", e.message());
    }
    fuzz::check(host.count("select count(*) from velto.velto_session") == all - handedOver,
                "the hand-over deleted other rows or left its own", text.left(500));
    fuzz::check(text.count(QLatin1String("\r\n")) >= handedOver, "a hand-over row is missing from the text",
                text.left(500));

    parameterText(text);
    parameterText(QString::fromUtf8(in));
    return 0;
}
