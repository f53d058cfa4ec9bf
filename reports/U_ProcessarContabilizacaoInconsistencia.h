#pragma once

#include "printing/C_Form5.h"

#include <QPointer>
#include <QString>

#include <memory>

class QFrame;
class QToolButton;

namespace velto::db {
class Query;
}
namespace velto::widgets {
class TDBGrid;
}
namespace velto::report {
class Report;
class Label;
}

namespace velto::reports {

// The accounting inconsistencies that the database wrote into its work table, as a grid
// that can be printed. Everything it shows comes from the work table, the current company
// and the server date.
class TF_ProcessarContabilizacaoInconsistencia : public printing::TF_Single_Form5
{
    Q_OBJECT
public:
    // Opens Q_Inconsistencia (throws when it cannot).
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QFrame *ToolButton1 = nullptr;
    QToolButton *B_Imprime = nullptr;
    db::Query *Q_Inconsistencia = nullptr;
    widgets::TDBGrid *cxGrid1 = nullptr;
    report::Report *Relatorio = nullptr;   // owned by the window
    report::Label *pplbEmpresa = nullptr;
    report::Label *pplbPeriodo = nullptr;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void B_ImprimeClick(QObject *sender);
    void RelatorioBeforePrint();

private:
    void buildReport();
};

// Set while the accounting cycle holds the window; null otherwise.
extern QPointer<TF_ProcessarContabilizacaoInconsistencia> F_ProcessarContabilizacaoInconsistencia;

// The accounting inconsistency cycle: the database fills the work table, the window shows it
// (modally, only when it has rows), and the work table is cleared in every case once the
// window has been released. A failure leaves after the clear block.
void ProcessarInconsistenciaContabil();

} // namespace velto::reports
