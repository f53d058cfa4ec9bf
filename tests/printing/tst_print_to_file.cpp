// Printing to a file from the print dialog: the name and folder the dialog offers. A process of
// its own, since the folder used last is remembered for the rest of the session.
#include "frame/Application.h"
#include "printing/report/Report.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace velto;
using namespace velto::report;

namespace {
QString run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}
} // namespace

class TestPrintToFile : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // Printing to a file from the print dialog: the file offered is named after the report's
    // title, in the user's documents folder; once a file was printed, its folder is offered.
    // The title is also the printed document's name.
    void printToFileProposesTheTitle()
    {
        // A home of our own, so that the documents folder is known and exists.
        const QString home = dir.filePath(QStringLiteral("home"));
        const QString documents = QDir(home).filePath(QStringLiteral("Documentos"));
        QVERIFY(QDir().mkpath(documents));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/.config")));
        QFile dirs(home + QStringLiteral("/.config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
        dirs.close();
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            if (oldConfig.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", oldConfig);
            frame::Application::instance().setModalScript({});
        });
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents);

        QVERIFY(dir.isValid());
        Report report;
        report.detail.height = 6;
        report.detail.add<Label>({0, 0, 60, 5})->text = QStringLiteral("Romaneio 1001");
        const QString title = QStringLiteral("R206 - Relatório de Embarque Rastreabilidade - romaneio 1001");
        report.title = title;
        report.DeviceType = QStringLiteral("Printer");
        report.AllowPrintToFile = true;
        const QString elsewhere = dir.filePath(QStringLiteral("arquivo"));
        QVERIFY(QDir().mkpath(elsewhere));
        const QString target = QDir(elsewhere).filePath(QStringLiteral("impresso.pdf"));
        QFile::remove(target);

        QStringList proposals;
        QString docName;
        const auto proposal = [&](QDialog *d) {
            // What the user sees once the dialog is up.
            d->show();
            QCoreApplication::processEvents();
            auto *field = d->findChild<QLineEdit *>(QStringLiteral("filename"));
            proposals << (field ? QDir::fromNativeSeparators(field->text()) : QStringLiteral("<no file field>"));
            return field;
        };
        frame::Application::instance().setModalScript([&](QDialog *d) {
            auto *dialog = qobject_cast<QPrintDialog *>(d);
            QLineEdit *field = proposal(d);
            auto *printers = d->findChild<QComboBox *>(QStringLiteral("printers"));
            if (!dialog || !field || !printers)
                return int(QDialog::Rejected);
            docName = dialog->printer()->docName();
            // The user picks the file printer and another folder, and prints.
            printers->setCurrentIndex(printers->count() - 1);
            field->setText(target);
            dialog->accept();
            return dialog->result();
        });
        report.Print();
        QCOMPARE(docName, title);
        QVERIFY(QFileInfo(target).size() > 0);
        const QString info = run(QStringLiteral("pdfinfo"), {target});
        QVERIFY2(info.contains(QStringLiteral("Title:           ") + title), qPrintable(info));

        frame::Application::instance().setModalScript([&](QDialog *d) {
            proposal(d);
            d->reject();
            return int(QDialog::Rejected);
        });
        QVERIFY_THROWS_EXCEPTION(frame::Abort, report.Print());
        QCOMPARE(proposals, (QStringList{QDir(documents).filePath(title + QStringLiteral(".pdf")),
                                         QDir(elsewhere).filePath(title + QStringLiteral(".pdf"))}));
    }

};

QTEST_MAIN(TestPrintToFile)
#include "tst_print_to_file.moc"
