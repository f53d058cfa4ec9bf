// The catalog compiler refuses a broken catalog with the file, the line and the entry named,
// and writes nothing.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Both tests put the fixed header before a small body and run the generator as a separate process
// through compile(), then judge the exit code, the error stream and whether an output file exists.
class TestCatalogChecks : public QObject
{
    Q_OBJECT

private slots:
    void refused_data();
    void refused();
    void accepted();

private:
    // An exitCode of -1 means the catalog could not be written or the generator did not finish.
    // The tests expect 0 or 1, so either case fails them.
    struct Run {
        int exitCode;
        QString errors;
        bool wroteOutput;
    };
    Run compile(const QString &catalog);
    QTemporaryDir m_dir;
};

namespace {

const char header[] = "unit Broken\nrecords no\ntext string\nelements none\nnamespace a contract Some.Path\n"
                      "namespace b contract Other.Path\n";

} // namespace

TestCatalogChecks::Run TestCatalogChecks::compile(const QString &catalog)
{
    const QString input = m_dir.filePath(QStringLiteral("Broken.txt"));
    const QString output = m_dir.filePath(QStringLiteral("out.cpp"));
    // The directory is shared by all rows, so output left by an earlier run would be taken for
    // output of this one.
    QFile::remove(output);
    QFile f(input);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {-1, QStringLiteral("cannot write the catalog"), false};
    f.write(catalog.toUtf8());
    // Closing flushes the catalog to disk before the generator opens it.
    f.close();
    QProcess p;
    // The output path comes before the input path. With the variable unset nothing starts, and the
    // wait below returns false.
    p.start(qEnvironmentVariable("VELTO_CATALOG_GEN"), {output, input});
    if (!p.waitForFinished(30000))
        return {-1, QStringLiteral("the generator did not finish"), false};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError()), QFile::exists(output)};
}

void TestCatalogChecks::refused_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("property type not declared")
        << "class Foo a\n  Bar Missing ON\n" << "Broken.txt:8: class Foo, property Bar: type 'Missing' is not declared in the unit";
    QTest::newRow("type of another namespace")
        << "class Foo a\n  Bar Foo@b ON\n" << "Broken.txt:8: class Foo, property Bar: type 'Foo@b' is not declared in the unit";
    // Foo (namespace a) and Foo2 (namespace b) share the XML name Foo. The bare name is refused
    // although User itself is in namespace a.
    QTest::newRow("ambiguous XML name")
        << "class Foo a\nclass Foo2 b xml=Foo\nclass User a\n  F Foo ON\n"
        << "Broken.txt:10: class User, property F: type 'Foo' is ambiguous in the unit";
    QTest::newRow("class name twice")
        << "class Foo a\nclass Foo b\n" << "Broken.txt:8: class Foo: class name 'Foo' is used twice in the unit (line 7)";
    QTest::newRow("array without item type") << "array ArrayOfFoo a\n" << "Broken.txt:7: array ArrayOfFoo: an array needs its item type";
    QTest::newRow("array of nothing declared")
        << "array ArrayOfFoo a of Foo\n" << "Broken.txt:7: array ArrayOfFoo: type 'Foo' is not declared in the unit";
    QTest::newRow("type class without element class")
        << "class Foo2 a xml=Foo element=Foo\nclass Bar2 a xml=Bar\n"
        << "Broken.txt:8: class Bar2: the unit pairs every type class with an element class; element= is missing";
    QTest::newRow("enumeration without literals")
        << "enum Foo a :\n" << "Broken.txt:7: enum Foo: an enumeration without literals must be marked chosen";
    QTest::newRow("unknown flag") << "class Foo a\n  Bar string OX\n" << "Broken.txt:8: class Foo, property Bar: unknown flag 'X'";
    QTest::newRow("undeclared namespace") << "class Foo c\n" << "Broken.txt:7: namespace 'c' is not declared in the unit";
}

void TestCatalogChecks::refused()
{
    QFETCH(QString, body);
    QFETCH(QString, message);
    QString catalog = QString::fromLatin1(header) + body;
    // Only this row needs "elements all" in the header. It is picked by its tag, so the text here
    // must match the row name in refused_data().
    if (QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("type class without element class"))
        catalog.replace(QStringLiteral("elements none"), QStringLiteral("elements all"));
    const Run run = compile(catalog);
    QCOMPARE(run.exitCode, 1);
    // The message may stand among other output, hence contains() and not equality.
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    QVERIFY(!run.wroteOutput);
}

void TestCatalogChecks::accepted()
{
    // Two classes of one namespace and XML name, an enumeration chosen without literals and an
    // explicit class reference are all allowed.
    const Run run = compile(QString::fromLatin1(header)
                            + "enum Kind a chosen :\nclass Data a\n  schema schema R\nclass Data2 a xml=Data\n  schema schema R\n"
                              "class User a\n  First =Data ON\n  Second =Data2 ON\n  Kinds ArrayOfKind O\n"
                              "array ArrayOfKind a of Kind\n");
    QCOMPARE(run.exitCode, 0);
    // The error stream must stay empty too, so a mere warning also fails the test.
    QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
    QVERIFY(run.wroteOutput);
}

QTEST_GUILESS_MAIN(TestCatalogChecks)
#include "tst_catalog_checks.moc"
