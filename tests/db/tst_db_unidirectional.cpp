// Unidirectional queries on both backends: the rows and values of a walk, what going back
// does, failures in the middle of a walk, re-opening, and the caching query beside them.
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "support/TestBackends.h"

#include <QTest>

#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>

using namespace velto::db;
using velto::test::HostConnection;

namespace {

// Rows 1..count of a table with a column of each kind; every third row has nulls.
void createLots(HostConnection &host, int count)
{
    if (host.dialect() == Dialect::SQLite) {
        host.exec("create table lote(n integer, nome varchar(20), peso real, validade date, criado timestamp)");
        host.exec(QStringLiteral("with recursive s(n) as (select 1 union all select n + 1 from s where n < %1)"
                                 " insert into lote select n, case when n % 3 = 0 then null else 'L' || n end,"
                                 " case when n % 3 = 0 then null else n + 0.25 end,"
                                 " case when n % 3 = 0 then null else 46000 + n end,"
                                 " case when n % 3 = 0 then null else 46000.5 + n end from s where %1 > 0")
                      .arg(count));
    } else {
        host.exec("create table lote(n integer, nome varchar(20), peso double precision, validade date,"
                  " criado timestamp(0))");
        host.exec(QStringLiteral("insert into lote select n, case when n % 3 = 0 then null else 'L' || n end,"
                                 " case when n % 3 = 0 then null else n + 0.25 end,"
                                 " case when n % 3 = 0 then null else date '1899-12-30' + 46000 + n end,"
                                 " case when n % 3 = 0 then null else timestamp '1899-12-30 12:00:00'"
                                 " + (46000 + n) * interval '1 day' end from generate_series(1, %1) n")
                      .arg(count));
    }
}

// One row as text, the way a walk reads it through the fields.
QString rowText(const Query &q)
{
    QStringList cells;
    for (int c = 0; c < q.fieldCount(); ++c) {
        const Field &f = const_cast<Query &>(q).field(c);
        cells << (f.isNull() ? QStringLiteral("<null>") : f.asString());
    }
    return cells.join(u'|');
}

QStringList walkAll(Query &q)
{
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows << rowText(q);
    return rows;
}

// Large blocks come from mmap, which the heap's own count leaves out.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

bool inTransaction(const HostConnection &host)
{
    return host.inTransaction();
}

} // namespace

class TstDbUnidirectional : public QObject
{
    Q_OBJECT
    std::unique_ptr<HostConnection> host;
    std::unique_ptr<Database> db;

    void attach(Dialect dialect, int rows)
    {
        host = HostConnection::open(dialect);
        createLots(*host, rows);
        db = std::make_unique<Database>(QStringLiteral("Data_Base"));
        db->adoptHandle(host->handle());
    }

private slots:
    void cleanup()
    {
        db.reset();
        host.reset();
    }

    // The walk gives the rows, types and nulls of the caching query, around the sizes at
    // which a backend reads another chunk (or, past 2 MB of kept values, the SQLite cursor
    // goes on in larger blocks), and holds no row it has left.
    void sameRowsAsCaching_data()
    {
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<int>("rows");
        for (const Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            const QByteArray name = QByteArray(velto::test::backendName(d)) + ' ';
            for (const int rows : {0, 1, 999, 1000, 1001, 2500, 30000})
                QTest::newRow(name + QByteArray::number(rows) + " rows") << d << rows;
        }
    }
    void sameRowsAsCaching()
    {
        VELTO_FETCH_DIALECT(dialect);
        QFETCH(int, rows);
        attach(dialect, rows);
        const QStringList sql{"select n, nome, peso, validade, criado from lote where n > :desde order by n"};
        Query cached;
        cached.setSql(sql);
        cached.paramByName("desde").setAsFloat(0);
        cached.open();
        const QStringList expected = walkAll(cached);
        QCOMPARE(expected.size(), rows);
        // Kept rows read back out of order, from every block.
        for (int r = rows - 1; r >= 0; r -= 997)
            QCOMPARE(cached.valueAt(r, 0).toInt(), r + 1);

        Query walk;
        walk.setUnidirectional(true);
        walk.setSql(sql);
        walk.paramByName("desde").setAsFloat(0);
        walk.open();
        QCOMPARE(walk.fieldCount(), cached.fieldCount());
        for (int c = 0; c < walk.fieldCount(); ++c)
            QCOMPARE(walk.field(c).dataType(), cached.field(c).dataType());
        QStringList got;
        for (; !walk.eof(); walk.next()) {
            got << rowText(walk);
            if (walk.recNo() > 1)
                QVERIFY_THROWS_EXCEPTION(DbError, walk.valueAt(0, 0));
        }
        QCOMPARE(got, expected);
        if (rows > 0)   // past the end the last row stays current
            QCOMPARE(walk.field(0).asInteger(), rows);
        QCOMPARE(walk.fetchedCount(), rows);
        QVERIFY(walk.allFetched());
        // The walk's own transaction has ended with its rows.
        QVERIFY(!inTransaction(*host));
    }

