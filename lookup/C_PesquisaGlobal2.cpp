#include "C_PesquisaGlobal2.h"

namespace velto::lookup {

QPointer<TF_PesquisaGlobal2> F_PesquisaGlobal2;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *parent) : PredicateLookup(Variant::Two, parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    B_Pesquisa = searchButton();
}

QVariant TF_PesquisaGlobal2::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style)
{
    return openLookup(SQL, ResultField, DefaultField, DefaultOperator, Style, {});
}

} // namespace velto::lookup
