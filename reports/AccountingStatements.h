#pragma once

// The statements of the accounting inconsistency listing, as the host database expects them.

#include <QString>
#include <QStringList>

namespace velto::reports::statements {

// Each block is its pieces joined with nothing between them: one line from "BEGIN  " to "END;".
inline QString accountingFill()
{
    return QStringLiteral("BEGIN") + QStringLiteral("  VELTO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
           + QStringLiteral("END;");
}

inline QString accountingClear()
{
    return QStringLiteral("BEGIN") + QStringLiteral("  VELTO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
           + QStringLiteral("  DELETE VELTO_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;");
}

// The listing's query, line by line (the last line is a single space).
inline QStringList accountingList()
{
    return {QStringLiteral("select i.*,"), QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
            QStringLiteral("  from velto_fis.inconsistencia_contabilizacao i"), QStringLiteral("order by i.data,"),
            QStringLiteral("         i.especie"), QStringLiteral(" ")};
}

} // namespace velto::reports::statements
