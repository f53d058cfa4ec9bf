#pragma once

// Lookup with predicate, variant 2: the search button sits in the search row and the rows
// found are shown as they are.

#include "PredicateLookup.h"
#include "frame/Application.h"

#include <QPointer>

namespace velto::lookup {

class TF_PesquisaGlobal2 : public Internal::PredicateLookup
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *parent = nullptr, frame::UiBuild build = frame::UiBuild::Now);

    // Wraps `SQL` (a SELECT without a trailing semicolon), opens it and shows the dialog
    // modally. Confirmed: the value of column `ResultField` (1-based) of the current row;
    // cancelled: a null variant. A statement that does not open leaves here before the
    // dialog is shown. `DefaultField` and `DefaultOperator` are 1-based positions in the
    // column list and in the operator list ("Contendo", "Iniciado", "Finalizado", ...).
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    QToolButton *B_Pesquisa = nullptr;
    void B_PesquisaClick() { search(); }

protected:
    void buildUi() override;
};

extern QPointer<TF_PesquisaGlobal2> F_PesquisaGlobal2;

} // namespace velto::lookup
