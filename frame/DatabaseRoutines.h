#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// The session hand-over and the small database routines every window uses. Each runs one
// statement on a short-lived query over the alias "Data_Base" and lets database failures
// pass to the caller unchanged.
namespace velto::frame {

// Reads the hand-over rows (names beginning with "*BDE*") of velto.velto_session in
// n_value order and deletes them. Returns one line NAME=VALUE per row, each ended by CR LF
// ("*BDE*" removed from the name; a null value gives an empty one).
QString GetParametrosSessao();

// The company's name in upper case (ASCII letters only), "" when unknown, "<Todas>" for a
// code of 0 or less (no statement runs then).
QString GetNomeEmpresa(double codigo);

// SELECT column FROM table WHERE keyColumn = :1 [AND (extra)], the key bound as text.
// The first column of the first row, or a null variant when there is no row.
QVariant GetValorCampo(const QString &table, const QString &column, const QString &keyColumn,
                       const QString &extra, const QVariant &keyValue);

// The session's current company code (0 when the database answers null).
int GetEmpresaAtual();

// The database server's current date and time.
QDateTime GetDataServidor();

// ASCII-only upper-casing: accented and other characters stay as they are.
QString asciiUpperCase(const QString &text);

// The text form of a key value: whole numbers without a decimal part.
QString keyText(const QVariant &value);

} // namespace velto::frame
