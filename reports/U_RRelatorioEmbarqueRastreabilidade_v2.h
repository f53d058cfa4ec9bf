#pragma once

// R206 - Relatório de Embarque Rastreabilidade: the parameter window of the shipment
// traceability report, its data query and its two print layouts.

#include "RelatorioEmbarqueLayout.h"

#include "printing/C_Print_Form5.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace velto::db {
class Query;
}
namespace velto::widgets {
class TDateEdit;
class TDBLookupComboBox;
class TNumEdit;
}

namespace velto::reports {

class TF_RRelatorioEmbarqueRastreabilidade_v2 : public printing::TF_Print_Form5
{
    Q_OBJECT
public:
    explicit TF_RRelatorioEmbarqueRastreabilidade_v2(QWidget *parent = nullptr);
    ~TF_RRelatorioEmbarqueRastreabilidade_v2() override;

    // --- parameter controls, in tab order ----------------------------------------------------
    QLabel *Label1 = nullptr;   // "Empresa"
    widgets::TDBLookupComboBox *DBLookupComboBox1 = nullptr;
    QLabel *Label2 = nullptr;   // "Data Saída"
    widgets::TDateEdit *AdrockDateTimeEdit1 = nullptr;
    QLabel *Label3 = nullptr;   // "Romaneio"
    widgets::TNumEdit *edRomaneio = nullptr;
    QToolButton *b_romaneio = nullptr;
    QLabel *lbRomaneio = nullptr;
    QLabel *Label4 = nullptr;   // "Rastreabilidade nº:"
    QLineEdit *EdtRastreabilidade = nullptr;
    QLabel *Label5 = nullptr;   // "Emitido em"
    widgets::TDateEdit *EdtDataEmissao = nullptr;
    QLabel *Label6 = nullptr;   // "Certificado nº:"
    QLineEdit *EdtCertificado = nullptr;
    QLabel *Label7 = nullptr;   // "Modelo Impressão"
    QRadioButton *rbOpcaoSIF = nullptr;
    QRadioButton *rbOpcaoConferencia = nullptr;

    // --- data ----------------------------------------------------------------------------------
    // Q_Empresa's current row is the company of a run; DBLookupComboBox1 keeps it there.
    db::Query *Q_Empresa = nullptr;
    db::Query *Q_RelatorioEmbarque = nullptr;

    // --- layouts (both read Q_RelatorioEmbarque) ---------------------------------------------
    RelatorioEmbarqueLayout RB_Relatorio;
    RelatorioEmbarqueLayout rb_conferencia;
    // The layout of the last run.
    report::Report *Relatorio = nullptr;
    int vContadorProduto = 0;

    // --- handlers ------------------------------------------------------------------------------
    void FormShow(QObject *sender) override;
    void b_romaneioClick(QObject *sender);
    // F3 (with any modifier) clicks b_romaneio; `key` set to 0 means consumed.
    void edRomaneioKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void edRomaneioExit(QObject *sender);
    void Q_RelatorioEmbarqueAfterOpen(db::Query &dataSet);
    void B_ImprimeClick(QObject *sender) override;

    // Runs the data query for the company of Q_Empresa's current row and edRomaneio.
    void AbreRelatorioEmbarque();
    // The load-list lookup's statement for the current date and company.
    QString romaneioLookupStatement() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *addLabel(const char *name, const QString &text, int left, int top, int right, bool alignRight);
};

} // namespace velto::reports
