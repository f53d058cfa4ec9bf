#pragma once

// Shared fixture of the lookup tests: a host connection with a small load-list table, the
// "Data_Base" connection on it, and a modal seam that shows the dialog non-modally, runs
// the test's steps with real key and mouse events, and answers with the dialog's result.

#include "db/Database.h"
#include "frame/Application.h"
#include "support/TestBackends.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QTest>

#include <functional>
#include <memory>

namespace lookuptest {

using velto::db::Dialect;

struct Row {
    int codigo;
    const char *nome;
    int ativo;
};

// Names with quotes, wildcards, comment markers, semicolons and non-Latin letters.
inline const Row kRows[] = {
    {101, "Sul", 1},
    {102, "Norte", 1},
    {103, "O'Brien", 0},
    {104, "100% Boi", 1},
    {105, "a_b", 1},
    {106, "axb", 1},
    {107, "/* x */ -- y", 1},
    {108, "x; drop table romaneio", 0},
    {109, "Região Sudeste", 1},
    {110, "Москва", 1},
    {111, "ab:NOME", 1},
};

class Fixture
{
public:
    explicit Fixture(Dialect dialect)
    {
        host = velto::test::HostConnection::open(dialect);
        host->exec("create table romaneio(codigo integer, nome varchar(60), ativo integer, sel integer)");
        QString values;
        for (const Row &r : kRows) {
            QString nome = QString::fromUtf8(r.nome);
            nome.replace(u'\'', QLatin1String("''"));
            values += QStringLiteral("%1(%2, '%3', %4, 0)").arg(values.isEmpty() ? "" : ", ").arg(r.codigo).arg(nome).arg(r.ativo);
        }
        host->exec("insert into romaneio values " + values);
        database = std::make_unique<velto::db::Database>(QStringLiteral("Data_Base"));
        database->adoptHandle(host->handle());
    }
    ~Fixture()
    {
        database.reset();
        host.reset();
    }

    std::unique_ptr<velto::test::HostConnection> host;
    std::unique_ptr<velto::db::Database> database;
};

// The modal seam for a test: shows the dialog, lets the show's queued work run, then the
// steps (when the dialog is still open), and returns the result once it has closed.
struct ModalRun {
    int runs = 0;
    bool closedByItself = false;   // closed before the steps ran (auto-confirm at show)
    bool leftOpen = false;         // the steps did not close it
};

inline void scriptModal(ModalRun &run, std::function<void(QDialog *)> steps)
{
    velto::frame::Application::instance().setModalScript([&run, steps](QDialog *dialog) {
        ++run.runs;
        dialog->setResult(0);
        dialog->show();
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog, 2000);
        QCoreApplication::processEvents();
        if (!dialog->isVisible()) {
            run.closedByItself = true;
            return dialog->result();
        }
        if (steps)
            steps(dialog);
        for (int i = 0; i < 20 && dialog->isVisible(); ++i)
            QCoreApplication::processEvents();
        if (dialog->isVisible()) {
            run.leftOpen = true;
            dialog->reject();
        }
        return dialog->result();
    });
}

// A double-click on a cell, as the mouse does it.
inline void doubleClickCell(QAbstractItemView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Walks the Tab chain by keyboard from the focused control until the focus is back there (at
// most `limit` keys): the controls reached, in order, each with whether it looked different
// with the focus than once the focus had left it (its focus is shown).
struct TabStop {
    QWidget *control;
    bool showsFocus;
};
inline QList<TabStop> walkTabChain(bool backwards, int limit = 20)
{
    QList<TabStop> stops;
    QWidget *const start = QApplication::focusWidget();
    QWidget *current = start;
    for (int i = 0; i < limit && current; ++i) {
        const QImage focused = current->grab().toImage();
        QTest::keyClick(current, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        stops << TabStop{current, current->grab().toImage() != focused};
        current = QApplication::focusWidget();
        if (current == start || current == stops.last().control)
            break;
    }
    return stops;
}
inline QStringList stopNames(const QList<TabStop> &stops)
{
    QStringList names;
    for (const TabStop &stop : stops)
        names << stop.control->objectName();
    return names;
}

// A click on a column title.
inline void clickTitle(QAbstractItemView *view, QHeaderView *header, int column)
{
    Q_UNUSED(view);
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

} // namespace lookuptest
