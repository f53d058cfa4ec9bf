// velto-host as the ERP's stand-in: which databases it takes, and what it leaves in the
// session table.

#include "HostProgram.h"
#include "KitFixture.h"

#include "host/SessionParameters.h"

#include <QCryptographicHash>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using velto::db::Dialect;
using velto::test::ProgramResult;
using velto::test::runHostProgram;

namespace {

// The keywords a connection string sets, with their values.
QMap<QString, QString> conninfoValues(const QString &conninfo)
{
    QMap<QString, QString> out;
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        out.insert(QStringLiteral("<error>"), QString::fromUtf8(error));
        PQfreemem(error);
        return out;
    }
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (o->val && *o->val)
            out.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    }
    PQconninfoFree(options);
    return out;
}

// What a refusal must leave of a file: its kind, mode, inode and bytes.
QString fileState(const QString &path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    QString kind = S_ISREG(st.st_mode)    ? QStringLiteral("file")
                   : S_ISFIFO(st.st_mode) ? QStringLiteral("fifo")
                   : S_ISCHR(st.st_mode)  ? QStringLiteral("character device")
                                          : QStringLiteral("other");
    QString state = QStringLiteral("%1 mode %2 inode %3").arg(kind).arg(st.st_mode & 07777, 0, 8).arg(st.st_ino);
    if (S_ISREG(st.st_mode)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            state += u' ' + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
    }
    return state;
}

QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// velto-host in a process whose files may not grow past `limitBytes`: a write past it fails
// with EFBIG ("File too large"), as one on a full disk fails with ENOSPC.
ProgramResult runHostWithFileLimit(const QStringList &args, qint64 limitBytes)
{
    QProcess p;
    p.setChildProcessModifier([limitBytes] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(limitBytes), rlim_t(limitBytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(velto::test::hostProgram(), args);
    ProgramResult r;
    if (!p.waitForFinished(60000)) {
        r.timedOut = true;
        p.kill();
        p.waitForFinished();
    }
    r.crashed = r.timedOut || p.exitStatus() != QProcess::NormalExit;
    r.status = r.crashed ? -1 : p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class HostCommandTest : public QObject
{
    Q_OBJECT

private slots:
    // Another application's SQLite file: refused by both forms, left byte for byte as it
    // was, nothing created beside it.
    void foreignDatabaseRefused_data()
    {
        QTest::addColumn<QStringList>("args");   // "%DB%" stands for the file
        QTest::newRow("host") << QStringList{QStringLiteral("--db"), QStringLiteral("%DB%"), QStringLiteral("--headless")};
        QTest::newRow("sql") << QStringList{QStringLiteral("sql"), QStringLiteral("--db"), QStringLiteral("%DB%"),
                                            QStringLiteral("select count(*) from contato")};
        QTest::newRow("r206") << QStringList{QStringLiteral("r206"), QStringLiteral("--db"), QStringLiteral("%DB%"),
                                             QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--romaneio"),
                                             QStringLiteral("1001"), QStringLiteral("--pdf"), QStringLiteral("r206.pdf")};
    }
    void foreignDatabaseRefused()
    {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("agenda.db"));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE contato (nome text); INSERT INTO contato VALUES ('Ana')", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        const auto snapshot = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u',') + u'|'
                   + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
        };
        const QString before = snapshot();
        args.replaceInStrings(QStringLiteral("%DB%"), path);
        const ProgramResult r = runHostProgram(args, dir.path());
        QVERIFY2(r.err.contains(QStringLiteral("is not a VELTO host database")), qPrintable(r.err));
        QCOMPARE(r.status, 1);
        QCOMPARE(snapshot(), before);
    }

    // velto-host r206: exit 0 only when the PDF was written; a file of an earlier run never
    // passes for a failed one.
    void r206Command_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QStringList list{QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--romaneio"),
                               QStringLiteral("1001")};
        QTest::newRow("certificate") << list + QStringList{"--rastreabilidade", "RR-1", "--emitido", "16/12/2026"} << 0
                                     << "R206 written to";
        QTest::newRow("origin check") << list + QStringList{"--layout", "conferencia"} << 0 << "R206 written to";
        QTest::newRow("refused company")
            << QStringList{"--company", "3", "--romaneio", "1006"} << 1
            << "R206 was not printed: R206: a empresa 3 não está entre as empresas permitidas ao usuário";
        QTest::newRow("no rows") << QStringList{"--company", "1", "--romaneio", "1007"} << 1
                                 << "R206 was not printed: Não há dados para a Impressão do Relatório!";
        QTest::newRow("bad date") << list + QStringList{"--emitido", "32/12/2026"} << 1 << "is not a date DD/MM/YYYY";
        // The header texts are single lines of at most 25 characters (code points).
        QTest::newRow("line break in the certificate")
            << list + QStringList{"--certificado", "CC-1\nCC-2"} << 1
            << "R206 was not printed: R206: \"Certificado nº\" holds a control character (U+000A)";
        QTest::newRow("escape in the traceability number")
            << list + QStringList{"--rastreabilidade", "RR\x1b[2J"} << 1
            << "R206 was not printed: R206: \"Rastreabilidade nº\" holds a control character (U+001B)";
        QTest::newRow("tab in the issue date") << list + QStringList{"--emitido", "16/12/2026\t"} << 1
                                               << "R206: \"Emitido em\" holds a control character (U+0009)";
        QTest::newRow("25 characters outside the BMP")
            << list + QStringList{"--rastreabilidade", QString::fromUcs4(U"\U0001D416").repeated(25), "--certificado",
                                  QString::fromUcs4(U"\U0001F404").repeated(25)}
            << 0 << "R206 written to";
        QTest::newRow("no load list") << QStringList{"--company", "1"} << 2 << "--romaneio is required";
        QTest::newRow("load list not a number") << QStringList{"--company", "1", "--romaneio", "abc"} << 2
                                                << "--romaneio needs a whole number";
        QTest::newRow("unknown layout") << list + QStringList{"--layout", "a4"} << 2 << "--layout is sif or conferencia";
    }
    void r206Command()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("host.db"));
        velto::test::copySeededSqlite(db);
        const QString pdf = dir.filePath(QStringLiteral("r206.pdf"));
        QFile stale(pdf);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("%PDF-1.4 of an earlier run");
        stale.close();
        const ProgramResult r = runHostProgram(QStringList{QStringLiteral("r206"), QStringLiteral("--db"), db} + args
                                               + QStringList{QStringLiteral("--pdf"), pdf});
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        if (status == 2)
            return;   // nothing ran
        // A refusal leaves the earlier file as it was; only a complete new PDF replaces it.
        QFile written(pdf);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        if (status == 0)
            QVERIFY(bytes.size() > 1000 && bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF"));
        else
            QCOMPARE(bytes, QByteArrayLiteral("%PDF-1.4 of an earlier run"));
    }

    // A refusal never touches the file named by --pdf: not an earlier certificate, not a
    // read-only file, not a pipe or a device node, not a database file named by mistake.
    void r206RefusalLeavesTheTarget_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("target");   // what --pdf names
        QTest::addColumn<QString>("message");
        const QStringList list{"--company", "1", "--romaneio", "1001"};
        QTest::newRow("company refused, earlier certificate")
            << QStringList{"--company", "3", "--romaneio", "1006"} << "file"
            << "R206: a empresa 3 não está entre as empresas permitidas ao usuário";
        QTest::newRow("no rows, read-only file") << QStringList{"--company", "1", "--romaneio", "1007"}
                                                 << "read-only file" << "Não há dados para a Impressão do Relatório!";
        QTest::newRow("bad date, named pipe") << list + QStringList{"--emitido", "32/12/2026"} << "fifo"
                                              << "is not a date DD/MM/YYYY";
        QTest::newRow("text too long, the kit's fiscal database")
            << list + QStringList{"--certificado", QString(26, u'9')} << "kit file" << "has more than 25 characters";
        if (::geteuid() == 0)   // only root makes device nodes
            QTest::newRow("no rows, device node") << QStringList{"--company", "1", "--romaneio", "1007"} << "device"
                                                  << "Não há dados para a Impressão do Relatório!";
    }
    void r206RefusalLeavesTheTarget()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, target);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("host.db"));
        velto::test::copySeededSqlite(db);
        QString pdf = dir.filePath(QStringLiteral("r206.pdf"));
        const QByteArray path = QFile::encodeName(pdf);
        if (target == QLatin1String("file") || target == QLatin1String("read-only file")) {
            QFile earlier(pdf);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("%PDF-1.4 certificate printed yesterday\n");
            earlier.close();
            QCOMPARE(::chmod(path.constData(), target == QLatin1String("file") ? 0640 : 0444), 0);
        } else if (target == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else if (target == QLatin1String("device")) {
            QCOMPARE(::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
        } else {
            pdf = db + QStringLiteral(".velto_fis.db");
        }
        const QString before = fileState(pdf);
        const QStringList entries = folderEntries(dir.path());
        const ProgramResult r = runHostProgram(QStringList{QStringLiteral("r206"), QStringLiteral("--db"), db} + args
                                               + QStringList{QStringLiteral("--pdf"), pdf});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(fileState(pdf), before);
        QCOMPARE(folderEntries(dir.path()), entries);
    }

    // A complete new PDF replaces the earlier file and keeps its mode.
    void r206ReplacesTheTargetWhenPrinted()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("host.db"));
        velto::test::copySeededSqlite(db);
        const QString pdf = dir.filePath(QStringLiteral("r206.pdf"));
        QFile earlier(pdf);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("%PDF-1.4 certificate printed yesterday\n");
        earlier.close();
        QCOMPARE(::chmod(QFile::encodeName(pdf).constData(), 0640), 0);
        const QStringList entries = folderEntries(dir.path());
        const ProgramResult r = runHostProgram(
            {QStringLiteral("r206"), QStringLiteral("--db"), db, QStringLiteral("--company"), QStringLiteral("1"),
             QStringLiteral("--romaneio"), QStringLiteral("1001"), QStringLiteral("--pdf"), pdf});
        QCOMPARE(r.status, 0);
        QVERIFY2(fileState(pdf).startsWith(QLatin1String("file mode 640 ")), qPrintable(fileState(pdf)));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished(30000));
        QCOMPARE(info.exitCode(), 0);
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("romaneio 1001")));
        QCOMPARE(folderEntries(dir.path()), entries);
    }

    // A disk that fills while the PDF is written: the print fails with the system's reason,
    // the earlier file stays as it was, and no temporary file is left beside it.
    void r206FullDiskKeepsTheEarlierFile_data()
    {
        QTest::addColumn<qint64>("shortBy");   // bytes the file may not reach, from its end
        QTest::newRow("last bytes") << qint64(64);
        QTest::newRow("last page") << qint64(8192);
    }
    void r206FullDiskKeepsTheEarlierFile()
    {
        QFETCH(qint64, shortBy);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("host.db"));
        velto::test::copySeededSqlite(db);
        // The load list of about 150 lines: a PDF larger than SQLite's shared-memory file,
        // which the limit must let through.
        const QStringList print{QStringLiteral("r206"), QStringLiteral("--db"), db, QStringLiteral("--company"),
                                QStringLiteral("1"), QStringLiteral("--romaneio"), QStringLiteral("1003"),
                                QStringLiteral("--pdf")};
        const QString probe = dir.filePath(QStringLiteral("probe.pdf"));
        const ProgramResult whole = runHostProgram(print + QStringList{probe});
        QCOMPARE(whole.status, 0);
        const qint64 size = QFileInfo(probe).size();
        QVERIFY2(size - shortBy > 40000, qPrintable(QString::number(size)));

        const QString pdf = dir.filePath(QStringLiteral("r206.pdf"));
        QFile earlier(pdf);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("%PDF-1.4 certificate printed yesterday\n");
        earlier.close();
        const QString before = fileState(pdf);
        const QStringList entries = folderEntries(dir.path());
        const ProgramResult r = runHostWithFileLimit(print + QStringList{pdf}, size - shortBy);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("R206 was not printed: ")) && r.err.contains(QStringLiteral("File too large")),
                 qPrintable(r.err));
        QCOMPARE(fileState(pdf), before);
        QCOMPARE(folderEntries(dir.path()), entries);
    }

    // The hand-over rows go to the plug-in or nowhere: a failed hand-over deletes them.
    void handOverRowsLeaveNoTrace_data()
    {
        QTest::addColumn<QString>("plugin");   // empty: the build's own; "%TEXT%": a file that is no library
        QTest::addColumn<int>("status");
        QTest::newRow("plug-in attached") << QString() << 0;
        QTest::newRow("plug-in missing") << QStringLiteral("/nonexistent/libvelto_r206.so") << 1;
        QTest::newRow("plug-in not loadable") << QStringLiteral("%TEXT%") << 1;
    }
    void handOverRowsLeaveNoTrace()
    {
        QFETCH(QString, plugin);
        QFETCH(int, status);
        if (!velto::test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        auto kit = velto::test::Kit::create(Dialect::PostgreSQL);
        QStringList args{QStringLiteral("--pg"), QString::fromUtf8(kit->pgConninfo()), QStringLiteral("--headless")};
        // Found but refused by the loader: the rows are written by then, and must go again.
        QTemporaryDir dir;
        if (plugin == QLatin1String("%TEXT%")) {
            plugin = dir.filePath(QStringLiteral("libvelto_r206.so"));
            QFile text(plugin);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a shared object\n");
        }
        if (!plugin.isEmpty())
            args << QStringLiteral("--plugin") << plugin;
        const ProgramResult r = runHostProgram(args);
        QCOMPARE(r.status, status);
        // Every session's rows: the table behind the per-session view.
        QCOMPARE(kit->value(QStringLiteral("select count(*) from velto.velto_session_data")), QStringLiteral("0"));
    }

    // The server name row: the connection string without any secret libpq knows of.
    void conninfoWithoutSecrets_data()
    {
        QTest::addColumn<QString>("conninfo");
        QTest::addColumn<QStringList>("secrets");   // keywords that must not appear
        QTest::newRow("password") << QStringLiteral("host=/tmp dbname=velto user=ana password=segredo")
                                  << QStringList{QStringLiteral("password")};
        QTest::newRow("sslpassword") << QStringLiteral("host=db.local dbname=velto sslmode=require sslpassword=segredo")
                                     << QStringList{QStringLiteral("sslpassword")};
        QTest::newRow("URI") << QStringLiteral("postgresql://ana:segredo@db.local:5433/velto?sslpassword=segredo2")
                             << QStringList{QStringLiteral("password"), QStringLiteral("sslpassword")};
        QTest::newRow("quote and backslash") << QStringLiteral("dbname='a\\'b\\\\' host=/tmp password='x y'")
                                             << QStringList{QStringLiteral("password")};
    }
    void conninfoWithoutSecrets()
    {
        QFETCH(QString, conninfo);
        QFETCH(QStringList, secrets);
        const QString written = velto::host::conninfoWithoutSecrets(conninfo);
        QVERIFY2(!written.contains(QStringLiteral("segredo")), qPrintable(written));
        // Everything else reads back unchanged.
        QMap<QString, QString> expected = conninfoValues(conninfo);
        for (const QString &secret : secrets)
            QVERIFY(expected.remove(secret) == 1);
        QCOMPARE(conninfoValues(written), expected);
    }
};

QTEST_GUILESS_MAIN(HostCommandTest)
#include "tst_hostcommand.moc"
