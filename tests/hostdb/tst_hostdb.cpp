// The host database kit on both backends: creation, the per-connection session, the host
// routines, the seed that R206 relies on, and the large-data generator.

#include "KitFixture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

using velto::db::Dialect;
using velto::test::Kit;

namespace {

// Two connections to one database, the way two host sessions would see it.
struct TwoSessions {
    QTemporaryDir dir;
    std::unique_ptr<Kit> kit;   // PostgreSQL: owns the database
    sqlite3 *s1 = nullptr, *s2 = nullptr;
    PGconn *p1 = nullptr, *p2 = nullptr;
    Dialect dialect;

    explicit TwoSessions(Dialect d) : dialect(d)
    {
        if (d == Dialect::SQLite) {
            const QString path = dir.filePath(QStringLiteral("host.db"));
            velto::test::copySeededSqlite(path);
            s1 = velto::hostdb::openSqlite(path);
            s2 = velto::hostdb::openSqlite(path);
        } else {
            kit = Kit::create(d);
            p1 = velto::hostdb::openPostgres(QString::fromUtf8(kit->pgConninfo()));
            p2 = velto::hostdb::openPostgres(QString::fromUtf8(kit->pgConninfo()));
        }
    }
    ~TwoSessions()
    {
        sqlite3_close_v2(s1);
        sqlite3_close_v2(s2);
        if (p1)
            PQfinish(p1);
        if (p2)
            PQfinish(p2);
    }
    QList<QStringList> rows(int session, const QString &sql)
    {
        if (dialect == Dialect::SQLite)
            return velto::test::sqliteRows(session == 1 ? s1 : s2, sql);
        return velto::test::pgRows(session == 1 ? p1 : p2, sql);
    }
    QString value(int session, const QString &sql) { return rows(session, sql).value(0).value(0); }
    QString empresa(int session)
    {
        return value(session, dialect == Dialect::SQLite ? QStringLiteral("select VELTO__PKG_VELTO__GET_EMPRESA()")
                                                         : QStringLiteral("select velto.pkg_velto__get_empresa()"));
    }
    void setEmpresa(int session, const QString &arg)
    {
        rows(session, dialect == Dialect::SQLite ? QStringLiteral("select VELTO__PKG_VELTO__SET_EMPRESA(%1)").arg(arg)
                                                 : QStringLiteral("select velto.pkg_velto__set_empresa(%1)").arg(arg));
    }
};

const char *kCounts =
    "select (select count(*) from velto_fis.empresa), (select count(*) from velto_ven.romaneio),"
    " (select count(*) from velto_ven.item_pedido_lote), (select count(*) from velto_pcp.lote_entrada),"
    " (select count(*) from velto_pcp.recepcao_item_rastreado), (select count(*) from velto_fis.inconsistencia_origem)";

} // namespace

class HostDbTest : public QObject
{
    Q_OBJECT

private slots:
    void createTwice_data() { velto::test::addBackendRows(); }
    void createTwice()
    {
        VELTO_FETCH_DIALECT(dialect);
        auto kit = Kit::create(dialect);
        const QStringList before = kit->rows(QLatin1String(kCounts)).first();
        QCOMPARE(before.first(), QStringLiteral("4"));
        kit->createAgain();
        QCOMPARE(kit->rows(QLatin1String(kCounts)).first(), before);
        // The routines are still there and answer.
        QCOMPARE(kit->value(QStringLiteral("select ") + kit->routine(QStringLiteral("VELTO.PERMISSAO_EMPRESA"), QStringLiteral("1"))),
                 QStringLiteral("1"));
    }

