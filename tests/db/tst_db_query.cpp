// Query on both backends: parameters, field types, walking, bookmarks, cached edits, errors.
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/dialect/OracleDialect.h"
#include "support/TestBackends.h"

#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

using namespace velto::db;
using velto::test::HostConnection;

namespace {

// The fixture: a small table with one column of each kind the host uses.
void createFixture(HostConnection &host)
{
    // Both branches store the same three rows, so the tests can share their expected values. Row 1
    // is fully filled, row 2 has nulls, and row 3 has zeros that must not be mistaken for null.
    if (host.dialect() == Dialect::SQLite) {
        // 46371 days after 30/12/1899 is 15/12/2026, and the half day in 46371.5 is noon. SQLite
        // has no date storage of its own, so the numbers can become dates only through the
        // declared column types.
        host.exec("create table produto(codigo integer primary key, nome varchar(40), peso real,"
                  " validade date, criado timestamp, quantidade bigint)");
        // Dates are day counts since 30/12/1899.
        host.exec("insert into produto values (1, 'Picanha', 1.5, 46371, 46371.5, 10),"
                  " (2, 'Alcatra', 2.25, null, null, null), (3, 'Fraldinha', 0, 0, 0, 3000000000)");
    } else {
        // Real date values here, for the same moments as the day counts above. 3000000000 is
        // beyond the 32-bit limit of 2147483647, so a quantity cut down to int on the way would
        // show.
        host.exec("create table produto(codigo integer primary key, nome varchar(40), peso double precision,"
                  " validade date, criado timestamp(0), quantidade bigint)");
        host.exec("insert into produto values (1, 'Picanha', 1.5, '2026-12-15', '2026-12-15 12:00:00', 10),"
                  " (2, 'Alcatra', 2.25, null, null, null), (3, 'Fraldinha', 0, '1899-12-30', '1899-12-30 00:00:00', 3000000000)");
    }
}

} // namespace

// Runs Query against a three-row table on both backends, through a Database that has adopted a
// host connection. A test calls attach(), works through a Query on its own stack, and often reads
// the table back through host, which bypasses the layer and shows what really reached the
// database. Queries find the Database by alias. Teardown runs in the opposite order to set-up: the
// local Query goes when the test returns, then cleanup() drops the Database and last the host
// connection it borrowed.
class TstDbQuery : public QObject
{
    Q_OBJECT
    std::unique_ptr<HostConnection> host;
    // Declared after host, so that it is destroyed first: it uses the host's connection and must
    // not outlive it.
    std::unique_ptr<Database> db;

    // The fixture is created through the host before any Database exists, so the tests start from
    // data the layer had no part in.
    void attach(Dialect dialect)
    {
        host = HostConnection::open(dialect);
        createFixture(*host);
        db = std::make_unique<Database>(QStringLiteral("Data_Base"));
        db->adoptHandle(host->handle());
    }

private slots:
    // QtTest calls this after each test function and each data row, also after a failure, so the
    // next attach() starts from empty pointers.
    void cleanup()
    {
        db.reset();
        host.reset();
    }

