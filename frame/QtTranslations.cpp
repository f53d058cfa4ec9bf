/*
 * Keeps at most one Qt translator of its own installed in the application, matching the
 * dispatcher's language. Attaching installs it, a language switch replaces it while attached, and
 * detaching or destruction removes it. The object owns the translator, so it has to be removed
 * from the application before it is freed.
 */
#include "QtTranslations.h"

#include "LanguageDispatcher.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcQtTranslations, "velto.frame.qttranslations", QtWarningMsg)

namespace velto::frame {

namespace {
// Each missing file is told once per process, not at every hand-over or switch.
QSet<QString> &reportedMissing()
{
    static QSet<QString> files;
    return files;
}
} // namespace

QtTranslations::QtTranslations(LanguageDispatcher &dispatcher, QObject *parent)
    : QObject(parent), m_dispatcher(&dispatcher)
{
    connect(&dispatcher, &LanguageDispatcher::languageChanged, this, [this](int language) {
        // The connection lasts as long as this object, so the flag is what stops switches from
        // installing anything before attach() or after detach().
        if (m_attached)
            apply(language);
    });
}

QtTranslations::~QtTranslations()
{
    detach();
}

QString QtTranslations::fileName(int language)
{
    switch (language) {
    case Portuguese:
        return QStringLiteral("qtbase_pt_BR");
    case Spanish:
        return QStringLiteral("qtbase_es");
    default:
        return {};   // English is Qt's own language
    }
}

QString QtTranslations::folder() const
{
    return m_folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : m_folder;
}

void QtTranslations::attach()
{
    m_attached = true;
    // The guarded dispatcher pointer may have become null; Portuguese is then used.
    apply(m_dispatcher ? m_dispatcher->activeLanguage() : Portuguese);
}

void QtTranslations::detach()
{
    m_attached = false;
    if (!m_installed)
        return;
    // The application object may already be gone at tear-down; the translator is then only freed.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeTranslator(m_installed.get());
    m_installed.reset();
}

void QtTranslations::apply(int language)
{
    // Bound windows keep their texts for a number outside 1..3; Qt's texts do the same.
    if (language < Portuguese || language > English)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const QString name = fileName(language);
    auto next = std::make_unique<QTranslator>();
    // An empty name, as for English, skips the load and its warning; the translator is dropped
    // below.
    if (!name.isEmpty() && !next->load(name, folder())) {
        if (!reportedMissing().contains(name)) {
            reportedMissing().insert(name);
            qCWarning(lcQtTranslations).noquote()
                << QStringLiteral("Qt's translation %1 is not in %2: Qt's own texts stay in English").arg(name, folder());
        }
        next.reset();
    }
    if (name.isEmpty())
        next.reset();
    // Qt searches the latest installed translator first, so installing the new one before removing
    // the old leaves no gap in English between them.
    if (next)
        app->installTranslator(next.get());
    if (m_installed)
        app->removeTranslator(m_installed.get());
    // Frees the previous translator, which is no longer installed by now; for English this leaves
    // null.
    m_installed = std::move(next);
}

} // namespace velto::frame
