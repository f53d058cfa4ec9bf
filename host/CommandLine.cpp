/*
 * Wraps QCommandLineParser for a program's command line. The constructor registers help, a caller
 * that works on a database adds its two options, and after parse() databaseTarget() turns those
 * options into one target. Bad input leaves parse() and databaseTarget() as a UsageError.
 */
#include "CommandLine.h"

#include <cstdio>

namespace velto::host {

namespace {
const QString kHelp = QStringLiteral("help");
const QString kDb = QStringLiteral("db");
const QString kPg = QStringLiteral("pg");
} // namespace

CommandLine::CommandLine(const QString &usage, const QString &description) : m_usage(usage)
{
    m_parser.setApplicationDescription(description);
    // Not addHelpOption(): it offers --help-all for Qt's own options, which this program
    // does not take.
    m_parser.addOption(QCommandLineOption({QStringLiteral("h"), kHelp}, QStringLiteral("Shows this help.")));
}

// Must run before parse(), which rejects options that are not registered yet.
void CommandLine::addDatabaseOptions()
{
    m_parser.addOption(QCommandLineOption(
        kDb, QStringLiteral("SQLite host database (default velto-host.db); created and seeded when missing."),
        QStringLiteral("PATH")));
    m_parser.addOption(QCommandLineOption(
        kPg, QStringLiteral("PostgreSQL host database (a libpq connection string); the host objects are created "
                            "in an empty database."),
        QStringLiteral("CONNINFO")));
}

// False means that help was asked for and printed, not that parsing failed.
bool CommandLine::parse(int argc, char **argv)
{
    QStringList args;
    // Starts at 0 because the parser takes the first entry for the program's name and skips it.
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Unlike process(), parse() neither prints nor exits on an error, so the error can be thrown.
    // It comes before the help test: "-h --bogus" throws and shows no help.
    if (!m_parser.parse(args))
        throw UsageError(m_parser.errorText());
    if (m_parser.isSet(kHelp)) {
        std::fputs(helpText().toLocal8Bit().constData(), stdout);
        return false;
    }
    return true;
}

// With neither option given, sqlitePath keeps the default of DatabaseTarget.
DatabaseTarget CommandLine::databaseTarget() const
{
    DatabaseTarget target;
    const bool db = m_parser.isSet(kDb);
    target.postgres = m_parser.isSet(kPg);
    if (db && target.postgres)
        throw UsageError(QStringLiteral("give either --db or --pg, not both"));
    if (db)
        target.sqlitePath = m_parser.value(kDb);
    // SQLite opens an empty file name as a temporary database, so "--db=" is refused.
    if (db && target.sqlitePath.isEmpty())
        throw UsageError(QStringLiteral("--db needs a path"));
    if (target.postgres) {
        // libpq would take an empty string for its defaults: name the server instead.
        target.pgConninfo = m_parser.value(kPg);
        if (target.pgConninfo.trimmed().isEmpty())
            throw UsageError(QStringLiteral("--pg needs a connection string"));
    }
    return target;
}

QString CommandLine::helpText() const
{
    // Qt's first line names the executable's path; ours names the form.
    QString text = m_parser.helpText();
    // The newline at eol stays in the text, so only the first line is replaced.
    const qsizetype eol = text.indexOf(QLatin1Char('\n'));
    return QStringLiteral("Usage: ") + m_usage + text.mid(eol);
}

} // namespace velto::host
