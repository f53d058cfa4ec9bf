#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QTranslator;

namespace velto::frame {

class LanguageDispatcher;

// Qt's own texts (the buttons of message boxes, the print and file dialogs, the edit menus)
// in the session's language: Qt's translation for it (qtbase_pt_BR, qtbase_es) installed in
// the application while the library is attached. It follows the dispatcher's switches and
// goes when this object goes (the data module, freed by LibExit), so that a host keeps its
// own translators. English, and a language whose file is missing, leave Qt's built-in English
// texts; a missing file is logged once.
class QtTranslations : public QObject
{
    Q_OBJECT
public:
    explicit QtTranslations(LanguageDispatcher &dispatcher, QObject *parent = nullptr);
    ~QtTranslations() override;

    // Installs the translation of the dispatcher's active language and follows its switches.
    void attach();
    // Removes ours; the application's other translators stay.
    void detach();
    bool attached() const { return m_attached; }

    // The translation installed now (null when none is).
    QTranslator *installed() const { return m_installed.get(); }

    // The file name of a language's translation, without extension ("qtbase_pt_BR"); empty
    // for English and for numbers outside 1..3.
    static QString fileName(int language);
    // Where the files are looked for: Qt's translations folder unless set (tests).
    QString folder() const;
    void setFolder(const QString &folder) { m_folder = folder; }

private:
    void apply(int language);

    QPointer<LanguageDispatcher> m_dispatcher;
    std::unique_ptr<QTranslator> m_installed;
    QString m_folder;
    bool m_attached = false;
};

} // namespace velto::frame
