#pragma once

#include "C_Form5.h"

class QFrame;
class QPrintDialog;

#include <memory>

namespace velto::widgets {
class TDBGrid;
}

namespace velto::printing {

class PrinterDialog;

// The consultation window base: the plain base with Localizar, Detalhes, Imprime and Gráfico
// buttons, and the title-click sort for grids over an SQL query.
class TF_Consult_Form5 : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget *parent = nullptr);
    ~TF_Consult_Form5() override;

    QFrame *ToolButton1 = nullptr;
    QToolButton *B_Localiza = nullptr;
    QToolButton *b_detalhe = nullptr;
    QToolButton *b_imprime = nullptr;
    QToolButton *b_grafico = nullptr;
    // For descendants; created on first use.
    QPrintDialog *PrintDialog1();

    // Takes the focus out of the control being edited, so its exit handler runs before a
    // descendant's search or save goes on.
    virtual void B_LocalizaClick(QObject *sender);

    // Sorts the grid's query by the clicked column: the lines from the last
    // "/* Clausula ORDER BY */" marker to the end are replaced (or, without a marker, the two
    // markers are appended) by the marker and ORDER BY "<field>", and the query is reopened.
    // A statement that the database rejects raises its error; the new lines stay.
    void CliqueTitulo(widgets::TDBGrid *grid, int column);

private:
    std::unique_ptr<PrinterDialog> m_printing;
};

} // namespace velto::printing
