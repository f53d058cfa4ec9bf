/*
 * Broadcasts a language number to translation tables, which write the matching text into each
 * bound object's property. The shared dispatcher is created on first use. A table catches up when
 * an entry is added and afterwards follows the signal.
 */
#include "LanguageDispatcher.h"

#include <QVariant>

namespace velto::frame {

void LanguageDispatcher::setActiveLanguage(int language)
{
    if (language == m_active)
        return;
    // Stored before the signal, so a slot that reads activeLanguage() sees the new number.
    m_active = language;
    emit languageChanged(language);
}

namespace {
LanguageDispatcher *g_mainDispatcher = nullptr;   // constant-initialised; reset at unload
}

LanguageDispatcher &mainLanguageDispatcher()
{
    if (!g_mainDispatcher)
        g_mainDispatcher = new LanguageDispatcher;
    return *g_mainDispatcher;
}

void destroyMainLanguageDispatcher()
{
    delete g_mainDispatcher;
    // Cleared so that a later request creates a new dispatcher instead of returning a dangling
    // one.
    g_mainDispatcher = nullptr;
}

TranslationTable::TranslationTable(QObject *owner, LanguageDispatcher *dispatcher)
    : QObject(owner), m_dispatcher(dispatcher)
{
    if (dispatcher)
        connect(dispatcher, &LanguageDispatcher::languageChanged, this, &TranslationTable::apply);
}

void TranslationTable::add(QObject *target, const char *property, const QString &portuguese,
                           const QString &spanish, const QString &english)
{
    m_entries.append({target, QByteArray(property), {portuguese, spanish, english}});
    if (m_dispatcher) {
        const int language = m_dispatcher->activeLanguage();
        // Languages count from 1 and texts from 0: Spanish, 2, takes texts[1].
        if (language >= 1 && language <= 3 && target)
            target->setProperty(property, m_entries.last().texts[language - 1]);
    }
}

void TranslationTable::apply(int language)
{
    if (language < 1 || language > 3)
        return;
    for (const Entry &e : std::as_const(m_entries)) {
        // The guarded pointer turns null once its target is destroyed, and such entries are
        // skipped.
        if (e.target)
            e.target->setProperty(e.property.constData(), e.texts[language - 1]);
    }
}

} // namespace velto::frame
