// velto-host sql end to end: the built program, run as an integrator runs it.

#include "KitFixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using velto::db::Dialect;

namespace {

struct Result {
    int status = -1;
    QString out;
    QString err;
    QStringList lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

Result run(const QStringList &args, const QString &workDir = {})
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(VELTO_BINARY_DIR "/host/velto-host"), QStringList{QStringLiteral("sql")} + args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class SqlCommandTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<velto::test::Kit> m_pgKit;

    // The connection arguments of a backend, creating its database once.
    QStringList target(Dialect dialect)
    {
        if (dialect == Dialect::SQLite)
            return {QStringLiteral("--db"), m_dir.filePath(QStringLiteral("host.db"))};
        if (!m_pgKit)
            m_pgKit = velto::test::Kit::create(Dialect::PostgreSQL);
        return {QStringLiteral("--pg"), QString::fromUtf8(m_pgKit->pgConninfo())};
    }

private slots:
    void createsTheDatabaseOnFirstUse()
    {
        const QString path = m_dir.filePath(QStringLiteral("host.db"));
        QVERIFY(!QFile::exists(path));
        const Result r = run({QStringLiteral("--db"), path, QStringLiteral("select count(*) n from velto_fis.empresa")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QCOMPARE(r.lines().value(0).toUpper(), QStringLiteral("N"));
        QCOMPARE(r.lines().mid(1), QStringList{QStringLiteral("4")});
        QVERIFY(QFile::exists(path + QStringLiteral(".velto_pcp.db")));
    }

    void defaultPathIsTheCurrentFolder()
    {
        QTemporaryDir here;
        const Result r = run({QStringLiteral("select razao_social from velto_fis.empresa where codigo_empresa = 4")}, here.path());
        QCOMPARE(r.status, 0);
        QCOMPARE(r.lines().value(1), QStringLiteral("Frigorífico Boi Forte Ltda"));
        QVERIFY(QFile::exists(here.filePath(QStringLiteral("velto-host.db"))));
    }

    void typedRows_data() { velto::test::addBackendRows(); }
    void typedRows()
    {
        VELTO_FETCH_DIALECT(dialect);
        const Result r = run(target(dialect) + QStringList{
            QStringLiteral("--param"), QStringLiteral("romaneio=1001"),
            QStringLiteral("select r.sequencial_romaneio, r.data_saida, r.data, r.carregamento, p.peso_medio_caixa, p.descricao "
                           "from velto_ven.romaneio r, velto_ven.produto p "
                           "where r.sequencial_romaneio in (:romaneio, 1002) and p.codigo_produto = 101 "
                           "order by r.sequencial_romaneio")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QCOMPARE(r.lines().value(0).toUpper(),
                 QStringLiteral("SEQUENCIAL_ROMANEIO\tDATA_SAIDA\tDATA\tCARREGAMENTO\tPESO_MEDIO_CAIXA\tDESCRICAO"));
        QCOMPARE(r.lines().mid(1), (QStringList{
            QStringLiteral("1001\t15/12/2026\t14/12/2026 16:40:00\t2345\t18.4\tPicanha bovina resfriada"),
            QStringLiteral("1002\t15/12/2026\t14/12/2026 16:40:00\t\t18.4\tPicanha bovina resfriada")}));
    }

    void textParamAndOracleSql_data() { velto::test::addBackendRows(); }
    void textParamAndOracleSql()
    {
        VELTO_FETCH_DIALECT(dialect);
        const Result r = run(target(dialect) + QStringList{
            QStringLiteral("--param"), QStringLiteral("nome=Frigorífico Boi Forte Ltda"),
            QStringLiteral("select codigo_empresa from velto_fis.empresa where razao_social = :nome")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.lines().value(1), QStringLiteral("4"));
    }

    void failingStatement_data() { velto::test::addBackendRows(); }
    void failingStatement()
    {
        VELTO_FETCH_DIALECT(dialect);
        const Result r = run(target(dialect) + QStringList{QStringLiteral("select * from velto_ven.romaneios")});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QString());
        // The backend's own message, on one line of standard error.
        const QString expected = dialect == Dialect::SQLite ? QStringLiteral("no such table: velto_ven.romaneios")
                                                            : QStringLiteral("relation \"velto_ven.romaneios\" does not exist");
        QVERIFY2(r.err.contains(expected, Qt::CaseInsensitive), qPrintable(r.err));
    }

    void statementsWithoutRows_data() { velto::test::addBackendRows(); }
    void statementsWithoutRows()
    {
        VELTO_FETCH_DIALECT(dialect);
        const QStringList t = target(dialect);
        Result r = run(t + QStringList{QStringLiteral("delete from velto_fis.inconsistencia_origem where codigo_empresa = 1")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("3 row(s) affected\n"));
        r = run(t + QStringList{QStringLiteral("select count(*) n from velto_fis.inconsistencia_origem")});
        QCOMPARE(r.lines().value(1), QStringLiteral("1"));
    }

    void oracleStatement_data() { velto::test::addBackendRows(); }
    void oracleStatement()
    {
        VELTO_FETCH_DIALECT(dialect);
        const Result r = run(target(dialect) + QStringList{
            QStringLiteral("--param"), QStringLiteral("empresa=1"),
            QStringLiteral("select '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social, "
                           "nvl(VELTO.PERMISSAO_EMPRESA(codigo_empresa), 0) permitida from velto_fis.empresa "
                           "where codigo_empresa = :empresa")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.lines(), (QStringList{QStringLiteral("RAZAO_SOCIAL\tPERMITIDA"),
                                         QStringLiteral("( 01) Frigorífico Vale do Sepotuba Ltda\t1")}));
    }

    void usage()
    {
        const Result r = run({QStringLiteral("--param"), QStringLiteral("x"), QStringLiteral("select 1")});
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.contains(QStringLiteral("NAME=VALUE")));
    }
};

QTEST_GUILESS_MAIN(SqlCommandTest)
#include "tst_sqlcommand.moc"