    // Memory stays flat over a long walk, where the caching query keeps what it has read.
    void keepsNoRowsBehind_data()
    {
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<bool>("unidirectional");
        for (const Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            const QByteArray name = QByteArray(velto::test::backendName(d)) + ' ';
            QTest::newRow(name + "unidirectional") << d << true;
            QTest::newRow(name + "caching") << d << false;
        }
    }
    void keepsNoRowsBehind()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator does not report the heap in use");
#endif
        VELTO_FETCH_DIALECT(dialect);
        QFETCH(bool, unidirectional);
        attach(dialect, 0);
        host->exec("create table texto(n integer, t varchar(300))");
        host->exec(dialect == Dialect::SQLite
                       ? "with recursive s(n) as (select 1 union all select n + 1 from s where n < 20000)"
                         " insert into texto select n, printf('%0200d', n) from s"
                       : "insert into texto select n, lpad(n::text, 200, '0') from generate_series(1, 20000) n");
        Query q;
        q.setUnidirectional(unidirectional);
        q.setSql({"select n, t from texto"});
        if (dialect == Dialect::PostgreSQL && !unidirectional) {
            // The caching query reads its whole result at open.
            const qint64 before = heapInUse();
            q.open();
            QVERIFY(heapInUse() - before > 4'000'000);
            return;
        }
        q.open();
        for (int i = 0; i < 2000; ++i)
            q.next();
        const qint64 start = heapInUse();
        qint64 length = 0;
        for (; !q.eof(); q.next())
            length += q.field(1).asString().size();
        QCOMPARE(length, 18000 * 200);
        const qint64 grown = heapInUse() - start;
        if (!unidirectional) {   // the text kept in small and in large blocks reads back
            for (const int r : {0, 1999, 9999, 19999})
                QCOMPARE(q.valueAt(r, 1).toString(), QStringLiteral("%1").arg(r + 1, 200, 10, QLatin1Char('0')));
        }
        if (unidirectional)
            QVERIFY2(grown < 500'000, qPrintable(QString::number(grown)));
        else
            QVERIFY2(grown > 3'000'000, qPrintable(QString::number(grown)));
    }

    // Going back fails with a clear error, whether or not the backend still holds the row.
    void goingBackFails_data()
    {
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<int>("how");
        for (const Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            const QByteArray name = QByteArray(velto::test::backendName(d)) + ' ';
            QTest::newRow(name + "first") << d << 0;
            QTest::newRow(name + "prior") << d << 1;
            QTest::newRow(name + "last") << d << 2;
            QTest::newRow(name + "moveTo") << d << 3;
            QTest::newRow(name + "valueAt") << d << 4;
        }
    }
    void goingBackFails()
    {
        VELTO_FETCH_DIALECT(dialect);
        QFETCH(int, how);
        attach(dialect, 10);
        Query q;
        q.setUnidirectional(true);
        q.setSql({"select n from lote order by n"});
        q.open();
        q.first();   // still on the first row: allowed
        q.next();
        q.next();
        const qsizetype mark = q.bookmark();
        q.next();
        QVERIFY(!q.bookmarkValid(mark));
        QString message;
        try {
            switch (how) {
            case 0: q.first(); break;
            case 1: q.prior(); break;
            case 2: q.last(); break;
            case 3: q.moveTo(1); break;
            default: q.valueAt(2, 0); break;
            }
        } catch (const DbError &e) {
            message = e.message();
        }
        QCOMPARE(message, QStringLiteral("Operation not allowed on a unidirectional dataset"));
        // The walk goes on from where it was.
        QCOMPARE(q.field(0).asInteger(), 4);
        q.moveTo(6);
        QCOMPARE(q.field(0).asInteger(), 7);
    }

    // A failure in the middle of the walk reaches the caller after the rows before it (on
    // PostgreSQL, before the chunk of rows that holds it), and leaves the connection usable
    // with no transaction of the walk's open.
    void failureMidWalk_data()
    {
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<int>("rowsBefore");
        QTest::newRow("sqlite") << Dialect::SQLite << 1499;
        QTest::newRow("postgres") << Dialect::PostgreSQL << 1000;
    }
    void failureMidWalk()
    {
        VELTO_FETCH_DIALECT(dialect);
        QFETCH(int, rowsBefore);
        attach(dialect, 3000);
        Query q;
        q.setUnidirectional(true);
        // Fails at n = 1500: an integer overflow on SQLite, a division by zero on PostgreSQL.
        // No sort, which would read every row before the first: the table's own order.
        q.setSql({dialect == Dialect::SQLite
                      ? "select n, abs(case when n = 1500 then -9223372036854775807 - 1 else n end) from lote"
                      : "select n, 1 / (n - 1500) from lote"});
        q.open();
        int seen = 0;
        QString message;
        try {
            for (; !q.eof(); q.next())
                ++seen;
        } catch (const DbError &e) {
            message = e.message();
        }
        QCOMPARE(seen, rowsBefore);
        QVERIFY2(message.contains(dialect == Dialect::SQLite ? "overflow" : "division by zero"), qPrintable(message));
        q.close();
        QVERIFY(!inTransaction(*host));
        Query after;
        after.setSql({"select count(*) from lote"});
        after.open();
        QCOMPARE(after.field(0).asInteger(), 3000);
    }