    void sqliteFileKitReopens()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("velto.db"));
        QVERIFY_THROWS_EXCEPTION(velto::hostdb::Error, velto::hostdb::openSqlite(path));
        velto::hostdb::createSqlite(path);
        for (const QString &schema : {QStringLiteral("velto_fis"), QStringLiteral("velto_ven"), QStringLiteral("velto_fin"),
                                      QStringLiteral("velto_pcp"), QStringLiteral("velto_mat")})
            QVERIFY2(QFile::exists(path + QLatin1Char('.') + schema + QStringLiteral(".db")), qPrintable(schema));
        velto::hostdb::createSqlite(path);   // a second start changes nothing
        sqlite3 *db = velto::hostdb::openSqlite(path);
        const auto counts = velto::test::sqliteRows(db, QLatin1String(kCounts));
        // Readers (an open report query) must not block writers: every file logs ahead.
        for (const char *schema : {"main", "velto_fis", "velto_ven", "velto_fin", "velto_pcp", "velto_mat"})
            QCOMPARE(velto::test::sqliteRows(db, QStringLiteral("PRAGMA %1.journal_mode").arg(QLatin1String(schema))),
                     QList<QStringList>{{QStringLiteral("wal")}});
        sqlite3_close_v2(db);
        QCOMPARE(counts.first().first(), QStringLiteral("4"));
        QCOMPARE(counts.first().at(1), QStringLiteral("9"));
    }

    // A file that the kit did not make is refused before anything is written: the file stays
    // the same byte for byte and nothing appears beside it.
    void foreignSqliteRefused_data()
    {
        QTest::addColumn<QByteArray>("sql");       // builds the file with SQLite when set
        QTest::addColumn<QByteArray>("content");   // else the file's bytes
        QTest::newRow("another application's database")
            << QByteArrayLiteral("PRAGMA journal_mode = WAL; CREATE TABLE contato (nome text); "
                                 "INSERT INTO contato VALUES ('Ana');") << QByteArray();
        QTest::newRow("another application's id")
            << QByteArrayLiteral("PRAGMA application_id = 42; CREATE TABLE velto_hostdb (versao integer); "
                                 "INSERT INTO velto_hostdb VALUES (1);") << QByteArray();
        QTest::newRow("text file") << QByteArray() << QByteArrayLiteral("nome;cidade\nAna;Cuiabá\n").repeated(20);
        QTest::newRow("short file") << QByteArray() << QByteArrayLiteral("SQLite format 3");
    }
    void foreignSqliteRefused()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("outro.db"));
        if (!sql.isEmpty()) {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const auto snapshot = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u',') + u'|'
                   + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
        };
        const QString before = snapshot();
        QVERIFY_THROWS_EXCEPTION(velto::hostdb::Error, velto::hostdb::createSqlite(path));
        QCOMPARE(snapshot(), before);
        QVERIFY_THROWS_EXCEPTION(velto::hostdb::Error, velto::hostdb::openSqlite(path));
        QCOMPARE(snapshot(), before);
        try {
            velto::hostdb::createSqlite(path);
        } catch (const velto::hostdb::Error &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     path + QStringLiteral(" is not a VELTO host database (the host did not create it); it was left unchanged"));
        }
    }

    // The files beside the main one pass the same check before anything is written: another
    // application's file where a schema's file belongs is refused by name, and nothing of the
    // host database is created or changed, whether it is new or already there.
    void foreignSchemaFileRefused_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<bool>("existing");   // the host database is already there
        QTest::addColumn<QByteArray>("sql");   // builds the foreign file with SQLite when set
        const QByteArray database = QByteArrayLiteral("PRAGMA journal_mode = WAL; CREATE TABLE contato (nome text); "
                                                      "INSERT INTO contato VALUES ('Ana');");
        for (const char *schema : {"velto_fis", "velto_ven", "velto_fin", "velto_pcp", "velto_mat"}) {
            QTest::addRow("new host database, %s", schema) << QString::fromLatin1(schema) << false << database;
            QTest::addRow("existing host database, %s", schema) << QString::fromLatin1(schema) << true << database;
        }
        QTest::newRow("new host database, text file") << QStringLiteral("velto_ven") << false << QByteArray();
        QTest::newRow("existing host database, another application's id")
            << QStringLiteral("velto_fis") << true << QByteArrayLiteral("PRAGMA application_id = 42; CREATE TABLE empresa (x);");
    }
    void foreignSchemaFileRefused()
    {
        QFETCH(QString, schema);
        QFETCH(bool, existing);
        QFETCH(QByteArray, sql);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.db"));
        if (existing)
            velto::test::copySeededSqlite(path);
        const QString sibling = path + QLatin1Char('.') + schema + QStringLiteral(".db");
        QFile::remove(sibling);
        if (!sql.isEmpty()) {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(sibling.toUtf8().constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            QFile f(sibling);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArrayLiteral("nome;cidade\nAna;Cuiabá\n").repeated(20));
        }
        const auto snapshot = [&] {
            QStringList state;
            for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
                QFile f(dir.filePath(name));
                f.open(QIODevice::ReadOnly);
                state << name + u' '
                             + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
            }
            return state;
        };
        const QStringList before = snapshot();
        const QString expected =
            sibling + QStringLiteral(" is not a VELTO host database (the host did not create it); it was left unchanged");
        QString message;
        try {
            velto::hostdb::createSqlite(path);
        } catch (const velto::hostdb::Error &e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, expected);
        QCOMPARE(snapshot(), before);
        if (existing) {
            message.clear();
            try {
                sqlite3_close_v2(velto::hostdb::openSqlite(path));
            } catch (const velto::hostdb::Error &e) {
                message = QString::fromUtf8(e.what());
            }
            QCOMPARE(message, expected);
            QCOMPARE(snapshot(), before);
        }
    }

    // A creation that stopped half-way (the files carry the kit's number, the tables are not
    // all there) is the kit's own: the next start completes it.
    void halfCreatedDatabaseCompleted()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.db"));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "PRAGMA application_id = 1447382100", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        QFile sibling(path + QStringLiteral(".velto_ven.db"));
        QVERIFY(sibling.open(QIODevice::WriteOnly));   // created, still empty
        sibling.close();
        velto::hostdb::createSqlite(path);
        db = velto::hostdb::openSqlite(path);
        const auto counts = velto::test::sqliteRows(db, QLatin1String(kCounts));
        sqlite3_close_v2(db);
        QCOMPARE(counts.value(0).value(0), QStringLiteral("4"));
    }

    // A database the kit made before it marked its files keeps working and gets the mark;
    // an empty file is a new database.
    void kitDatabasesAreRecognised_data()
    {
        QTest::addColumn<bool>("unmarked");
        QTest::newRow("made before the mark") << true;
        QTest::newRow("empty file") << false;
    }
    void kitDatabasesAreRecognised()
    {
        QFETCH(bool, unmarked);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("host.db"));
        if (unmarked) {
            velto::test::copySeededSqlite(path);
            sqlite3 *db = velto::hostdb::openSqlite(path);
            for (const char *schema : {"main", "velto_fis", "velto_ven", "velto_fin", "velto_pcp", "velto_mat"})
                velto::test::sqliteRows(db, QStringLiteral("PRAGMA %1.application_id = 0").arg(QLatin1String(schema)));
            sqlite3_close_v2(db);
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        velto::hostdb::createSqlite(path);
        sqlite3 *db = velto::hostdb::openSqlite(path);
        const auto counts = velto::test::sqliteRows(db, QLatin1String(kCounts));
        QStringList ids;
        for (const char *schema : {"main", "velto_fis", "velto_ven", "velto_fin", "velto_pcp", "velto_mat"})
            ids << velto::test::sqliteRows(db, QStringLiteral("PRAGMA %1.application_id").arg(QLatin1String(schema))).value(0).value(0);
        sqlite3_close_v2(db);
        QCOMPARE(counts.value(0).value(0), QStringLiteral("4"));
        QCOMPARE(ids, QStringList(6, QString::number(0x56454c54)));
    }

    // The kit goes only into a database of its own.
    void foreignPostgresRefused()
    {
        if (!velto::test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        auto host = velto::test::HostConnection::open(Dialect::PostgreSQL);
        host->exec(QStringLiteral("CREATE TABLE contato (nome text)"));
        QVERIFY_THROWS_EXCEPTION(velto::hostdb::Error, velto::hostdb::createPostgres(host->pg()));
        QCOMPARE(host->column(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'velto%'")),
                 QStringList{QStringLiteral("0")});
    }

    void sessionTableIsPerConnection_data() { velto::test::addBackendRows(); }
    void sessionTableIsPerConnection()
    {
        VELTO_FETCH_DIALECT(dialect);
        TwoSessions s(dialect);
        s.rows(1, QStringLiteral("insert into velto.velto_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', 1)"));
        s.rows(1, QStringLiteral("insert into velto.velto_session (name, c_value, n_value) values ('*BDE*SERVER NAME', 'X', 2)"));
        s.rows(2, QStringLiteral("insert into velto.velto_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '3', 1)"));
        QCOMPARE(s.rows(1, QStringLiteral("select name, c_value from velto.velto_session order by n_value")),
                 (QList<QStringList>{{QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2")},
                                     {QStringLiteral("*BDE*SERVER NAME"), QStringLiteral("X")}}));
        QCOMPARE(s.rows(2, QStringLiteral("select c_value from velto.velto_session")),
                 (QList<QStringList>{{QStringLiteral("3")}}));
        // A delete in one session leaves the other's rows alone.
        s.rows(1, QStringLiteral("delete from velto.velto_session where name like '*BDE*%'"));
        QCOMPARE(s.value(1, QStringLiteral("select count(*) from velto.velto_session")), QStringLiteral("0"));
        QCOMPARE(s.value(2, QStringLiteral("select count(*) from velto.velto_session")), QStringLiteral("1"));
    }

    void empresaIsPerConnection_data() { velto::test::addBackendRows(); }
    void empresaIsPerConnection()
    {
        VELTO_FETCH_DIALECT(dialect);
        TwoSessions s(dialect);
        QCOMPARE(s.empresa(1), QStringLiteral("1"));   // the default company until set
        s.setEmpresa(1, QStringLiteral("2"));
        QCOMPARE(s.empresa(1), QStringLiteral("2"));
        QCOMPARE(s.empresa(2), QStringLiteral("1"));
        s.setEmpresa(2, QStringLiteral("NULL"));
        QCOMPARE(s.empresa(2), QStringLiteral("<null>"));
        QCOMPARE(s.empresa(1), QStringLiteral("2"));
        s.setEmpresa(2, QStringLiteral("4.0"));       // bound as a float, as the library does
        QCOMPARE(s.empresa(2), QStringLiteral("4"));
    }

    void permissaoEmpresa_data() { velto::test::addBackendRows(); }
    void permissaoEmpresa()
    {
        VELTO_FETCH_DIALECT(dialect);
        auto kit = Kit::create(dialect);
        const QString sql = QStringLiteral("select codigo_empresa, %1 from velto_fis.empresa order by codigo_empresa")
                                .arg(kit->routine(QStringLiteral("VELTO.PERMISSAO_EMPRESA"), QStringLiteral("codigo_empresa")));
        QCOMPARE(kit->rows(sql), (QList<QStringList>{{"1", "1"}, {"2", "1"}, {"3", "0"}, {"4", "1"}}));
        QCOMPARE(kit->value(QStringLiteral("select ") + kit->routine(QStringLiteral("VELTO.PERMISSAO_EMPRESA"), QStringLiteral("99"))),
                 QStringLiteral("0"));
        QCOMPARE(kit->value(QStringLiteral("select ") + kit->routine(QStringLiteral("VELTO.PERMISSAO_EMPRESA"), QStringLiteral("2.0"))),
                 QStringLiteral("1"));
    }

    void setNlsParameters_data() { velto::test::addBackendRows(); }
    void setNlsParameters()
    {
        VELTO_FETCH_DIALECT(dialect);
        auto kit = Kit::create(dialect);
        if (dialect == Dialect::PostgreSQL) {
            kit->exec(QStringLiteral("SET datestyle = 'ISO, MDY'"));
            kit->rows(QStringLiteral("select ") + kit->routine(QStringLiteral("VELTO.SET_NLS_PARAMETERS"), {}));
            QCOMPARE(kit->value(QStringLiteral("show datestyle")), QStringLiteral("ISO, DMY"));
            const QString iso = kit->value(QStringLiteral("select count(*) from velto_ven.romaneio where data_saida = date '2026-12-15'"));
            QVERIFY(iso.toInt() >= 4);
            QCOMPARE(kit->value(QStringLiteral("select count(*) from velto_ven.romaneio where data_saida = '15/12/2026'")), iso);
            // A new session of the database reads dates day first without being told.
            PGconn *other = PQconnectdb(kit->pgConninfo().constData());
            const auto style = velto::test::pgRows(other, QStringLiteral("show datestyle"));
            PQfinish(other);
            QCOMPARE(style.value(0).value(0), QStringLiteral("ISO, DMY"));
        } else {
            QCOMPARE(kit->value(QStringLiteral("select ") + kit->routine(QStringLiteral("VELTO.SET_NLS_PARAMETERS"), {})),
                     QStringLiteral("<null>"));
        }
    }

    void mensagemErro_data()
    {
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        const QString unica = QStringLiteral("Registro já cadastrado: já existe um registro com a mesma chave (%1).");
        const QString obrig = QStringLiteral("Campo obrigatório não informado (%1).");
        const QList<QStringList> cases = {
            {"sqlite unique", "UNIQUE constraint failed: empresa.codigo_empresa", unica.arg("empresa.codigo_empresa")},
            {"pg unique", "ERROR:  duplicate key value violates unique constraint \"empresa_pkey\"\nDETAIL:  Key (codigo_empresa)=(1) already exists.",
             unica.arg("empresa_pkey")},
            {"oracle unique", "ORA-00001: unique constraint (VELTO_FIS.PK_EMPRESA) violated", unica.arg("VELTO_FIS.PK_EMPRESA")},
            {"sqlite not null", "NOT NULL constraint failed: romaneio.codigo_empresa", obrig.arg("romaneio.codigo_empresa")},
            {"pg not null", "null value in column \"codigo_empresa\" of relation \"romaneio\" violates not-null constraint",
             obrig.arg("codigo_empresa")},
            {"foreign key", "FOREIGN KEY constraint failed", "Operação não permitida: o registro está relacionado a outro cadastro."},
            {"oracle no data", "ORA-01403: no data found", "Nenhum registro encontrado."},
            {"pg no data", "query returned no rows", "Nenhum registro encontrado."},
            {"other passes", "no such table: velto_ven.romaneios", "no such table: velto_ven.romaneios"},
            {"accents pass", "Conexão perdida com o servidor", "Conexão perdida com o servidor"},
            {"empty passes", "", ""},
        };
        for (const Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            for (const QStringList &c : cases)
                QTest::newRow(qPrintable((d == Dialect::SQLite ? QStringLiteral("sqlite: ") : QStringLiteral("postgres: ")) + c[0]))
                    << d << c[1] << c[2];
        }
    }
    void mensagemErro()
    {
        VELTO_FETCH_DIALECT(dialect);
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        static std::unique_ptr<Kit> kits[2];
        auto &kit = kits[dialect == Dialect::SQLite ? 0 : 1];
        if (!kit)
            kit = Kit::create(dialect);
        QString literal = raw;
        literal.replace(QLatin1Char('\''), QLatin1String("''"));
        QString sql = QStringLiteral("select ") + kit->routine(QStringLiteral("velto.pkg_erro.mensagem_erro"), QLatin1Char('\'') + literal + QLatin1Char('\''));
        if (dialect == Dialect::PostgreSQL)
            sql.replace(QStringLiteral("('"), QStringLiteral("(E'")).replace(QStringLiteral("\n"), QStringLiteral("\\n"));
        else
            sql.replace(QStringLiteral("\n"), QStringLiteral("' || char(10) || '"));
        QCOMPARE(kit->value(sql), expected);
    }

    void mensagemErroOfRealViolation_data() { velto::test::addBackendRows(); }
    void mensagemErroOfRealViolation()
    {
        VELTO_FETCH_DIALECT(dialect);
        auto kit = Kit::create(dialect);
        QString message;
        try {
            kit->exec(QStringLiteral("insert into velto_fis.empresa (codigo_empresa, razao_social) values (1, 'Duplicada')"));
        } catch (const std::exception &e) {
            message = QString::fromUtf8(e.what()).trimmed();
        }
        QVERIFY(!message.isEmpty());
        message.replace(QLatin1Char('\''), QLatin1String("''"));
        const QString text = kit->value(QStringLiteral("select ") +
                                        kit->routine(QStringLiteral("velto.pkg_erro.mensagem_erro"), QLatin1Char('\'') + message + QLatin1Char('\'')));
        QVERIFY2(text.startsWith(QStringLiteral("Registro já cadastrado: já existe um registro com a mesma chave (")), qPrintable(text));
        QCOMPARE(kit->value(QStringLiteral("select coalesce(") +
                            kit->routine(QStringLiteral("velto.pkg_erro.mensagem_erro"), QStringLiteral("NULL")) + QStringLiteral(", 'nulo')")),
                 QStringLiteral("nulo"));
    }

    void formataCodRastreabilidade_data()
    {
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("sif");
        QTest::addColumn<QDate>("data");
        QTest::addColumn<QString>("expected");
        for (const Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            const QString p = d == Dialect::SQLite ? QStringLiteral("sqlite: ") : QStringLiteral("postgres: ");
            QTest::newRow(qPrintable(p + "plain")) << d << "1" << "4471" << QDate(2026, 12, 1) << "447101122601";
            QTest::newRow(qPrintable(p + "short sif, two-digit company")) << d << "12" << "33" << QDate(2027, 1, 9) << "003309012712";
            QTest::newRow(qPrintable(p + "floats")) << d << "2.0" << "2583.0" << QDate(2026, 2, 28) << "258328022602";
            QTest::newRow(qPrintable(p + "1899")) << d << "1" << "4471" << QDate(1899, 12, 30) << "447130129901";
            QTest::newRow(qPrintable(p + "long sif")) << d << "4" << "123456" << QDate(2026, 5, 5) << "12345605052604";
            QTest::newRow(qPrintable(p + "null sif")) << d << "1" << "NULL" << QDate(2026, 5, 5) << "<null>";
            QTest::newRow(qPrintable(p + "null date")) << d << "1" << "4471" << QDate() << "<null>";
        }
    }
    void formataCodRastreabilidade()
    {
        VELTO_FETCH_DIALECT(dialect);
        QFETCH(QString, empresa);
        QFETCH(QString, sif);
        QFETCH(QDate, data);
        QFETCH(QString, expected);
        static std::unique_ptr<Kit> kits[2];
        auto &kit = kits[dialect == Dialect::SQLite ? 0 : 1];
        if (!kit)
            kit = Kit::create(dialect);
        const QString date = data.isValid() ? kit->dateLiteral(data) : QStringLiteral("NULL");
        const QString call = kit->routine(QStringLiteral("velto_pcp.pkg_parametros.FORMATA_COD_RASTREABILIDADE"),
                                          QStringList{empresa, sif, date}.join(QLatin1String(", ")));
        QCOMPARE(kit->value(QStringLiteral("select ") + call), expected);
    }

    void formataFromSeededColumns()
    {
        if (!velto::test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        // The same lots give the same codes on both backends (dates come from the columns).
        QList<QStringList> results[2];
        for (const Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            auto kit = Kit::create(d);
            results[d == Dialect::SQLite ? 0 : 1] = kit->rows(
                QStringLiteral("select l.id_lote_entrada, %1 from velto_pcp.lote_entrada l "
                               "where l.id_lote_entrada < 200100 order by 1")
                    .arg(kit->routine(QStringLiteral("velto_pcp.pkg_parametros.FORMATA_COD_RASTREABILIDADE"),
                                      QStringLiteral("l.codigo_empresa, 4471, l.data_abate"))));
        }
        QVERIFY(results[0].size() > 20);
        QCOMPARE(results[0], results[1]);
    }

    void inconsistencias_data() { velto::test::addBackendRows(); }
    void inconsistencias()
    {
        VELTO_FETCH_DIALECT(dialect);
        auto kit = Kit::create(dialect);
        const QString grava = QStringLiteral("select ") + kit->routine(QStringLiteral("VELTO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia"), {});
        const QString zera = QStringLiteral("select ") + kit->routine(QStringLiteral("VELTO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia"), {});
        const QString count = QStringLiteral("select count(*) from velto_fis.inconsistencia_contabilizacao");
        QCOMPARE(kit->value(count), QStringLiteral("0"));
        kit->rows(grava);
        QCOMPARE(kit->value(count), QStringLiteral("4"));
        kit->rows(grava);   // writes the current list, not a second copy
        QCOMPARE(kit->value(count), QStringLiteral("4"));
        QCOMPARE(kit->value(QStringLiteral("select count(*) from velto_fis.inconsistencia_contabilizacao "
                                           "where length(descricao_erro) > 250")),
                 QStringLiteral("1"));
        // Tests steer the listing through the source table.
        kit->exec(QStringLiteral("delete from velto_fis.inconsistencia_origem where codigo_empresa = 2"));
        kit->rows(grava);
        QCOMPARE(kit->value(count), QStringLiteral("3"));
        kit->rows(zera);
        QCOMPARE(kit->value(count), QStringLiteral("0"));
    }

    // A kit template that another process still copies from stays; once that process has let
    // go, the next clean-up drops it. This process's own template stays throughout.
    void unusedTemplatesOnly()
    {
        if (!velto::test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        auto kit = Kit::create(Dialect::PostgreSQL);
        PGconn *server = velto::test::postgresAdmin();
        const QString old = QStringLiteral("velto_kit_old_%1").arg(QCoreApplication::applicationPid());
        const QString exists = QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(old);
        // Held before the template exists, so that no other test process's clean-up drops it.
        PGconn *other = PQconnectdb(qgetenv("VELTO_PG_CONNINFO").constData());
        const auto close = qScopeGuard([other] { PQfinish(other); });
        QCOMPARE(velto::test::pgRows(other, velto::test::kitTemplateLock("pg_advisory_lock_shared", old)).size(), 1);
        velto::test::pgRows(server, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(old));
        velto::test::pgRows(server, QStringLiteral("CREATE DATABASE %1").arg(old));
        const auto drop = qScopeGuard([&] { PQclear(PQexec(server, ("DROP DATABASE IF EXISTS " + old).toUtf8().constData())); });

        velto::test::dropUnusedKitTemplates();
        QCOMPARE(velto::test::pgRows(server, exists).value(0).value(0), QStringLiteral("1"));
        velto::test::pgRows(other, velto::test::kitTemplateLock("pg_advisory_unlock_shared", old));
        velto::test::dropUnusedKitTemplates();
        QCOMPARE(velto::test::pgRows(server, exists).value(0).value(0), QStringLiteral("0"));
        // The process's own template still gives new databases.
        QCOMPARE(Kit::create(Dialect::PostgreSQL)->value(QStringLiteral("select count(*) from velto_fis.empresa")),
                 QStringLiteral("4"));
    }

    void seedInvariants_data() { velto::test::addBackendRows(); }
    void seedInvariants()
    {
        VELTO_FETCH_DIALECT(dialect);
        auto kit = Kit::create(dialect);
        const QString today = kit->dateLiteral(velto::hostdb::kitToday());
        const QString d15 = kit->dateLiteral(QDate(2026, 12, 15));
        const QString d1899 = kit->dateLiteral(QDate(1899, 12, 30));
        auto v = [&kit](const QString &sql) { return kit->value(sql).toLongLong(); };

        QVERIFY(v(QStringLiteral("select count(*) from velto_fis.empresa")) >= 3);
        QCOMPARE(v(QStringLiteral("select count(*) from velto_fis.permissao_empresa where permite = 0")), 1);
        QVERIFY(v(QStringLiteral("select count(distinct data_saida) from velto_ven.romaneio")) >= 3);
        QVERIFY(v(QStringLiteral("select count(*) from velto_ven.romaneio where data_saida = %1").arg(today)) >= 2);
        QVERIFY(v(QStringLiteral("select count(*) from velto_ven.romaneio where data_saida = %1 and codigo_empresa = 1").arg(d15)) >= 2);
        QVERIFY(v(QStringLiteral("select count(*) from velto_ven.romaneio where carregamento is null")) >= 1);
        QVERIFY(v(QStringLiteral("select count(*) from velto_ven.linha where origem = 'M'")) >= 1);
        QVERIFY(v(QStringLiteral("select count(*) from velto_ven.linha where origem <> 'M'")) >= 1);
        QVERIFY(v(QStringLiteral("select count(*) from velto_ven.produto where sequencial_linha is null")) >= 1);

        // Lots of the demo load list: every kind the report's two branches know.
        const QString lots = QStringLiteral(
            "select count(*) from velto_pcp.lote_entrada l join velto_ven.item_pedido_lote il on il.id_item_pedido_lote = l.id_item_pedido_lote "
            "join velto_ven.item_pedido ip on ip.sequencial_item_pedido = il.sequencial_item_pedido "
            "join velto_ven.pedido p on p.sequencial_pedido = ip.sequencial_pedido "
            "left join velto_pcp.recepcao_item_rastreado ri on ri.id_recepcao_item_rastreado = l.id_rastreio_origem "
            "left join velto_ven.recepcao_produto rp on rp.id_recepcao_produto = ri.id_recepcao_produto "
            "where p.sequencial_romaneio = 1001 and ");
        QVERIFY(v(lots + QStringLiteral("rp.utiliza_rastreabilidade_abate = 1")) >= 5);
        QVERIFY(v(lots + QStringLiteral("rp.utiliza_rastreabilidade_abate = 0")) >= 1);
        QVERIFY(v(lots + QStringLiteral("ri.data_producao is null and l.id_rastreio_origem is not null")) >= 1);
        QVERIFY(v(lots + QStringLiteral("l.id_rastreio_origem is null and l.id_recepcao_origem is not null")) >= 1);
        QVERIFY(v(lots + QStringLiteral("l.id_rastreio_origem is null and l.id_recepcao_origem is null")) >= 1);
        QVERIFY(v(lots + QStringLiteral("l.data_abate = %1").arg(d1899)) >= 1);
        QVERIFY(v(lots + QStringLiteral("l.data_abate is null and l.data_impressa is not null")) >= 1);
        QVERIFY(v(lots + QStringLiteral("l.data_abate is null and l.data_impressa is null")) >= 1);
        // An order lot without an entry lot.
        QVERIFY(v(QStringLiteral("select count(*) from velto_ven.item_pedido_lote il where not exists "
                                 "(select 1 from velto_pcp.lote_entrada l where l.id_item_pedido_lote = il.id_item_pedido_lote)")) >= 1);

        // The big load list: some 150 lines over several pages.
        const qint64 groups = v(QStringLiteral(
            "select count(*) from (select distinct l.sequencial_produto, l.data_abate, l.id_rastreio_origem, l.id_recepcao_origem "
            "from velto_pcp.lote_entrada l join velto_ven.item_pedido_lote il on il.id_item_pedido_lote = l.id_item_pedido_lote "
            "join velto_ven.item_pedido ip on ip.sequencial_item_pedido = il.sequencial_item_pedido "
            "join velto_ven.pedido p on p.sequencial_pedido = ip.sequencial_pedido where p.sequencial_romaneio = 1003) g"));
        QCOMPARE(groups, 150);
        QVERIFY(v(QStringLiteral("select count(*) from velto_ven.romaneio where sequencial_romaneio = 1003 and data_saida = %1").arg(today)) == 1);

        // Codes are integers: concatenated they read "(1)", not "(1.0)".
        QCOMPARE(kit->value(QStringLiteral("select '(' || codigo_empresa || ') ' || nome_fantasia from velto_fis.empresa where codigo_empresa = 1")),
                 QStringLiteral("(1) FRIGOVALE"));
        QCOMPARE(kit->value(QStringLiteral("select sum(peso) from velto_ven.item_pedido_lote where id_item_pedido_lote < 0")),
                 QStringLiteral("<null>"));
    }

    void seedIsTheSameOnBothBackends()
    {
        if (!velto::test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        auto lite = Kit::create(Dialect::SQLite);
        auto pg = Kit::create(Dialect::PostgreSQL);
        // Dates as day numbers on both sides, weights rounded to grams.
        const QString liteSql = QStringLiteral(
            "select l.id_lote_entrada, l.id_item_pedido_lote, coalesce(l.id_rastreio_origem, -1), coalesce(l.id_recepcao_origem, -1), "
            "coalesce(cast(l.data_abate as integer), -1), coalesce(cast(round(l.data_etiqueta * 1440) as integer), -1), "
            "cast(round(il.peso * 1000) as integer), coalesce(l.certificado_sanitario, '') "
            "from velto_pcp.lote_entrada l join velto_ven.item_pedido_lote il on il.id_item_pedido_lote = l.id_item_pedido_lote order by 1");
        const QString pgSql = QStringLiteral(
            "select l.id_lote_entrada, l.id_item_pedido_lote, coalesce(l.id_rastreio_origem, -1), coalesce(l.id_recepcao_origem, -1), "
            "coalesce(l.data_abate - date '1899-12-30', -1), "
            "coalesce(round(extract(epoch from l.data_etiqueta - timestamp '1899-12-30') / 60)::bigint, -1), "
            "round(il.peso * 1000)::bigint, coalesce(l.certificado_sanitario, '') "
            "from velto_pcp.lote_entrada l join velto_ven.item_pedido_lote il on il.id_item_pedido_lote = l.id_item_pedido_lote order by 1");
        const auto a = lite->rows(liteSql);
        const auto b = pg->rows(pgSql);
        QVERIFY(a.size() > 500);
        QCOMPARE(a, b);
    }

    void roleFromDeploymentSetting()
    {
        if (!velto::test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        qputenv("VELTO_ROLE_PASSWORD", "K7Q2M9X4B8N1V6C3Z5L0P2R7T9W4Y");
        auto kit = Kit::create(Dialect::PostgreSQL);
        qunsetenv("VELTO_ROLE_PASSWORD");
        QCOMPARE(kit->rows(QStringLiteral("select rolcanlogin::text, has_schema_privilege('velto_user', 'velto_ven', 'USAGE')::text, "
                                          "has_table_privilege('velto_user', 'velto_fis.inconsistencia_contabilizacao', 'DELETE')::text "
                                          "from pg_roles where rolname = 'velto_user'")),
                 (QList<QStringList>{{"true", "true", "true"}}));
        // Stored as a hash: the password itself never reached the server.
        QCOMPARE(kit->value(QStringLiteral("select (rolpassword like 'SCRAM-SHA-256$%')::text from pg_authid where rolname = 'velto_user'")),
                 QStringLiteral("true"));
        kit->exec(QStringLiteral("SET ROLE velto_user"));
        QCOMPARE(kit->value(QStringLiteral("select count(*) from velto_fis.empresa")), QStringLiteral("4"));
        kit->exec(QStringLiteral("RESET ROLE"));
    }

    void generator_data() { velto::test::addBackendRows(); }
    void generator()
    {
        VELTO_FETCH_DIALECT(dialect);
        auto kit = Kit::create(dialect);
        const qint64 before = kit->value(QStringLiteral("select count(*) from velto_ven.item_pedido_lote")).toLongLong();
        const auto g = dialect == Dialect::SQLite ? velto::hostdb::generateLoadListSqlite(kit->sqlite(), 2503)
                                                  : velto::hostdb::generateLoadListPostgres(kit->pg(), 2503);
        QCOMPARE(g.lots, 2503);
        const QString r = QString::number(g.sequencialRomaneio);
        const QString join = QStringLiteral(
            " from velto_ven.item_pedido_lote il join velto_ven.item_pedido ip on ip.sequencial_item_pedido = il.sequencial_item_pedido "
            "join velto_ven.pedido p on p.sequencial_pedido = ip.sequencial_pedido "
            "left join velto_pcp.lote_entrada l on l.id_item_pedido_lote = il.id_item_pedido_lote where p.sequencial_romaneio = ") + r;
        QCOMPARE(kit->value(QStringLiteral("select count(*)") + join).toLongLong(), 2503);
        QCOMPARE(kit->value(QStringLiteral("select count(l.id_lote_entrada)") + join).toLongLong(), 2503);
        QCOMPARE(kit->value(QStringLiteral("select count(l.id_rastreio_origem)") + join).toLongLong(), g.tracedLots);
        QCOMPARE(g.tracedLots, 2003);   // four lots in five
        QCOMPARE(kit->value(QStringLiteral("select count(*) from velto_ven.item_pedido_lote")).toLongLong(), before + 2503);
        QCOMPARE(kit->value(QStringLiteral("select codigo_empresa from velto_ven.romaneio where sequencial_romaneio = ") + r),
                 QStringLiteral("1"));
        // A second one continues the numbering.
        const auto g2 = dialect == Dialect::SQLite ? velto::hostdb::generateLoadListSqlite(kit->sqlite(), 10, 2)
                                                   : velto::hostdb::generateLoadListPostgres(kit->pg(), 10, 2);
        QCOMPARE(g2.sequencialRomaneio, g.sequencialRomaneio + 1);
    }
};

QTEST_GUILESS_MAIN(HostDbTest)
#include "tst_hostdb.moc"
