// Every tool of the repository answers --help with its usage and does nothing else: no
// database, no file, in the folder it runs in. The host-database generator also refuses a
// command line it cannot read before it writes anything.
#include "HostProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The defaults describe a program that did not end: not finished, and a status no test accepts.
struct Run {
    bool finished = false;
    int status = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &args, const QString &workDir)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(program, args);
    Run r;
    // False both when the program cannot be started and when it has not ended within 60,000 ms of
    // being started.
    r.finished = p.waitForStarted() && p.waitForFinished(60000);
    if (!r.finished) {
        // Killed and waited for here, so that the process is gone before the caller's temporary
        // folder is removed.
        p.kill();
        p.waitForFinished();
    }
    // exitCode() means nothing after a crash, so a crash becomes -1, which differs from the 0 and
    // 2 the tests expect. The callers check finished before they look at the status.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString built(const QString &relative)
{
    // The folder comes from the environment. An unset variable reads as empty, and the path would
    // then start at the root, so VELTO_BINARY_DIR has to be set for the test.
    return qEnvironmentVariable("VELTO_BINARY_DIR") + u'/' + relative;
}

QString source(const QString &relative)
{
    return qEnvironmentVariable("VELTO_SOURCE_DIR") + u'/' + relative;
}

QStringList contents(const QString &dir)
{
    // Hidden entries count too, so a dot file left behind is found. Without NoDotAndDotDot the
    // list would not be empty even for an empty folder.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Both tests start a tool in a new, empty temporary folder and list that folder afterwards. Help
// must end with 0 and its usage on standard output; a refusal must end with 2 and its usage on
// standard error.
class TestToolsHelp : public QObject
{
    Q_OBJECT
private slots:
    void help_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("benchmark");   // built only with the benchmarks
        const QStringList help{QStringLiteral("--help")};
        const QString host = velto::test::hostProgram();
        QTest::newRow("velto-host") << host << help << false;
        QTest::newRow("velto-host -h") << host << QStringList{QStringLiteral("-h")} << false;
        // These forms have a help of their own: the option follows the form's name instead of
        // standing alone.
        for (const char *form : {"sql", "r206", "services"})
            QTest::addRow("velto-host %s", form) << host << QStringList{QString::fromLatin1(form), QStringLiteral("--help")}
                                                 << false;
        QTest::newRow("velto-hostdb-generate") << built(QStringLiteral("bench/hostdb/velto-hostdb-generate")) << help << false;
        QTest::newRow("velto-hostdb-generate -h") << built(QStringLiteral("bench/hostdb/velto-hostdb-generate"))
                                                  << QStringList{QStringLiteral("-h")} << false;
        QTest::newRow("velto-catalog-gen") << built(QStringLiteral("services/velto-catalog-gen")) << help << false;
        for (const char *area : {"dialect", "datefmt", "formatfloat", "numedit", "lookup", "session", "soap_reader"})
            QTest::addRow("fuzz_%s", area) << built(QStringLiteral("fuzz/fuzz_%1").arg(QLatin1String(area))) << help << false;
        // Scripts are run from the source folder, as they are not built.
        for (const char *script : {"scripts/demo", "scripts/test", "scripts/bench", "scripts/pg-cluster", "scripts/install-deps",
                                   "scripts/install-bench-deps", "scripts/package", "scripts/docs-images", "bench/run",
                                   "bench/soak/run", "bench/fuzz/run", "bench/dialect/compare_sqlglot.py",
                                   "tests/faults/pg-fault"})
            QTest::newRow(script) << source(QString::fromLatin1(script)) << help << false;
        for (const char *bench : {"db_overhead/bench_db_overhead", "dialect/bench_dialect", "dialect/bench_r206_query",
                                  "lookup/bench_lookup_search", "r206/bench_r206", "report/bench_report",
                                  "soap/bench_soap", "startup/bench_startup", "xlsx/bench_xlsx"})
            QTest::newRow(bench) << built(QStringLiteral("bench/") + QLatin1String(bench)) << help << true;
    }
    void help()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(bool, benchmark);
        // Only rows marked as benchmarks may be skipped. Another program that is not there fails
        // at the next check, since isExecutable() is false for a missing file.
        if (benchmark && !QFileInfo::exists(program))
            QSKIP("the benchmarks are not built here (VELTO_BUILD_BENCH=OFF)");
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const Run r = run(program, args, dir.path());
        QVERIFY2(r.finished, "did not end");
        QVERIFY2(r.status == 0, qPrintable(QStringLiteral("exit %1: %2").arg(r.status).arg(r.err)));
        QVERIFY2(r.out.contains(QLatin1String("Usage:")), qPrintable(r.out));
        QCOMPARE(contents(dir.path()), QStringList{});
    }

    void hostdbGenerate_refusesWithoutWriting_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("option without its value") << QStringList{QStringLiteral("--lots")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--verbose")};
        QTest::newRow("stray word") << QStringList{QStringLiteral("now")};
        // The first option is complete and the error comes after it, so the whole line has to be
        // read before anything is written.
        QTest::newRow("value then a lone option") << QStringList{QStringLiteral("--lots"), QStringLiteral("10"),
                                                                  QStringLiteral("--db")};
    }
    void hostdbGenerate_refusesWithoutWriting()
    {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const Run r = run(built(QStringLiteral("bench/hostdb/velto-hostdb-generate")), args, dir.path());
        QVERIFY(r.finished);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QLatin1String("Usage:")), qPrintable(r.err));
        QCOMPARE(contents(dir.path()), QStringList{});
    }
};

QTEST_MAIN(TestToolsHelp)
#include "tst_tools_help.moc"
