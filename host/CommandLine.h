#pragma once

// The command lines of velto-host's two forms, read with QCommandLineParser: the options
// both forms share (where the host database is) and the handling of --help and of errors.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace velto::host {

// A command line that cannot be run: the message says why; the program exits with 2.
class UsageError : public std::invalid_argument
{
public:
    explicit UsageError(const QString &message) : std::invalid_argument(message.toStdString()) {}
};

// Where the host database is: an SQLite file, or a PostgreSQL connection string.
struct DatabaseTarget {
    QString sqlitePath = QStringLiteral("velto-host.db");
    QString pgConninfo;
    bool postgres = false;
};

class CommandLine
{
public:
    // `usage` is the first line of the help, e.g. "velto-host sql [options] STATEMENT".
    explicit CommandLine(const QString &usage, const QString &description);

    QCommandLineParser &parser() { return m_parser; }

    // Adds --db and --pg.
    void addDatabaseOptions();

    // Parses argv (argv[0] is the form's name). Returns false when --help was asked for: the
    // help is then printed on standard output. Throws UsageError for anything it cannot read.
    bool parse(int argc, char **argv);

    // The host database the options name. Throws UsageError for --db with --pg, or an empty
    // connection string.
    DatabaseTarget databaseTarget() const;

    QString helpText() const;

private:
    QCommandLineParser m_parser;
    QString m_usage;
};

} // namespace velto::host
