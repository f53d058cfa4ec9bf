#include "C_Consult_Form5.h"
#include "PrinterDialog.h"

#include <QPrintDialog>
#include <QPrinter>

#include "widgets/DBGrid.h"
#include "widgets/FormSupport.h"
#include "widgets/StatementMarkers.h"
#include "db/Query.h"
#include "frame/Application.h"

#include <QFrame>
#include <QToolButton>

namespace velto::printing {

using namespace velto::widgets;

TF_Consult_Form5::TF_Consult_Form5(QWidget *parent) : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_Consult_Form5"));
    setWindowTitle(QStringLiteral("F_Consult_Form5"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));

    ToolButton1 = makeDivider(ToolBar1, QStringLiteral("ToolButton1"));
    B_Localiza = makeSpeedButton(ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                 QStringLiteral("Localiza um registro"));
    b_detalhe = makeSpeedButton(ToolBar1, QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                                QStringLiteral("Exibir detalhes do item selecionado"));
    b_imprime = makeSpeedButton(ToolBar1, QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                                QStringLiteral("Imprimir os dados da consulta"));
    b_grafico = makeSpeedButton(ToolBar1, QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                                QStringLiteral("Exibir o gráfico da consulta"));
    for (QWidget *item : {static_cast<QWidget *>(ToolButton1), static_cast<QWidget *>(B_Localiza),
                          static_cast<QWidget *>(b_detalhe), static_cast<QWidget *>(b_imprime),
                          static_cast<QWidget *>(b_grafico)})
        addToolBarItem(item);
    b_grafico->setVisible(false);
    connect(B_Localiza, &QToolButton::clicked, this,
            [this] { frame::Application::instance().guard(this, [this] { B_LocalizaClick(B_Localiza); }); });
}

TF_Consult_Form5::~TF_Consult_Form5() = default;

QPrintDialog *TF_Consult_Form5::PrintDialog1()
{
    if (!m_printing)
        m_printing = std::make_unique<PrinterDialog>(this);
    return m_printing->dialog();
}

void TF_Consult_Form5::B_LocalizaClick(QObject *)
{
    takeFocusOut(this);
}

void TF_Consult_Form5::CliqueTitulo(TDBGrid *grid, int column)
{
    SqlWaitCursor waitCursor;
    db::Query *query = grid ? grid->dataSet() : nullptr;
    if (!query)
        return;
    // Read the name before the statement changes: changing it closes the query and its fields.
    QString name = grid->columnFieldName(column);
    if (name.isEmpty())
        return;
    name.replace(u'"', QLatin1String("\"\""));

    QStringList lines = query->sql();
    // Index of the last marker line, 0 when there is none. A marker on the first line counts
    // as none: the statement is kept whole and the marker lines are added after it, since
    // cutting from line 0 would leave no statement at all.
    qsizetype marker = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(kOrderByMarker))
            marker = i;
    }
    if (marker != 0)
        lines.erase(lines.begin() + marker, lines.end());
    else
        lines << kWhereMarker;
    lines << kOrderByMarker << QStringLiteral("ORDER BY \"%1\"").arg(name);
    // Parameter values survive the new statement text.
    const std::vector<db::Param> params = query->params();
    query->setSql(lines);
    query->setParams(params);
    query->open();
}

} // namespace velto::printing