    void fieldTypes_data() { velto::test::addBackendRows(); }
    void fieldTypes()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect);
        Query q(QStringLiteral("data_base"));   // aliases compare without regard to case
        q.setSql({"select codigo, nome, peso, validade, criado, quantidade", "from produto order by codigo"});
        q.open();
        QCOMPARE(q.fieldCount(), 6);
        // Field names come back in upper case on both backends although the SQL is in lower case.
        // The lookups below use lower case, so fieldByName ignores case.
        QCOMPARE(q.fieldNames(), (QStringList{"CODIGO", "NOME", "PESO", "VALIDADE", "CRIADO", "QUANTIDADE"}));
        QCOMPARE(q.fieldByName("codigo").dataType(), FieldType::Integer);
        QCOMPARE(q.fieldByName("nome").dataType(), FieldType::String);
        QCOMPARE(q.fieldByName("peso").dataType(), FieldType::Float);
        QCOMPARE(q.fieldByName("validade").dataType(), FieldType::Date);
        QCOMPARE(q.fieldByName("criado").dataType(), FieldType::DateTime);
        QCOMPARE(q.fieldByName("quantidade").dataType(), FieldType::LargeInt);

        QCOMPARE(q.fieldByName("codigo").asInteger(), 1);
        QCOMPARE(q.fieldByName("nome").asString(), QStringLiteral("Picanha"));
        QCOMPARE(q.fieldByName("peso").asFloat(), 1.5);
        QCOMPARE(q.fieldByName("validade").value(), QVariant(QDate(2026, 12, 15)));
        QCOMPARE(q.fieldByName("validade").asString(), QStringLiteral("15/12/2026"));
        QCOMPARE(q.fieldByName("criado").asDateTime(), QDateTime(QDate(2026, 12, 15), QTime(12, 0)));
        QCOMPARE(q.fieldByName("criado").asString(), QStringLiteral("15/12/2026 12:00:00"));
        // As a number a date-time is the count of days since 30/12/1899 with the time as a
        // fraction, so noon on 15/12/2026 gives 46371.5 on PostgreSQL as well.
        QCOMPARE(q.fieldByName("criado").asFloat(), 46371.5);

        q.next();
        // Row 2: a null reads as empty text or zero, so isNull() is the way to tell it from a
        // stored zero. Row 3 holds that stored zero, which reads as 30/12/1899.
        QVERIFY(q.fieldByName("validade").isNull());
        QCOMPARE(q.fieldByName("validade").asString(), QString());
        QCOMPARE(q.fieldByName("quantidade").asFloat(), 0.0);
        q.next();
        QCOMPARE(q.fieldByName("validade").asString(), QStringLiteral("30/12/1899"));
        QCOMPARE(q.fieldByName("validade").asFloat(), 0.0);
        QCOMPARE(q.fieldByName("quantidade").asLargeInt(), Q_INT64_C(3000000000));
    }

    void declaredFieldsWin_data() { velto::test::addBackendRows(); }
    void declaredFieldsWin()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect);
        Query q;
        q.setSql({"select codigo, peso from produto where codigo = 1"});
        // Declarations made before open() override the type found in the result: the integer 1
        // arrives as the float 1.0. The pattern "000" affects displayText() alone, which pads it
        // to "001".
        q.declareField("CODIGO", FieldType::Float, "000");
        q.declareField("peso", FieldType::String);
        q.open();
        QCOMPARE(q.fieldByName("CODIGO").dataType(), FieldType::Float);
        QCOMPARE(q.fieldByName("CODIGO").value(), QVariant(1.0));
        QCOMPARE(q.fieldByName("CODIGO").displayText(), QStringLiteral("001"));
        QCOMPARE(q.fieldByName("PESO").dataType(), FieldType::String);
        // The stored value itself must be text. Checking dataType() alone would pass even if the
        // value had stayed a number under a new label.
        QCOMPARE(q.fieldByName("PESO").value().typeId(), QMetaType::QString);
    }

    void parameters_data() { velto::test::addBackendRows(); }
    void parameters()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect);
        Query q;
        // The same name twice takes one value; :1 is a name like any other.
        q.setSql({"select nome from produto", "where (codigo = :cod or codigo = :COD + 1)", "and nome <> :1",
                  "order by codigo"});
        // cod and COD count as one parameter and 1 as the other, which makes two from three places
        // in the text.
        QCOMPARE(q.paramCount(), 2);
        // With cod = 1 the bracket matches codes 1 and 2, the second through ":COD + 1", and the
        // last condition then removes Alcatra. One row remains, so a single next() reaches the
        // end.
        q.paramByName("cod").setAsFloat(1);
        q.paramByName("1").setAsString("Alcatra");
        q.open();
        QCOMPARE(q.fieldByName("nome").asString(), QStringLiteral("Picanha"));
        q.next();
        QVERIFY(q.eof());

        // Text compared with a numeric key: the database converts it.
        Query key;
        key.setSql({"select nome from produto where codigo = :1"});
        // The key is an integer column and the parameter is text, so the statement must not fail
        // on a type mismatch, which PostgreSQL is stricter about than SQLite.
        key.paramByName("1").setAsString("3");
        key.open();
        QCOMPARE(key.fieldByName("nome").asString(), QStringLiteral("Fraldinha"));

        // A null parameter matches nothing with "=".
        key.paramByName("1").clear();
        // clear() gives the parameter a null value, which is not the same as never setting it: an
        // unset parameter makes open() fail, as the "missing param" rows in errors_data show. The
        // query is reopened here without being closed first.
        key.open();
        QVERIFY(key.isEmpty());
        QVERIFY(key.eof());

        // Values survive a change of statement for the names that remain.
        q.replaceLine(2, "and nome is not null");
        QCOMPARE(q.paramCount(), 1);
        QCOMPARE(q.paramByName("COD").value(), QVariant(1.0));
    }

    void sqlLines()
    {
        // No Database exists in this test, so editing the text and finding parameters must work
        // without a connection.
        Query q;
        q.setSql({"select 1", "from t"});
        q.insertLine(1, "  , 2");
        q.addLine("where x = :a");
        q.replaceLine(0, "select 0");
        q.deleteLine(1);
        QCOMPARE(q.sql(), (QStringList{"select 0", "from t", "where x = :a"}));
        // In the joined text every line ends with CR LF, the last one too. setSqlText() accepts
        // the same form and does not make an empty extra line of the final break.
        QCOMPARE(q.text(), QStringLiteral("select 0\r\nfrom t\r\nwhere x = :a\r\n"));
        QCOMPARE(q.paramCount(), 1);
        q.setSqlText("a\r\nb\r\n");
        QCOMPARE(q.sql(), (QStringList{"a", "b"}));
        // Two lines are left, so index 5 is out of range and raises an error instead of being
        // ignored.
        QVERIFY_THROWS_EXCEPTION(DbError, q.deleteLine(5));
    }

    void walking_data() { velto::test::addBackendRows(); }
    void walking()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect);
        Query q;
        q.setSql({"select codigo from produto order by codigo"});
        q.open();
        // A freshly opened result stands on its first row, so the loop below reads before it
        // moves.
        QVERIFY(q.bof());
        QVERIFY(!q.eof());
        QStringList seen;
        for (; !q.eof(); q.next())
            seen << q.field(0).asString();
        QCOMPARE(seen, (QStringList{"1", "2", "3"}));
        QCOMPARE(q.field(0).asInteger(), 3);   // past the end the last row stays current
        QCOMPARE(q.recordCount(), 3);

        q.first();
        q.next();
        // Taken on row 2, so that going back to it from elsewhere can be checked by both value and
        // record number. Record numbers count from 1.
        const Query::Bookmark mark = q.bookmark();
        q.last();
        QVERIFY(q.eof());
        QCOMPARE(q.field(0).asInteger(), 3);
        // last() reports eof at once, although a row is current. Moving back one row has to clear
        // that state, or a loop testing eof() would stop too early.
        q.prior();
        QVERIFY(!q.eof());
        q.gotoBookmark(mark);
        QCOMPARE(q.field(0).asInteger(), 2);
        QCOMPARE(q.recNo(), 2);
        // The result has three rows, so 17 cannot belong to it. bookmarkValid() answers without an
        // error, while gotoBookmark() throws.
        QVERIFY(!q.bookmarkValid(17));
        QVERIFY_THROWS_EXCEPTION(DbError, q.gotoBookmark(17));

        // A successful locate moves to the row found; a failed one reports false without an error.
        QVERIFY(q.locate("CODIGO", 3));
        QCOMPARE(q.recNo(), 3);
        QVERIFY(!q.locate("CODIGO", 42));

        q.close();
        QVERIFY(!q.active());
        QVERIFY_THROWS_EXCEPTION(DbError, q.next());
    }

    void cachedEditsStayInMemory_data() { velto::test::addBackendRows(); }
    void cachedEditsStayInMemory()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect);
        Query q;
        // The third column is a constant with no table column behind it, like a selection mark in
        // a grid. It can still be edited, because edits change the fetched rows in memory.
        q.setSql({"select codigo, nome, 'N' sel from produto order by codigo"});
        q.open();
        // Writing a field needs edit() first; without it the assignment throws and changes
        // nothing.
        QVERIFY_THROWS_EXCEPTION(DbError, q.fieldByName("SEL").setValue("S"));   // not editing
        q.edit();
        q.fieldByName("SEL").setValue("S");
        q.fieldByName("NOME").setValue("Maminha");
        q.post();
        q.next();
        // The second row is edited and cancelled. The check on valueAt(1, 1) below shows that its
        // name is Alcatra again, while the posted changes of row 1 stay.
        q.edit();
        q.fieldByName("NOME").setValue("discarded");
        q.cancel();
        q.first();
        QCOMPARE(q.fieldByName("SEL").asString(), QStringLiteral("S"));
        QCOMPARE(q.fieldByName("NOME").asString(), QStringLiteral("Maminha"));
        // valueAt() takes row and column counted from 0, so this reads NOME of the second row
        // without moving the current row.
        QCOMPARE(q.valueAt(1, 1), QVariant(QStringLiteral("Alcatra")));
        QVERIFY(q.hasCachedEdits());

        // Scrolling away while editing keeps the edit, as posting does.
        q.moveTo(2);
        q.edit();
        q.fieldByName("SEL").setValue("S");
        q.first();
        // The edit on the third row was never posted explicitly. Moving away with first() has kept
        // it.
        QCOMPARE(q.valueAt(2, 2), QVariant(QStringLiteral("S")));

        // Nothing reached the database.
        QCOMPARE(host->column("select nome from produto order by codigo"),
                 (QStringList{"Picanha", "Alcatra", "Fraldinha"}));
        // Reopening starts from the database again.
        q.open();
        // open() on an active query runs the statement again and drops the cached edits, so the
        // name posted as Maminha is Picanha once more.
        QCOMPARE(q.fieldByName("NOME").asString(), QStringLiteral("Picanha"));
        QVERIFY(!q.hasCachedEdits());
    }

    void execSQLCountsRows_data() { velto::test::addBackendRows(); }
    void execSQLCountsRows()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect);
        Query q;
        q.setSql({"update produto set peso = peso + :d where codigo < :max"});
        q.paramByName("d").setAsFloat(0.5);
        q.paramByName("max").setAsFloat(3);
        // Codes 1 and 2 are below 3, so two rows are reported.
        QCOMPARE(q.execSQL(), 2);
        // The weights become 1.5 + 0.5 = 2 and 2.25 + 0.5 = 2.75. Both are exact in binary
        // floating point, so comparing with "=" works here.
        QCOMPARE(host->column("select count(*) from produto where peso = 2 or peso = 2.75"), QStringList{"2"});
    }

    void errors_data()
    {
        // Rows name their dialect themselves instead of using addBackendRows(), because some cases
        // exist for one backend alone. The column name must be "dialect" for VELTO_FETCH_DIALECT
        // to find it.
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QVariant>("value");    // for :x, when valid
        QTest::addColumn<QString>("message");   // empty: the backend's own text, compared below
        const QString nul(QChar(0));
        QTest::newRow("sqlite rejected") << Dialect::SQLite << QStringList{"select nada from produto"} << QVariant() << QString();
        QTest::newRow("postgres rejected") << Dialect::PostgreSQL << QStringList{"select nada from produto"} << QVariant() << QString();
        // Fails at its first step, after the statement was prepared.
        QTest::newRow("sqlite fails while stepping") << Dialect::SQLite << QStringList{"insert into produto (codigo) values (1)"}
                                                     << QVariant() << QString();
        QTest::newRow("sqlite missing param") << Dialect::SQLite << QStringList{"select 1 from produto where codigo = :x"}
                                              << QVariant() << QStringLiteral("No value for parameter 'x'");
        QTest::newRow("postgres missing param") << Dialect::PostgreSQL << QStringList{"select 1 from produto where codigo = :x"}
                                                << QVariant() << QStringLiteral("No value for parameter 'x'");
        QTest::newRow("sqlite empty") << Dialect::SQLite << QStringList{} << QVariant() << QStringLiteral("No SQL statement available");
        // The backends read up to a NUL: the WHERE clause would be dropped and every row deleted.
        QTest::newRow("sqlite NUL in statement") << Dialect::SQLite << QStringList{"delete from produto" + nul + " where codigo = 1"}
                                                 << QVariant() << QStringLiteral("The statement contains a NUL character and was not run");
        QTest::newRow("postgres NUL in statement") << Dialect::PostgreSQL << QStringList{"delete from produto" + nul + " where codigo = 1"}
                                                   << QVariant() << QStringLiteral("The statement contains a NUL character and was not run");
        // libpq would cut the value at the NUL: "<> 'Picanha'" instead of what was given.
        QTest::newRow("postgres NUL in value") << Dialect::PostgreSQL << QStringList{"delete from produto where nome <> :x"}
                                               << QVariant(QString("Picanha" + nul + "x"))
                                               << QStringLiteral("The value of parameter 'x' contains a NUL character, which the database cannot store");
    }
    void errors()
    {
        VELTO_FETCH_DIALECT(dialect);
        QFETCH(QStringList, sql);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        attach(dialect);
        Query q;
        q.setSql(sql);
        // The "missing param" rows carry an invalid QVariant, so x is deliberately left unset for
        // them.
        if (value.isValid())
            q.paramByName("x").setValue(value);
        QString got;
        // Several times: a failure must not leave anything behind on the connection.
        for (int i = 0; i < 3; ++i) {
            try {
                q.open();
            } catch (const DbError &e) {
                got = e.message();
            }
            // A failed open must leave the query inactive, so that the next attempt starts from
            // the same state as the first.
            QVERIFY(!q.active());
        }
        // sqlite3_next_stmt with a null second argument returns the first prepared statement on
        // the connection. A null result therefore means that all of them were finalized, including
        // those that failed while stepping.
        if (dialect == Dialect::SQLite)
            QCOMPARE(sqlite3_next_stmt(host->sqlite(), nullptr), nullptr);
        if (message.isEmpty()) {
            // The backend's own message, unchanged: what the raw API says for the same
            // statement as the layer sends it.
            QString raw;
            // The host runs the translated text, not the original, so that any text quoted in the
            // error is the same for both. Trimming removes the line break that libpq puts at the
            // end of its messages.
            try {
                host->exec(translateOracle(q.text(), dialect).statements.join(";"));
            } catch (const std::exception &e) {
                raw = QString::fromUtf8(e.what()).trimmed();
            }
            // Guards the comparison: if the raw statement had succeeded, raw would be empty and
            // there would be no backend message to compare with.
            QVERIFY(!raw.isEmpty());
            QCOMPARE(got, raw);
        } else {
            QCOMPARE(got, message);
        }
        // Nothing changed and the connection is still usable.
        q.setSql({"select count(*) from produto"});
        q.open();
        // All three rows are still there, which also shows that the DELETE statements cut by a NUL
        // character were refused before they ran.
        QCOMPARE(q.field(0).asInteger(), 3);
    }

    // A block is undone as a whole when one of its statements fails, and it leaves a
    // transaction of the host's open (and uncommitted) either way.
    void blockIsAtomic_data()
    {
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<bool>("hostTransaction");
        QTest::addColumn<bool>("fails");
        // Two backends with four combinations each give eight rows: the block fails or succeeds,
        // inside or outside a transaction of the host.
        for (const Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            const QByteArray name = velto::test::backendName(d);
            QTest::newRow(name + " fails") << d << false << true;
            QTest::newRow(name + " fails in host transaction") << d << true << true;
            QTest::newRow(name + " succeeds") << d << false << false;
            QTest::newRow(name + " succeeds in host transaction") << d << true << false;
        }
    }
    void blockIsAtomic()
    {
        VELTO_FETCH_DIALECT(dialect);
        QFETCH(bool, hostTransaction);
        QFETCH(bool, fails);
        attach(dialect);
        if (hostTransaction) {
            // The host changes row 3, which the block does not touch, so its change can be
            // followed separately from the block's.
            host->exec("begin");
            host->exec("update produto set nome = 'Host' where codigo = 3");
        }
        Query q;
        // The update comes first so that there is something to undo when the insert fails. Code 2
        // is already taken and breaks the primary key; code 4 is free.
        q.setSql({"BEGIN", "  update produto set peso = 99 where codigo = 1;",
                  fails ? "  insert into produto (codigo) values (2);" : "  insert into produto (codigo) values (4);",
                  "END;"});
        if (fails)
            QVERIFY_THROWS_EXCEPTION(DbError, q.execSQL());
        else
            q.execSQL();
        // Either both changes are there or neither. In a PostgreSQL transaction an error blocks
        // further statements until a rollback, at least to a savepoint, so reading through the
        // host here also shows that its transaction is still usable after the failed block.
        QCOMPARE(host->column("select count(*) from produto where peso = 99"), QStringList{fails ? "0" : "1"});
        QCOMPARE(host->column("select count(*) from produto"), QStringList{fails ? "3" : "4"});
        if (hostTransaction) {
            // Still the host's transaction: its own change is there, and rolling back undoes
            // the block's changes too.
            QVERIFY(host->inTransaction());
            QCOMPARE(host->column("select nome from produto where codigo = 3"), QStringList{"Host"});
            // After a successful block this rollback is the real test: had the block committed on
            // its own, the weight of 99 would still be there.
            host->exec("rollback");
            QCOMPARE(host->column("select count(*) from produto where peso = 99"), QStringList{"0"});
            QCOMPARE(host->column("select nome from produto where codigo = 3"), QStringList{"Fraldinha"});
        }
        // Outside a transaction nothing stays open behind the host's back. Asked of the
        // connection itself: a BEGIN inside a transaction is only a warning on PostgreSQL.
        QVERIFY(!host->inTransaction());
    }

    // An open result shows the rows it showed first, whatever is written after.
    void openResultNeverChanges_data()
    {
        QTest::addColumn<Dialect>("dialect");
        // The two positions cover a result already walked to its last row and one with rows still
        // to be read, where a lazy fetch could pick up the new data.
        QTest::addColumn<int>("readFirst");   // rows walked before the write
        QTest::addColumn<bool>("throughLayer");   // written by another query, else by the host
        for (const Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            const QByteArray name = velto::test::backendName(d);
            QTest::newRow(name + " host writes after the walk") << d << 3 << false;
            QTest::newRow(name + " layer writes after the walk") << d << 3 << true;
            QTest::newRow(name + " layer writes in the middle of the walk") << d << 1 << true;
        }
    }
    void openResultNeverChanges()
    {
        VELTO_FETCH_DIALECT(dialect);
        QFETCH(int, readFirst);
        QFETCH(bool, throughLayer);
        attach(dialect);
        Query q;
        q.setSql({"select codigo, nome from produto order by codigo"});
        q.open();
        // The loop starts at 1 because open() already stands on the first row: a readFirst of 3
        // takes two steps, a readFirst of 1 takes none.
        for (int i = 1; i < readFirst; ++i)
            q.next();
        const QString update = "update produto set nome = 'Mudou'";
        // Code 0 sorts before the existing rows, so a result that was quietly run again would
        // begin with Nova and show Mudou in the others.
        const QString insert = "insert into produto (codigo, nome) values (0, 'Nova')";
        if (throughLayer) {
            Query writer;
            writer.setSql({update});
            writer.execSQL();
            writer.setSql({insert});
            writer.execSQL();
        } else {
            host->exec(update);
            host->exec(insert);
        }
        QStringList walk;
        // Walks on from the current row to the end; the second loop then goes back to the start
        // and reads everything again.
        for (; !q.eof(); q.next())
            walk << q.field(1).asString();
        QStringList again;
        for (q.first(); !q.eof(); q.next())
            again << q.field(1).asString();
        const QStringList before{"Picanha", "Alcatra", "Fraldinha"};
        QCOMPARE(again, before);
        // The walk began at row readFirst: with 3 it holds Fraldinha alone, with 1 all three
        // names.
        QCOMPARE(walk, before.mid(readFirst - 1));
        QCOMPARE(q.valueAt(0, 1), QVariant(QStringLiteral("Picanha")));
        // Shows that the writes really happened. Nova was inserted after the update and so kept
        // its name.
        QCOMPARE(host->column("select nome from produto where codigo = 0"), QStringList{"Nova"});
    }

    // Scroll notifications follow the real connections, however they were disconnected.
    void scrolledFollowsConnections_data()
    {
        // The number picks one way to disconnect, and delivered says whether the scroll listener
        // should still hear anything afterwards.
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("every signal to another receiver") << 0 << true;
        QTest::newRow("the listener by signal") << 1 << false;
        QTest::newRow("everything of the query") << 2 << false;
        QTest::newRow("nothing") << 3 << true;
    }
    void scrolledFollowsConnections()
    {
        QFETCH(int, how);
        QFETCH(bool, delivered);
        // One backend is enough here, since the test is about signal connections and not about the
        // database.
        attach(Dialect::SQLite);
        Query q;
        q.setSql({"select codigo from produto order by codigo"});
        q.open();
        QObject listener, other;
        int scrolls = 0;
        // The listener object is the context of the connection, which lets the lambda be
        // disconnected by naming that object.
        connect(&q, &Query::scrolled, &listener, [&] { ++scrolls; });
        // These connections give the second receiver something to lose. Case 0 removes them with a
        // wildcard for the signal, and that must not silence the scroll listener.
        connect(&q, &Query::opened, &other, [] {});
        connect(&q, &Query::closed, &other, [] {});
        if (how == 0)
            QObject::disconnect(&q, nullptr, &other, nullptr);
        else if (how == 1)
            QObject::disconnect(&q, &Query::scrolled, &listener, nullptr);
        else if (how == 2)
            q.disconnect();
        q.next();
        q.next();
        // Two calls to next() move to rows 2 and 3, so a connected listener counts 2 and a
        // disconnected one 0.
        QCOMPARE(scrolls, delivered ? 2 : 0);
    }

    void unknownAliasAndField()
    {
        // Creating a Query with an unknown alias is allowed; the error comes at open(), when the
        // Database is needed.
        Query q(QStringLiteral("Nowhere"));
        q.setSql({"select 1"});
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());
        // paramByName() throws for a name that is not in the statement, whereas findField()
        // returns null, so code that merely wants to test for a field can do so without catching
        // an error.
        QVERIFY_THROWS_EXCEPTION(DbError, q.paramByName("x"));
        QVERIFY(q.findField("x") == nullptr);
    }
};

QTEST_GUILESS_MAIN(TstDbQuery)
#include "tst_db_query.moc"
