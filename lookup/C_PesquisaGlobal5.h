#pragma once

// Lookup with predicate, variant 5: the search button sits on the toolbar, ROWID columns
// are hidden, an initial ordering may be given, and a search that finds one row confirms it.

#include "PredicateLookup.h"
#include "frame/Application.h"

#include <QPointer>

namespace velto::lookup {

class TF_PesquisaGlobal5 : public Internal::PredicateLookup
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *parent = nullptr, frame::UiBuild build = frame::UiBuild::Now);

    // As TF_PesquisaGlobal2::Open, with the operator list "Iniciado", "Finalizado",
    // "Contendo", ... and `OrderField`, a column to order by at first (empty: none).
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString &OrderField = {});

    QToolButton *B_Localiza = nullptr;
    void B_LocalizaClick() { search(); }

protected:
    void buildUi() override;
};

extern QPointer<TF_PesquisaGlobal5> F_PesquisaGlobal5;

} // namespace velto::lookup
