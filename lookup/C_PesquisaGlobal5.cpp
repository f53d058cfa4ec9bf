/*
 * Binds variant Five of the predicate lookup to its own instance pointer, with an Open that also
 * forwards OrderField. With a build other than Now, B_Localiza stays null until buildUi has run
 * the base version.
 */
#include "C_PesquisaGlobal5.h"

namespace velto::lookup {

QPointer<TF_PesquisaGlobal5> F_PesquisaGlobal5;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *parent, frame::UiBuild build) : PredicateLookup(Variant::Five, parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    if (build == frame::UiBuild::Now)
        ensureUi();
}

void TF_PesquisaGlobal5::buildUi()
{
    PredicateLookup::buildUi();
    B_Localiza = searchButton();
}

QVariant TF_PesquisaGlobal5::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString &OrderField)
{
    return openLookup(SQL, ResultField, DefaultField, DefaultOperator, Style, OrderField);
}

} // namespace velto::lookup
