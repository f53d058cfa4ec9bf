#pragma once

// Internal: the host routines. The SQLite ones are C functions registered per connection;
// the PostgreSQL ones are SQL and PL/pgSQL functions created with the schema. Both follow
// the same rules, written once here for SQLite and mirrored in postgresRoutinesSql().

#include <QDate>
#include <QString>

struct sqlite3;

namespace velto::hostdb::detail {

// velto.pkg_erro.mensagem_erro: Portuguese user text for a raw database message, or the
// message unchanged when no rule knows it.
QString mensagemErro(const QString &raw);

// velto_pcp.pkg_parametros.FORMATA_COD_RASTREABILIDADE: SIF (at least four digits), the date
// as DDMMYY and the company (at least two digits), e.g. 4471, 01/12/2026, 1 -> "447101122601".
QString formataCodRastreabilidade(qint64 empresa, qint64 sif, const QDate &data);

QString postgresRoutinesSql();

} // namespace velto::hostdb::detail