    // Opening again starts a new walk from the first row; one left in the middle ends
    // without reading on, inside the host's transaction too, which stays the host's.
    void reopen_data()
    {
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<bool>("hostTransaction");
        for (const Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            const QByteArray name = velto::test::backendName(d);
            QTest::newRow(name) << d << false;
            QTest::newRow(name + " in host transaction") << d << true;
        }
    }
    void reopen()
    {
        VELTO_FETCH_DIALECT(dialect);
        QFETCH(bool, hostTransaction);
        attach(dialect, 2500);
        if (hostTransaction) {
            host->exec("begin");
            host->exec("delete from lote where n > 2000");
        }
        Query q;
        q.setUnidirectional(true);
        q.setSql({"select n from lote order by n"});
        for (int round = 0; round < 3; ++round) {
            q.open();
            QCOMPARE(q.field(0).asInteger(), 1);
            for (int i = 0; i < 1200; ++i)
                q.next();
            QCOMPARE(q.field(0).asInteger(), 1201);
        }
        q.close();
        QCOMPARE(inTransaction(*host), hostTransaction);
        q.open();
        int count = 0;
        for (; !q.eof(); q.next())
            ++count;
        QCOMPARE(count, hostTransaction ? 2000 : 2500);
        if (hostTransaction) {
            QVERIFY(inTransaction(*host));
            host->exec("rollback");
            QCOMPARE(host->column("select count(*) from lote"), QStringList{"2500"});
        }
        QVERIFY(!inTransaction(*host));
    }

    // A caching query beside a walk keeps going back and forth, and a write through the
    // layer in the middle of the walk neither changes the rows still to come nor waits for
    // the walk's end to be stored.
    void cachingBeside_data() { velto::test::addBackendRows(); }
    void cachingBeside()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect, 1500);
        Query walk;
        walk.setUnidirectional(true);
        walk.setSql({"select n, nome from lote order by n"});
        walk.open();
        Query cached;
        cached.setSql({"select n, nome from lote order by n"});
        cached.open();
        cached.moveTo(1400);
        for (int i = 0; i < 10; ++i)
            walk.next();
        cached.first();
        QCOMPARE(cached.field(0).asInteger(), 1);
        QCOMPARE(cached.valueAt(1399, 1), QVariant(QStringLiteral("L1400")));

        Query writer;
        writer.setSql({"update lote set nome = 'Mudou'"});
        QCOMPARE(writer.execSQL(), 1500);
        QCOMPARE(host->column("select count(*) from lote where nome = 'Mudou'"), QStringList{"1500"});
        QVERIFY(!inTransaction(*host));

        QStringList names;
        for (; !walk.eof(); walk.next())
            names << walk.field(1).asString();
        QCOMPARE(names.size(), 1490);
        QCOMPARE(names.first(), QStringLiteral("L11"));
        QCOMPARE(names.at(1487), QStringLiteral("L1498"));
        QVERIFY(!names.contains(QStringLiteral("Mudou")));
        QCOMPARE(cached.valueAt(1000, 1), QVariant(QStringLiteral("L1001")));
    }

    // The copy runs the same statement with the same values, and its fields show what the
    // original's show.
    void copyKeepsFields_data() { velto::test::addBackendRows(); }
    void copyKeepsFields()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect, 30);
        Query q;
        q.setSql({"select n, peso, nome from lote where n between :de and :ate order by n"});
        q.declareField("N", FieldType::Float, "000");
        q.paramByName("de").setAsFloat(4);
        q.paramByName("ate").setAsFloat(6);
        q.open();
        q.fieldByName("PESO").setDisplayFormat("0.0");
        q.fieldByName("NOME").setDisplayLabel("Nome do lote");
        q.next();
        const std::unique_ptr<Query> copy = q.openUnidirectionalCopy();
        QVERIFY(copy->unidirectional());
        QCOMPARE(q.recNo(), 2);   // the original stays where it was
        QCOMPARE(copy->fieldByName("N").dataType(), FieldType::Float);
        QCOMPARE(copy->fieldByName("NOME").displayLabel(), QStringLiteral("Nome do lote"));
        QStringList shown;
        for (; !copy->eof(); copy->next())
            shown << copy->field(0).displayText() + u' ' + copy->field(1).displayText();
        QCOMPARE(shown, (QStringList{"004 4.3", "005 5.3", "006 "}));
    }
};

QTEST_GUILESS_MAIN(TstDbUnidirectional)
#include "tst_db_unidirectional.moc"
