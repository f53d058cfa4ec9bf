/*
 * Binds variant Two of the predicate lookup to its own instance pointer and Open signature.
 * buildUi runs the base version first because searchButton() is read after it, and Open passes an
 * empty order field.
 */
#include "C_PesquisaGlobal2.h"

namespace velto::lookup {

QPointer<TF_PesquisaGlobal2> F_PesquisaGlobal2;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *parent, frame::UiBuild build) : PredicateLookup(Variant::Two, parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    if (build == frame::UiBuild::Now)
        ensureUi();
}

void TF_PesquisaGlobal2::buildUi()
{
    PredicateLookup::buildUi();
    B_Pesquisa = searchButton();
}

QVariant TF_PesquisaGlobal2::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style)
{
    return openLookup(SQL, ResultField, DefaultField, DefaultOperator, Style, {});
}

} // namespace velto::lookup
