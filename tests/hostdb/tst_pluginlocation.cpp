// Where velto-host finds the plug-in: an installed or copied tree uses its own, the build tree
// the build's, --plugin and VELTO_PLUGIN override both, and a missing one names every place
// that was looked at.

#include "KitFixture.h"

#include "host/PluginLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using velto::host::locatePlugin;
using velto::host::PluginNotFound;
using velto::host::PluginPlaces;

namespace {

const QString kPlugin = QStringLiteral("libvelto_r206.so");

// The plug-in's folder under the prefix as this build installs it ("lib/<arch>/velto").
QString installDir()
{
    // Read from the environment the test is started with, and empty when the variable is not set.
    return qEnvironmentVariable("VELTO_PLUGIN_INSTALL_DIR");
}

// Creates the folders on the way and then an empty file, which is enough where only the path is
// looked up and nothing is loaded. By default a failing QVERIFY2 leaves just this helper: the
// failure is recorded, but the calling test goes on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
}

// The status stays -1 unless the program ended normally, so a crash or a timeout cannot be taken
// for an exit code of 0 or 1.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// Runs `program` with `args`; VELTO_PLUGIN is set to `envPlugin`, or unset when it is empty.
Run run(const QString &program, const QStringList &args, const QString &envPlugin = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A VELTO_PLUGIN inherited from the caller's shell would override the search under test, so it
    // is taken out before the wanted value, if there is one, goes in.
    env.remove(QStringLiteral("VELTO_PLUGIN"));
    if (!envPlugin.isEmpty())
        env.insert(QStringLiteral("VELTO_PLUGIN"), envPlugin);
    p.setProcessEnvironment(env);
    p.start(program, args);
    // False also when the program could not be started. The second wait lets a killed child end
    // before the QProcess object is destroyed, and the empty Run returned carries status -1.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    // After a crash exitCode() has no valid meaning, so -1 takes its place.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class PluginLocationTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each of its data rows, so every one starts without
    // VELTO_PLUGIN. qgetenv returns an empty array both for an unset and for an empty variable;
    // m_hadEnv keeps the two apart for cleanup().
    void init()
    {
        m_savedEnv = qgetenv("VELTO_PLUGIN");
        m_hadEnv = qEnvironmentVariableIsSet("VELTO_PLUGIN");
        qunsetenv("VELTO_PLUGIN");
    }
    // Qt Test calls this after a failed row too, so a value set by locate() does not reach the
    // next row.
    void cleanup()
    {
        if (m_hadEnv)
            qputenv("VELTO_PLUGIN", m_savedEnv);
        else
            qunsetenv("VELTO_PLUGIN");
    }

    // A tree of empty files under a temporary folder: prefix/bin (the program's folder),
    // prefix/lib/arch/velto (installed) and prefix/plugin (a build's).
    void locate_data()
    {
        QTest::addColumn<QStringList>("files");   // relative to the tree
        QTest::addColumn<QString>("option");      // --plugin
        QTest::addColumn<QString>("env");         // VELTO_PLUGIN
        QTest::addColumn<QString>("found");       // relative to the tree; empty: PluginNotFound
        QTest::addColumn<QString>("message");     // %T stands for the tree

        const QString installed = QStringLiteral("prefix/lib/arch/velto/libvelto_r206.so");
        const QString built = QStringLiteral("prefix/plugin/libvelto_r206.so");
        // Touching this file creates the CMakeFiles/velto-host.dir folder beside the program. The
        // rows with and without it show that this folder is what makes a place count as a build
        // tree: only with it is the build's plug-in considered.
        const QString buildFolder = QStringLiteral("prefix/bin/CMakeFiles/velto-host.dir/x");
        QTest::newRow("installed") << QStringList{installed} << "" << "" << installed << "";
        QTest::newRow("build tree") << QStringList{built, buildFolder} << "" << "" << built << "";
        QTest::newRow("installed before the build's") << QStringList{installed, built, buildFolder} << "" << ""
                                                       << installed << "";
        QTest::newRow("the build's ignored outside a build tree")
            << QStringList{built} << "" << ""
            << ""
            << "no plug-in found; looked at %T/prefix/lib/arch/velto/libvelto_r206.so. Give its path with --plugin or "
               "VELTO_PLUGIN";
        // The message names the places in the order they are searched, the installed one first.
        QTest::newRow("none, in a build tree")
            << QStringList{buildFolder} << "" << "" << ""
            << "no plug-in found; looked at %T/prefix/lib/arch/velto/libvelto_r206.so, "
               "%T/prefix/plugin/libvelto_r206.so. Give its path with --plugin or VELTO_PLUGIN";
        QTest::newRow("--plugin wins") << QStringList{installed, QStringLiteral("other/my.so")}
                                       << "%T/other/my.so" << "" << "other/my.so" << "";
        QTest::newRow("VELTO_PLUGIN wins") << QStringList{installed, QStringLiteral("other/my.so")} << ""
                                           << "%T/other/my.so" << "other/my.so" << "";
        QTest::newRow("--plugin before VELTO_PLUGIN") << QStringList{QStringLiteral("a.so"), QStringLiteral("b.so")}
                                                      << "%T/a.so" << "%T/b.so" << "a.so" << "";
        // The installed plug-in is present here, yet the result must be an error: a path given
        // explicitly is not replaced by a search. The row after next does the same through
        // VELTO_PLUGIN.
        QTest::newRow("--plugin missing, no search")
            << QStringList{installed} << "%T/gone.so" << "" << "" << "no plug-in at %T/gone.so (given by --plugin)";
        QTest::newRow("VELTO_PLUGIN missing, no search")
            << QStringList{installed} << "" << "%T/gone.so" << "" << "no plug-in at %T/gone.so (given by VELTO_PLUGIN)";
        // The path exists but is a folder, so existence alone must not be enough.
        QTest::newRow("--plugin a folder") << QStringList{installed} << "%T/prefix" << "" << ""
                                           << "no plug-in at %T/prefix (given by --plugin)";
    }
    void locate()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, option);
        QFETCH(QString, env);
        QFETCH(QString, found);
        QFETCH(QString, message);
        QTemporaryDir tree;
        // The temporary folder may be reached through a symbolic link. The canonical form gives
        // one spelling of the path for the texts compared below.
        const QString t = QDir(tree.path()).canonicalPath();
        for (const QString &f : files)
            touch(t + u'/' + f);
        // Most rows put no file under bin, but the program's folder has to exist for the relative
        // places to start from.
        QDir().mkpath(t + QStringLiteral("/prefix/bin"));
        if (!env.isEmpty())
            qputenv("VELTO_PLUGIN", QString(env).replace(QStringLiteral("%T"), t).toLocal8Bit());
        // Both places are relative to the program's folder: from %T/prefix/bin,
        // ../plugin/libvelto_r206.so leads to %T/prefix/plugin/libvelto_r206.so. They must agree
        // with the paths used in locate_data().
        const PluginPlaces places{QStringLiteral("../lib/arch/velto/libvelto_r206.so"),
                                  QStringLiteral("../plugin/libvelto_r206.so")};
        QString result;
        QString error;
        try {
            result = locatePlugin(QString(option).replace(QStringLiteral("%T"), t), t + QStringLiteral("/prefix/bin"),
                                  places);
        } catch (const PluginNotFound &e) {
            error = QString::fromUtf8(e.what());
        }
        // Each row expects either a path or a message, and the other stays empty. With the error
        // compared first, an unexpected exception shows its text instead of just an empty result.
        QCOMPARE(error, QString(message).replace(QStringLiteral("%T"), t));
        QCOMPARE(result, found.isEmpty() ? QString() : t + u'/' + found);
    }

    // A relative --plugin becomes absolute: a bare name would send dlopen through the
    // library search path instead of the file the user named.
    void relativeOption()
    {
        QTemporaryDir tree;
        const QString t = QDir(tree.path()).canonicalPath();
        touch(t + QStringLiteral("/libvelto_r206.so"));
        const QString before = QDir::currentPath();
        // The working directory belongs to the whole process. It is put back before the
        // comparison, because a failing QCOMPARE returns at once and would leave the process
        // inside a folder that is about to be deleted.
        QVERIFY(QDir::setCurrent(t));
        const QString result = locatePlugin(kPlugin, t, {});
        QDir::setCurrent(before);
        QCOMPARE(result, t + QStringLiteral("/libvelto_r206.so"));
    }

    // This build's places lead from its velto-host to its plug-in, and from an installed
    // bin/ to the plug-in's installed folder.
    void placesOfThisBuild()
    {
        const PluginPlaces places = velto::host::pluginPlaces();
        // With an install folder of lib/x/velto the expected place is
        // ../lib/x/velto/libvelto_r206.so, read from the installed bin folder.
        QCOMPARE(places.installed, QStringLiteral("../") + installDir() + u'/' + kPlugin);
        const QDir hostDir(qEnvironmentVariable("VELTO_BINARY_DIR") + QStringLiteral("/host"));
        // The build's place contains steps such as "..", so both sides are brought to canonical
        // form before they are compared.
        QCOMPARE(QFileInfo(hostDir.filePath(places.build)).canonicalFilePath(),
                 QFileInfo(qEnvironmentVariable("VELTO_PLUGIN_PATH")).canonicalFilePath());
        QVERIFY(QDir::isRelativePath(places.build));
    }

    // The real program copied into a tree laid out as an install: it loads the plug-in of
    // that tree, not the build's, and without one it says where it looked and touches nothing.
    void copiedHost_data()
    {
        QTest::addColumn<bool>("withPlugin");
        QTest::addColumn<bool>("envToBuild");   // VELTO_PLUGIN at the build's plug-in
        QTest::newRow("installed beside it") << true << false;
        QTest::newRow("none beside it") << false << false;
        QTest::newRow("VELTO_PLUGIN overrides") << true << true;
    }
    void copiedHost()
    {
        QFETCH(bool, withPlugin);
        QFETCH(bool, envToBuild);
        QTemporaryDir tree;
        const QString t = QDir(tree.path()).canonicalPath();
        const QString host = t + QStringLiteral("/prefix/bin/velto-host");
        const QString plugin = t + QStringLiteral("/prefix/") + installDir() + u'/' + kPlugin;
        QVERIFY(QDir().mkpath(QFileInfo(host).path()));
        QVERIFY(QFile::copy(qEnvironmentVariable("VELTO_BINARY_DIR") + QStringLiteral("/host/velto-host"), host));
        const QString buildPlugin = QFileInfo(qEnvironmentVariable("VELTO_PLUGIN_PATH")).absoluteFilePath();
        if (withPlugin) {
            QVERIFY(QDir().mkpath(QFileInfo(plugin).path()));
            // A link is enough for the program to load the build's plug-in from the tree. The path
            // it reports must be that of the link, not of its target, which is how the check at
            // the end tells the two apart.
            QVERIFY(QFile::link(buildPlugin, plugin));
        }
        const QString db = t + QStringLiteral("/host.db");
        // The database is seeded only for the runs that should get as far as using it. Without a
        // plug-in the file does not exist beforehand, so the check below can show that the program
        // did not create it.
        if (withPlugin)
            velto::test::copySeededSqlite(db);
        const Run r = run(host, {QStringLiteral("--db"), db, QStringLiteral("--headless")},
                          envToBuild ? buildPlugin : QString());
        if (!withPlugin) {
            QCOMPARE(r.status, 1);
            QVERIFY2(r.err.contains(QStringLiteral("velto-host: no plug-in found; looked at %1. Give its path").arg(plugin)),
                     qPrintable(r.err));
            QVERIFY2(!QFile::exists(db), "the host database was created without a plug-in");
            return;
        }
        QCOMPARE(r.status, 0);
        // In the override row the tree has a plug-in of its own as well, so the reported path
        // shows which of the two was chosen.
        const QString loaded = envToBuild ? buildPlugin : plugin;
        QVERIFY2(r.err.contains(QStringLiteral("velto-host: plug-in loaded from %1\n").arg(loaded)), qPrintable(r.err));
    }

    void version()
    {
        // No database is named here: the program has to print its version and end with 0 from this
        // one option. The output is compared whole, including the line break.
        const Run r = run(qEnvironmentVariable("VELTO_BINARY_DIR") + QStringLiteral("/host/velto-host"),
                          {QStringLiteral("--version")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("velto-host %1\n").arg(qEnvironmentVariable("VELTO_VERSION")));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(qEnvironmentVariable("VELTO_VERSION")).hasMatch());
    }

private:
    // The caller's VELTO_PLUGIN as raw bytes, so cleanup() can put it back without a conversion
    // between encodings.
    QByteArray m_savedEnv;
    bool m_hadEnv = false;
};

QTEST_GUILESS_MAIN(PluginLocationTest)
#include "tst_pluginlocation.moc"
