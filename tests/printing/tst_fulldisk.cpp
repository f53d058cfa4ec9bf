// Files written onto a full disk. A child process of this test writes the file under a
// file-size limit that cuts it near its end (SIGXFSZ ignored, so the write past the limit
// fails with EFBIG as one on a full disk fails with ENOSPC). The failure must carry the
// system's reason, the earlier file must stay as it was, and no temporary file may be left.
#include "db/Database.h"
#include "db/Query.h"
#include "frame/Application.h"
#include "printing/C_Print_Form5.h"
#include "printing/SpreadsheetWriter.h"
#include "printing/report/Report.h"
#include "support/TestBackends.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace velto;

namespace {

constexpr const char *kChildVariable = "VELTO_FULL_DISK_CHILD";

// --- the child: writes one file and says how it went on its standard output ----------------

// `rows` lots through the report form's exports, on an in-memory database of its own.
int childMain(const QString &kind, const QString &path, int rows)
{
    auto host = test::HostConnection::open(db::Dialect::SQLite);
    host->exec(QStringLiteral("create table lote(\"N\" integer, \"PRODUTO\" text, \"PESO\" real)"));
    host->exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                              "insert into lote select i, 'Produto ' || (i % 37) || ' cortes congelados', i * 1.25 "
                              "from n")
                   .arg(rows));
    db::Database database;
    database.adoptHandle(host->handle());
    QStringList messages;
    frame::Application::instance().setMessageScript([&messages](const frame::MessageRequest &m) {
        messages << m.text;
        return m.text.startsWith(QStringLiteral("O Arquivo informado já existe")) ? QMessageBox::Yes : QMessageBox::No;
    });
    db::Query query;
    query.setSqlText(QStringLiteral("select \"N\", \"PRODUTO\", \"PESO\" from lote order by \"N\""));
    query.open();
    QString outcome = QStringLiteral("written");
    try {
        if (kind == QLatin1String("pdf")) {
            report::Report report;
            report.setDataPipeline(&query);
            report.detail.height = 6;
            auto *text = report.detail.add<report::DBText>({0, 0, 60, 5});
            text->field = QStringLiteral("N");
            text->displayFormat = QStringLiteral("Lote 0");
            auto *product = report.detail.add<report::DBText>({62, 0, 100, 5});
            product->field = QStringLiteral("PRODUTO");
            printing::TF_Print_Form5 form;
            form.exportar_pdf(&report, path);
        } else if (kind == QLatin1String("excel2")) {
            printing::TF_Print_Form5 form;
            form.exportar_excel2(&query, path);
        } else {
            printing::XlsxWorkbook book(path, {QStringLiteral("Relatório")});
            int row = 0;
            for (query.first(); !query.eof(); query.next(), ++row) {
                book.writeNumber(0, row, query.field(0).asFloat());
                book.writeText(1, row, query.field(1).asString());
                book.writeNumber(2, row, query.field(2).asFloat());
                book.writeDate(3, row, 46000 + row % 400);
            }
            book.save();
        }
    } catch (const std::exception &e) {
        outcome = QStringLiteral("failed: ") + QString::fromUtf8(e.what());
    }
    database.releaseHandle();
    std::printf("%s\n", qPrintable(outcome));
    for (const QString &m : messages)
        std::printf("message: %s\n", qPrintable(m.simplified()));
    return 0;
}

// --- the test ---------------------------------------------------------------------------------

struct ChildResult {
    int status = -1;
    QString out;
    QString err;
};

// Runs this program as the child; `limitBytes` 0 means no limit.
ChildResult runChild(const QString &kind, const QString &path, int rows, qint64 limitBytes, const QString &tmpDir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), kind);
    env.insert(QStringLiteral("TMPDIR"), tmpDir);
    // Qt would make its runtime folder in TMPDIR otherwise.
    const QString runtime = QFileInfo(tmpDir).dir().filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    p.setProcessEnvironment(env);
    if (limitBytes > 0) {
        p.setChildProcessModifier([limitBytes] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(limitBytes), rlim_t(limitBytes)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    p.start(QCoreApplication::applicationFilePath(), {path, QString::number(rows)});
    ChildResult r;
    if (!p.waitForFinished(90000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A file as a failure must leave it: mode, inode and bytes.
QString fileState(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable");
    return QStringLiteral("mode %1 inode %2 sha1 %3")
        .arg(st.st_mode & 07777, 0, 8)
        .arg(st.st_ino)
        .arg(QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex()));
}

QStringList entries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void fileCutShort_data()
    {
        QTest::addColumn<QString>("kind");        // pdf: exportar_pdf; xlsx: the workbook; excel2: exportar_excel2
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cutPercent");      // how much of the whole file fits, in percent
        QTest::addColumn<qint64>("cutBytes");     // ... less these bytes
        QTest::newRow("PDF, last bytes") << "pdf" << "pdf" << 3000 << 100 << qint64(64);
        QTest::newRow("PDF, half") << "pdf" << "pdf" << 3000 << 50 << qint64(0);
        QTest::newRow("spreadsheet, last bytes") << "xlsx" << "xlsx" << 20000 << 100 << qint64(64);
        QTest::newRow("spreadsheet, half") << "xlsx" << "xlsx" << 20000 << 50 << qint64(0);
        QTest::newRow("spreadsheet export, last bytes") << "excel2" << "xlsx" << 20000 << 100 << qint64(64);
        // Rows that fit: a part that the library writes while packing is cut instead.
        QTest::newRow("small spreadsheet, last bytes") << "xlsx" << "xlsx" << 20 << 100 << qint64(64);
    }
    void fileCutShort()
    {
        QFETCH(QString, kind);
        QFETCH(QString, extension);
        QFETCH(int, rows);
        QFETCH(int, cutPercent);
        QFETCH(qint64, cutBytes);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        const QString tmp = dir.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(out) && QDir().mkpath(tmp));

        // The whole file, to know its size.
        const QString whole = dir.filePath(QStringLiteral("whole.") + extension);
        ChildResult r = runChild(kind, whole, rows, 0, tmp);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.startsWith(QLatin1String("written")), qPrintable(r.out + r.err));
        const qint64 size = QFileInfo(whole).size();

        // The earlier file, with a mode of its own.
        const QString target = QDir(out).filePath(QStringLiteral("relatorio.") + extension);
        {
            QFile earlier(target);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("the report exported last month\n");
        }
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QString before = fileState(target);
        const QStringList outBefore = entries(out);

        r = runChild(kind, target, rows, size * cutPercent / 100 - cutBytes, tmp);
        QCOMPARE(r.status, 0);
        if (kind == QLatin1String("excel2")) {
            // The export's own message; the reason goes to the log.
            QVERIFY2(r.out.startsWith(QLatin1String("written")), qPrintable(r.out));
            QVERIFY2(r.out.contains(QStringLiteral("message: Erro ao Gerar Arquivo!")), qPrintable(r.out));
            QVERIFY2(!r.out.contains(QStringLiteral("Exportação concluída!")), qPrintable(r.out));
            QVERIFY2(r.err.contains(QStringLiteral("File too large")), qPrintable(r.err));
        } else {
            QVERIFY2(r.out.startsWith(QLatin1String("failed: ")) && r.out.contains(QStringLiteral("File too large")),
                     qPrintable(r.out + r.err));
            QVERIFY2(!r.out.contains(QStringLiteral("Relatório exportado com sucesso")), qPrintable(r.out));
        }
        QCOMPARE(fileState(target), before);
        QCOMPARE(entries(out), outBefore);
        QCOMPARE(entries(tmp), QStringList());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildVariable) && argc == 3)
        return childMain(qEnvironmentVariable(kChildVariable), QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]));
    TestFullDisk test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fulldisk.moc"
